// The pattern copy dialog and the copy command as the user works them.
#include "DialogCommandTest.h"
#include "app/CMainFrame.h"
#include "app/CVorrelApp.h"
#include "dialogs/CPatternCopyDlg.h"
#include "editors/CDrumMainDoc.h"
#include "editors/CVorrelDoc.h"
#include "editors/CVorrelView.h"
#include "grid/CGridCtrl.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"
#include "songdata/DrumSet.h"
#include "songdata/Melody.h"
#include "songdata/PatternFactory.h"

#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

namespace {

// Drives the pattern copy dialog with real mouse events on its tree, first as a dialog built
// directly in the test and later through the copy command. Presets are written and loaded before a
// dialog is built, so that its tree can list them. The outcome is read from result() and
// SelectedPattern(), and refusals are counted in the inherited messages list. The command tests
// then look at what an accepted copy leaves behind: the pattern registry, the drum set, the status
// bar and the open pattern views.
QTreeWidget& Tree(QWidget& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("1020");
    EXPECT_NE(tree, nullptr);
    return *tree;
}

// Reads column 0 of the direct children in row order, so a comparison checks the order as well as
// the labels.
QStringList ChildTexts(const QTreeWidgetItem* group) {
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i) {
        texts << group->child(i)->text(0);
    }
    return texts;
}

// Scrolls first because visualItemRect gives viewport coordinates, and the centre of an item out
// of view would lie outside the viewport. The item's group must be expanded, as a hidden item has
// no valid rectangle to aim at.
void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

void DoubleClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    const QPoint at = tree.visualItemRect(item).center();
    // The plain click comes first, as it does for a user, so the item is already chosen when the
    // double click arrives. Both go to one stored point.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
}

// Gives the tests their presets: a pattern is built in memory, saved as a file and read back by
// reloading the library.
class PatternCopyDlgTest : public DialogCommandTest {
protected:
    // A preset file in the program's preset folder, then the library reloaded.
    void AddPreset(const Measure& preset) {
        // The file is named after the pattern, "Groove" going to Groove.pat, so two presets need
        // different names to exist side by side. A failed ASSERT here leaves only this helper, and
        // the calling test goes on.
        ASSERT_TRUE(preset.SaveToFile(PresetFolder() / (preset.GetName() + ".pat")));
        GetPatternFactory().LoadPresets({PresetFolder()});
    }

    // Builds an equal pattern at every call, so a test can compare a copy or a preset with a fresh
    // Groove() afterwards.
    static Measure Groove() {
        Measure groove;
        groove.SetName("Groove");
        groove.division.Set(SongDataLock(), 24);
        groove.SetAccent(0, 36, ACCENT_STRONG);
        groove.SetAccent(2, 42, ACCENT_WEAK);
        groove.SetAccent(46, 38, ACCENT_STRONG);
        return groove;
    }

    // Flattens a pattern into comparable tuples, ordered by slot. Groove() gives (0, 36, strong),
    // (2, 42, weak) and (46, 38, strong).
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

    // Three refusals follow: OK with nothing clicked, OK on a group, and a double click on a
    // group. The single click that opens the double click must add none, hence exactly 3 messages.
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
    // The label of a user pattern starts with its id, 0 here, while a preset shows its bare name.
    EXPECT_EQ(ChildTexts(tree.topLevelItem(1)), QStringList{"0 Groove"});
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    const QIcon presetIcon = tree.topLevelItem(0)->child(0)->icon(0);
    const QIcon userIcon = tree.topLevelItem(1)->child(0)->icon(0);
    EXPECT_FALSE(presetIcon.isNull());
    // Copies of one QIcon share a cache key, so different keys show that the two kinds of pattern
    // have icons of their own.
    EXPECT_NE(presetIcon.cacheKey(), userIcon.cacheKey());

