// The drum set command in the running program: the dialog shows the song's drum set with the
// program's pictures, and OK makes its result the song's.
#include "DialogCommandTest.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/SongDocument.h"
#include "grid/GridControl.h"
#include "res/CommandIds.h"
#include "songdata/DrumSet.h"
#include "tests/dialogs/DrumSetLists.h"

namespace {

class DrumSetCommandTest : public DialogCommandTest {};

TEST_F(DrumSetCommandTest, PicturesShowEachTimeTheDialogOpens) {
    // The second round catches pictures that are there only the first time the dialog is built.
    for (int time = 0; time < 2; ++time) {
        Trigger(cmd::DrumSet, [](QDialog& dialog) {
            for (QTreeWidget* list : {&AllList(dialog), &ShownList(dialog)}) {
                const QList<QTreeWidgetItem*> drum =
                    list->findItems("Bass_Drum1", Qt::MatchExactly);
                ASSERT_EQ(drum.size(), 1);
                EXPECT_FALSE(drum.front()->icon(0).isNull());
                // An icon can be non-null and still give no picture, so it is also rendered at 20
                // by 20.
                EXPECT_FALSE(drum.front()->icon(0).pixmap(20, 20).toImage().isNull());
            }
            ClickButton(dialog, 2);
        });
    }
}

TEST_F(DrumSetCommandTest, OkReplacesTheDrumSetAndRelaysPatternWindowsCancelDoesNot) {
    theApp.Windows().ActivateSongWindow();
    Trigger(cmd::AddPattern);
    PatternDocument* document = theApp.Windows().FindPatternDocument(0);
    ASSERT_NE(document, nullptr);
    // Kept through all the dialogs below: the open window's own grid has to change its rows, not a
    // newly opened one.
    GridControl& grid = document->GetPatternView()->GetGrid();
    // One heading row plus one row for each of the nine default instruments.
    EXPECT_EQ(grid.GetRowCount(), 1 + 9);
    SongDocument& song = *theApp.GetSongDocument();
    // Clears any mark left by adding the pattern, so the later checks see only what the drum set
    // command does.
    song.SetModifiedFlag(false);

    // OK on the drum set as it is changes nothing.
    Trigger(cmd::DrumSet, [](QDialog& dialog) { ClickButton(dialog, 1); });
    EXPECT_EQ(Names(GetDrumSet().instruments), kDefaultSet);
    EXPECT_FALSE(song.IsModified());

    // The dialog is worked before Cancel, which shows that its edits reach the song only through
    // OK.
    Trigger(cmd::DrumSet, [](QDialog& dialog) {
        Select(ShownList(dialog), "Bass_Drum1");
        ClickButton(dialog, 1026);
        ClickButton(dialog, 1026);
        ClickButton(dialog, 2);
    });
    EXPECT_EQ(Names(GetDrumSet().instruments), kDefaultSet);
    EXPECT_EQ(grid.GetRowCount(), 1 + 9);
    EXPECT_FALSE(song.IsModified());

    Trigger(cmd::DrumSet, [](QDialog& dialog) {
        QTreeWidget& shown = ShownList(dialog);
        // Each click on 1025 takes the selected instrument out and the rest move up, so item 0 is
        // the next one. The loop ends only if every click removes something.
        while (shown.topLevelItemCount() > 0) {
            Select(shown, shown.topLevelItem(0)->text(0));
            ClickButton(dialog, 1025);
        }
        ClickButton(dialog, 1);
    });
    EXPECT_TRUE(GetDrumSet().instruments.empty());
    EXPECT_EQ(grid.GetRowCount(), 1); // only the heading row is left
    EXPECT_TRUE(song.IsModified());

    // Starts from the set emptied above. Button 1024 adds the instrument selected in the full
    // list, and the order of adding becomes the order of the set.
    Trigger(cmd::DrumSet, [](QDialog& dialog) {
        Select(AllList(dialog), "Bass_Drum1");
        ClickButton(dialog, 1024);
        Select(AllList(dialog), "Acoustic_Snare");
        ClickButton(dialog, 1024);
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(Names(GetDrumSet().instruments), (QStringList{"Bass_Drum1", "Acoustic_Snare"}));
    EXPECT_EQ(grid.GetRowCount(), 1 + 2);
    // Row 0 is the heading, so row 1 holds the first instrument added.
    EXPECT_EQ(grid.GetItemText(1, 0), "Bass_Drum1");
}

} // namespace
