// The pattern copy dialog and the copy command as the user works them.
#include "DialogCommandTest.h"
#include "app/CVorrelApp.h"
#include "dialogs/CPatternCopyDlg.h"
#include "editors/CVorrelDoc.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"
#include "songdata/Melody.h"
#include "songdata/PatternFactory.h"

#include <QTest>
#include <QTreeWidget>

namespace {

QTreeWidget& Tree(QWidget& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("1020");
    EXPECT_NE(tree, nullptr);
    return *tree;
}

QStringList ChildTexts(const QTreeWidgetItem* group) {
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i) {
        texts << group->child(i)->text(0);
    }
    return texts;
}

void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

void DoubleClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    const QPoint at = tree.visualItemRect(item).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
}

class PatternCopyDlgTest : public DialogCommandTest {
protected:
    // A preset file in the program's preset folder, then the library reloaded.
    void AddPreset(const Measure& preset) {
        ASSERT_TRUE(preset.SaveToFile(PresetFolder() / (preset.GetName() + ".pat")));
        GetPatternFactory().LoadPresets({PresetFolder()});
    }

    static Measure Groove() {
        Measure groove;
        groove.SetName("Groove");
        groove.division.Set(SongDataLock(), 24);
        groove.SetAccent(0, 36, ACCENT_STRONG);
        groove.SetAccent(2, 42, ACCENT_WEAK);
        groove.SetAccent(46, 38, ACCENT_STRONG);
        return groove;
    }

    static std::vector<std::tuple<int, int, int>> Hits(const Measure& measure) {
        std::vector<std::tuple<int, int, int>> hits;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            for (const auto& [note, level] : measure.GetSlot(slot)) {
                hits.emplace_back(slot, note, level);
            }
        }
        return hits;
    }
};

TEST_F(PatternCopyDlgTest, EmptyTreeAsksForAPatternOnOkAndDoubleClick) {
    CPatternCopyDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "コピー");
    QTreeWidget& tree = Tree(dialog);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* presets = tree.topLevelItem(0);
    QTreeWidgetItem* user = tree.topLevelItem(1);
    EXPECT_EQ(presets->text(0), "Preset Pattern");
    EXPECT_EQ(user->text(0), "User Pattern");
    EXPECT_EQ(presets->childCount(), 0);
    EXPECT_EQ(user->childCount(), 0);
    EXPECT_FALSE(presets->icon(0).isNull());

    ClickButton(dialog, 1);
    ClickItem(tree, user);
    ClickButton(dialog, 1);
    DoubleClickItem(tree, user);
    ASSERT_EQ(messages.size(), 3u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.text, "パターンを選択してください");
        EXPECT_EQ(message.icon, platform::MessageIcon::None);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PatternCopyDlgTest, PresetAndUserPatternOfOneNameAreBothListed) {
    AddPreset(Groove());
    MeasurePtr user = GetPatternFactory().CreatePattern();
    user->SetName("Groove");
    CPatternCopyDlg dialog;
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), QStringList{"Groove"});
    EXPECT_EQ(ChildTexts(tree.topLevelItem(1)), QStringList{"0 Groove"});
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    const QIcon presetIcon = tree.topLevelItem(0)->child(0)->icon(0);
    const QIcon userIcon = tree.topLevelItem(1)->child(0)->icon(0);
    EXPECT_FALSE(presetIcon.isNull());
    EXPECT_NE(presetIcon.cacheKey(), userIcon.cacheKey());

    DoubleClickItem(tree, tree.topLevelItem(1)->child(0));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedPattern(), user);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PatternCopyDlgTest, CancelAfterChoosingGivesNoPattern) {
    AddPreset(Groove());
    CPatternCopyDlg dialog;
    dialog.show();
    ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
}

TEST_F(PatternCopyDlgTest, PlayPlaysTheChosenPatternOnlyThroughThePlayThread) {
    AddPreset(Groove());
    GetMelody().strongVelocity.Set(SongDataLock(), 127);
    CPatternCopyDlg dialog;
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    ClickItem(tree, tree.topLevelItem(0));
    ClickButton(dialog, 1002); // a group item: nothing
    ClickItem(tree, tree.topLevelItem(0)->child(0));
    ClickButton(dialog, 1002);
    QTRY_VERIFY(!Recording().Events().empty());
    StopPlaying(GetPlayThread(), nullptr);
    Recording().WaitForCloses(1);
    EXPECT_EQ(Recording().OpenCount(), 1);
    // The first step of the preset: its bass drum, strong at the song's velocity.
    EXPECT_EQ(Recording().Events().front().message, 0x7F2499u);
    EXPECT_TRUE(dialog.isVisible());
    ClickButton(dialog, 2);
}

TEST_F(PatternCopyDlgTest, CopyCommandMakesANewPatternWithTheSourcesContent) {
    AddPreset(Groove());
    GetPatternFactory().CreatePattern(); // id 0 is taken
    const MeasurePtr preset = GetPatternFactory().GetPreset(0);

    Trigger(cmd::CopyPattern, [](QDialog& dialog) {
        ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
        ClickButton(dialog, 1);
    });
    const MeasurePtr copy = GetPatternFactory().FindPattern(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, preset);
    EXPECT_EQ(copy->id, 1);
    EXPECT_EQ(copy->GetName(), "Groove");
    EXPECT_EQ(copy->division, 24);
    EXPECT_EQ(Hits(*copy), Hits(Groove()));
    EXPECT_NE(theApp.FindPatternDocument(1), nullptr);

    // The source is unchanged, and stays out of the registry.
    EXPECT_EQ(preset->GetName(), "Groove");
    EXPECT_EQ(preset->division, 24);
    EXPECT_EQ(Hits(*preset), Hits(Groove()));
    EXPECT_EQ(GetPatternFactory().Patterns().size(), 2u);
}

TEST_F(PatternCopyDlgTest, CancelledCopyCreatesNothing) {
    AddPreset(Groove());
    Trigger(cmd::CopyPattern, [](QDialog& dialog) {
        ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
        ClickButton(dialog, 2);
    });
    EXPECT_TRUE(GetPatternFactory().Patterns().empty());
}

} // namespace