    DoubleClickItem(tree, tree.topLevelItem(1)->child(0));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Compares pointers: the dialog hands out the registry's own pattern and not a copy of it.
    EXPECT_EQ(dialog.SelectedPattern(), user);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PatternCopyDlgTest, TheCaretIsTheItemShownSelected) {
    AddPreset(Groove());
    CPatternCopyDlg dialog;
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    QTreeWidgetItem* presets = tree.topLevelItem(0);
    // Five pixels above the bottom edge, which is empty as long as the viewport is taller than the
    // three rows shown here.
    const QPoint belowTheItems(tree.viewport()->width() / 2, tree.viewport()->height() - 5);

    // Collapsing the group of the chosen preset hides it: the group takes its place.
    ClickItem(tree, presets->child(0));
    const QRect groupRect = tree.visualItemRect(presets);
    // Half an indentation from the left edge is the middle of the top level's branch column, so
    // the click lands on the expand arrow and not on the label.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(tree.indentation() / 2, groupRect.center().y()));
    ASSERT_FALSE(presets->isExpanded());
    EXPECT_EQ(tree.currentItem(), presets);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{presets});
    ClickButton(dialog, 1);
    EXPECT_EQ(messages.size(), 1u);
    // Expanded again because ClickItem cannot reach a child of a collapsed group.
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

TEST_F(PatternCopyDlgTest, TheTreeDrawsItsConnectingLines) {
    Measure second = Groove();
    second.SetName("Groove 2");
    AddPreset(Groove());
    AddPreset(second);
    CPatternCopyDlg dialog;
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    const QImage shown = tree.viewport()->grab().toImage();
    // One pixel near the bottom right corner serves as the background colour, so it must lie clear
    // of everything drawn. Item rectangles are used as image pixels below, which holds at a device
    // pixel ratio of 1.
    const QRgb background = shown.pixel(shown.width() - 2, shown.height() - 2);
    // The branch column of the presets, left of their icons: between the two presets and on
    // the way to each, something is drawn.
    const int branchLeft = tree.indentation();
    // With an indentation of 20 the column runs from 20 to 39; 0 to 19 belongs to the groups
    // themselves.
    const int branchRight = 2 * tree.indentation() - 1;
    // Counts the pixels that differ from the background, with both corners included. If the
    // corners are the wrong way round the loops do not run, and the 0 fails the checks below.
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
    // Starting and ending 2 pixels away from the row centres keeps the strokes across to the items
    // out of the count, so only a line running down can satisfy it.
    EXPECT_GT(drawnBetween(QPoint(branchLeft, first + 2), QPoint(branchRight, next - 2)), 0)
        << "down to the next preset";
    EXPECT_GT(drawnBetween(QPoint(branchRight - 3, first), QPoint(branchRight, first)), 0)
        << "across to the preset";
    ClickButton(dialog, 2);
}

TEST_F(PatternCopyDlgTest, CancelAfterChoosingGivesNoPattern) {
    AddPreset(Groove());
    CPatternCopyDlg dialog;
    dialog.show();
    ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The preset was still chosen when Cancel was pressed, so a choice counts only once the dialog
    // is accepted.
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
}

TEST_F(PatternCopyDlgTest, PlayPlaysTheChosenPatternOnlyThroughThePlayThread) {
    AddPreset(Groove());
    // Fixes the velocity of strong hits, so that the message expected below is known in full.
    GetMelody().strongVelocity.Set(SongDataLock(), 127);
    CPatternCopyDlg dialog;
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    ClickItem(tree, tree.topLevelItem(0));
    ClickButton(dialog, 1002); // a group item: nothing
    ClickItem(tree, tree.topLevelItem(0)->child(0));
    ClickButton(dialog, 1002);
    // The notes come from the play thread, so the test has to wait for the first one. Playback is
    // then stopped and its output closed before the recording is examined.
    QTRY_VERIFY(!Recording().Events().empty());
    StopPlaying(GetPlayThread(), nullptr);
    Recording().WaitForCloses(1);
    // One open in all: the press with a group chosen started no playback.
    EXPECT_EQ(Recording().OpenCount(), 1);
    // The first step of the preset: its bass drum, strong at the song's velocity.
    EXPECT_EQ(Recording().Events().front().message, 0x7F2499u);
    // A MIDI short message, read from the low byte up: 0x99 is note-on on channel 10, 0x24 is note
    // 36, and 0x7F is velocity 127.
    EXPECT_TRUE(dialog.isVisible());
    ClickButton(dialog, 2);
}

