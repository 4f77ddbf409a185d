// The pattern copy dialog on its own, as the user works it: it lists the presets and patterns
// of the registry it is given and returns the one chosen.
#include "dialogs/PatternCopyDialog.h"

#include "CopyTree.h"
#include "DialogTest.h"
#include "playback/PlayThread.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <QTest>
#include <QTreeWidget>

namespace {

class PatternCopyDialogTest : public DialogTest {
protected:
    // A preset file in the preset folder, then the library reloaded from it.
    void AddPreset(const Pattern& preset) {
        SavePreset(PresetFolder(), preset);
        library.LoadPresets({PresetFolder()});
    }

    PatternRegistry library;
};

TEST_F(PatternCopyDialogTest, EmptyTreeAsksForAPatternOnOkAndDoubleClick) {
    GetPatternRegistry().CreatePattern(); // not in the registry the dialog is given
    PatternCopyDialog dialog(library);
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

TEST_F(PatternCopyDialogTest, PresetAndUserPatternOfOneNameAreBothListed) {
    AddPreset(Groove());
    PatternPtr user = library.CreatePattern();
    user->SetName("Groove");
    PatternCopyDialog dialog(library);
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

TEST_F(PatternCopyDialogTest, TheCaretIsTheItemShownSelected) {
    AddPreset(Groove());
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    QTreeWidgetItem* presets = tree.topLevelItem(0);
    const QPoint belowTheItems(tree.viewport()->width() / 2, tree.viewport()->height() - 5);

    // Collapsing the group of the chosen preset hides it: the group takes its place.
    ClickItem(tree, presets->child(0));
    const QRect groupRect = tree.visualItemRect(presets);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(tree.indentation() / 2, groupRect.center().y()));
    ASSERT_FALSE(presets->isExpanded());
    EXPECT_EQ(tree.currentItem(), presets);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{presets});
    ClickButton(dialog, 1);
    EXPECT_EQ(messages.size(), 1u);
    presets->setExpanded(true);

    // A click on the empty area: nothing is selected, and nothing is the caret.
    ClickItem(tree, presets->child(0));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, belowTheItems);
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_EQ(tree.currentItem(), nullptr);
    ClickButton(dialog, 1);
    EXPECT_EQ(messages.size(), 2u);

    // A double click there is OK too.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, belowTheItems);
    ASSERT_EQ(messages.size(), 3u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.text, "パターンを選択してください");
    }
    EXPECT_TRUE(dialog.isVisible());
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
}

TEST_F(PatternCopyDialogTest, TheTreeDrawsItsConnectingLines) {
    Pattern second = Groove();
    second.SetName("Groove 2");
    AddPreset(Groove());
    AddPreset(second);
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    const QImage shown = tree.viewport()->grab().toImage();
    const QRgb background = shown.pixel(shown.width() - 2, shown.height() - 2);
    // The branch column of the presets, left of their icons: between the two presets and on
    // the way to each, something is drawn.
    const int branchLeft = tree.indentation();
    const int branchRight = 2 * tree.indentation() - 1;
    const auto drawnBetween = [&](QPoint from, QPoint to) {
        int drawn = 0;
        for (int y = from.y(); y <= to.y(); ++y) {
            for (int x = from.x(); x <= to.x(); ++x) {
                drawn += shown.pixel(x, y) != background;
            }
        }
        return drawn;
    };
    const int first = tree.visualItemRect(tree.topLevelItem(0)->child(0)).center().y();
    const int next = tree.visualItemRect(tree.topLevelItem(0)->child(1)).center().y();
    EXPECT_GT(drawnBetween(QPoint(branchLeft, first + 2), QPoint(branchRight, next - 2)), 0)
        << "down to the next preset";
    EXPECT_GT(drawnBetween(QPoint(branchRight - 3, first), QPoint(branchRight, first)), 0)
        << "across to the preset";
    ClickButton(dialog, 2);
}

TEST_F(PatternCopyDialogTest, CancelAfterChoosingGivesNoPattern) {
    AddPreset(Groove());
    PatternCopyDialog dialog(library);
    dialog.show();
    ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
}

TEST_F(PatternCopyDialogTest, PlayPlaysTheChosenPatternOnlyThroughThePlayThread) {
    AddPreset(Groove());
    GetSong().strongVelocity.Set(SongDataLock(), 127);
    PatternCopyDialog dialog(library);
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

} // namespace