TEST_F(PatternCopyDlgTest, CopyCommandMakesANewPatternWithTheSourcesContent) {
    AddPreset(Groove());
    GetPatternFactory().CreatePattern(); // id 0 is taken
    const MeasurePtr preset = GetPatternFactory().GetPreset(0);

    // The callback works the dialog that the command opens, and has to end it with OK or Cancel.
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
    // The new pattern may be created only after the dialog is accepted; made earlier, it would be
    // left in the registry on Cancel.
    EXPECT_TRUE(GetPatternFactory().Patterns().empty());
}

TEST_F(PatternCopyDlgTest, CopyAddsTheInstrumentsTheDrumSetLacksSoEveryHitHasARow) {
    // Side stick and cowbell are outside the default set; the bass drum is its last row.
    Measure latin;
    latin.SetName("Latin");
    latin.SetAccent(0, 56, ACCENT_STRONG);
    latin.SetAccent(6, 37, ACCENT_WEAK);
    latin.SetAccent(0, 36, ACCENT_STRONG);
    AddPreset(Groove());
    AddPreset(latin);
    // The index is the row among the presets, "Groove" at 0 and "Latin" at 1. No pattern exists
    // beforehand, so the two copies get the ids 0 and 1.
    const auto copyPreset = [](int index) {
        Trigger(cmd::CopyPattern, [index](QDialog& dialog) {
            ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(index));
            ClickButton(dialog, 1);
        });
    };
    QStatusBar& status = *theApp.GetMainFrame()->StatusBar();
    status.clearMessage();
    // Taken by value, since the second copy extends the live list.
    const std::vector<const DrumInstrument*> defaults = GetDrumSet().instruments;

    copyPreset(0); // "Groove": all its instruments are shown already
    EXPECT_EQ(GetDrumSet().instruments, defaults);
    EXPECT_EQ(status.currentMessage(), "");
    // Cleared between the copies, so that the flag seen later comes from the second one.
    theApp.GetSongDocument()->SetModifiedFlag(false);

    copyPreset(1);
    std::vector<const DrumInstrument*> expected = defaults;
    // Note 37 is expected before 56 although the pattern has 56 in slot 0 and 37 in slot 6: the
    // rows are not added in the order of the hits.
    expected.push_back(FindDrumInstrument(37));
    expected.push_back(FindDrumInstrument(56));
    EXPECT_EQ(GetDrumSet().instruments, expected);
    EXPECT_EQ(status.currentMessage(), "ドラムセットに Side_Stick, Cowbell を追加しました");
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());

    // Both pattern windows show the new rows; the copy shows its hits on them.
    for (const int id : {0, 1}) {
        SCOPED_TRACE(id);
        auto* view = qobject_cast<CVorrelView*>(theApp.FindPatternDocument(id)->GetFirstView());
        ASSERT_NE(view, nullptr);
        const CGridCtrl& grid = view->GetGrid();
        // The default set fills rows 0 to 9, and the two added instruments make 12.
        ASSERT_EQ(grid.GetRowCount(), 12);
        EXPECT_EQ(grid.GetItemText(10, 0), "Side_Stick");
        EXPECT_EQ(grid.GetItemText(11, 0), "Cowbell");
    }
    // The cast is used unchecked because the ASSERT in the loop has already ended the test if
    // pattern 1 has no such view.
    const CGridCtrl& copy =
        qobject_cast<CVorrelView*>(theApp.FindPatternDocument(1)->GetFirstView())->GetGrid();
    EXPECT_EQ(copy.GetItemImage(11, 1), CVorrelView::kPictureStrong);
    // Column 0 holds the names, and a column covers 3 slots here: slot 6 falls in column 1 + 6 / 3
    // = 3, slot 0 in column 1.
    EXPECT_EQ(copy.GetItemImage(10, 3), CVorrelView::kPictureWeak);
    EXPECT_EQ(copy.GetItemImage(9, 1), CVorrelView::kPictureStrong);
}

} // namespace
