// The drum set dialog on its own, as the user works it: it shows the drum set and pictures it
// is given and returns the drum set the user made.
#include "dialogs/DrumSetDialog.h"

#include "DialogTest.h"
#include "DrumSetLists.h"
#include "songdata/DrumSet.h"

#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

namespace {

// Works the drum set dialog through its buttons and lists, and checks what the lists show, what
// the dialog returns and what reaches the MIDI output. Each test builds a dialog from Pictures()
// and a vector of instruments, shows it, acts through ClickButton, Select or key presses, and
// reads the rows back with Texts and Selected. Steps within a test build on one another: the rows
// and the selection left by one click are what the next click works on. The drum set goes in
// through the constructor and comes out of Instruments() after OK, while Recording() and messages
// hold what was played and said.
constexpr int kPictureCount = 12;

// The colour of test picture `index`: every picture one colour of its own.
QColor PictureColour(int index) {
    // Twelve pictures put the hues 30 degrees apart: index 1 gives 30, index 11 gives 330. Hues
    // stay below 360, as fromHsv needs, for indexes below kPictureCount.
    return QColor::fromHsv(index * 360 / kPictureCount, 255, 255);
}

// Paints the pictures side by side in one strip, 240 by 20 pixels, which the ImageList gets
// together with the size of one picture. Picture 3 fills the columns 60 to 79.
ImageList Pictures() {
    QImage strip(20 * kPictureCount, 20, QImage::Format_ARGB32);
    for (int index = 0; index < kPictureCount; ++index) {
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                strip.setPixel(index * 20 + x, y, PictureColour(index).rgb());
            }
        }
    }
    return ImageList(strip, QSize(20, 20));
}

// The vector is copied out of a local DrumSet that ends here, so the pointers must lead to
// instruments that live outside the set.
std::vector<const DrumInstrument*> DefaultSet() {
    DrumSet set;
    set.AddDefaultInstruments();
    return set.instruments;
}

class DrumSetDialogTest : public DialogTest {};

TEST_F(DrumSetDialogTest, ListsTheTableByNameAndTheDrumSetInOrder) {
    DrumSetDialog dialog(Pictures(), DefaultSet());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "ドラムセット定義");
    const QStringList all = Texts(AllList(dialog));
    EXPECT_EQ(all.size(), 47);
    // Sorting a copy and comparing shows that the list came sorted. QString compares by character
    // code, so an underscore sorts after capitals and before small letters.
    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(all, sorted);
    EXPECT_EQ(all.front(), "Acoustic_Bass_Drum");
    EXPECT_EQ(Texts(ShownList(dialog)), kDefaultSet);
    // Each item shows the picture of its instrument's picture index.
    for (QTreeWidget* list : {&AllList(dialog), &ShownList(dialog)}) {
        const QList<QTreeWidgetItem*> drum = list->findItems("Bass_Drum1", Qt::MatchExactly);
        // Stops the test before front() is called on an empty list.
        ASSERT_EQ(drum.size(), 1);
        const QImage shown = drum.front()->icon(0).pixmap(20, 20).toImage();
        // The middle pixel is enough, as each picture has one flat colour. The expected colour
        // comes from the instrument's own iconIndex, so a picture taken from the wrong place in
        // the strip shows up as another hue.
        EXPECT_EQ(shown.pixel(10, 10), PictureColour(FindDrumInstrument(36)->iconIndex).rgb());
    }
    ClickButton(dialog, 2);
}

TEST_F(DrumSetDialogTest, EachListHasOneColumnTitledByItsHiddenHeader) {
    DrumSetDialog dialog(Pictures(), DefaultSet());
    dialog.show();
    for (QTreeWidget* list : {&AllList(dialog), &ShownList(dialog)}) {
        EXPECT_EQ(list->columnCount(), 1);
        EXPECT_EQ(list->headerItem()->text(0), "楽器名");
        EXPECT_TRUE(list->isHeaderHidden());
        EXPECT_FALSE(list->rootIsDecorated());
        // A column no wider than the viewport leaves nothing to scroll sideways.
        EXPECT_LE(list->columnWidth(0), list->viewport()->width());
    }
    ClickButton(dialog, 2);
}

TEST_F(DrumSetDialogTest, OkReturnsTheListAsShownAndShowsTheDrumSetItIsGiven) {
    // Two instruments in an order the default set does not have, so the dialog can pass only by
    // showing what it was given.
    const std::vector<const DrumInstrument*> given = {FindDrumInstrument(56),
                                                      FindDrumInstrument(36)};
    DrumSetDialog dialog(Pictures(), given);
    dialog.show();
    EXPECT_EQ(Texts(ShownList(dialog)), (QStringList{"Cowbell", "Bass_Drum1"}));
    Select(ShownList(dialog), "Bass_Drum1");
    // Moves Bass_Drum1 from row 1 to row 0, above Cowbell. The snare added next goes to the end,
    // which gives the three names expected after OK.
    ClickButton(dialog, 1026);
    Select(AllList(dialog), "Acoustic_Snare");
    ClickButton(dialog, 1024);
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Names(dialog.Instruments()),
              (QStringList{"Bass_Drum1", "Cowbell", "Acoustic_Snare"}));
}

// One dialog goes through all the steps, so their order matters: Cowbell has to be added before it
// can be the last row, and Crash_Cymbal1 must still be first when its move up is tried.
TEST_F(DrumSetDialogTest, ButtonsKeepTheirRulesAtTheEdges) {
    DrumSetDialog dialog(Pictures(), DefaultSet());
    dialog.show();
    QTreeWidget& all = AllList(dialog);
    QTreeWidget& shown = ShownList(dialog);

    // Nothing selected: every button does nothing.
    for (const int id : {1024, 1025, 1026, 1027, 1002, 1003}) {
        ClickButton(dialog, id);
    }
    EXPECT_EQ(Texts(shown), kDefaultSet);
    // The play buttons 1002 and 1003 were among those clicked, and without a selection they must
    // not even open the MIDI output.
    EXPECT_EQ(Recording().OpenCount(), 0);

    // An instrument already shown is not added again, nor selected.
    Select(all, "Bass_Drum1");
    ClickButton(dialog, 1024);
    EXPECT_EQ(Texts(shown), kDefaultSet);
    EXPECT_TRUE(Selected(shown).isEmpty());

    Select(all, "Cowbell");
    ClickButton(dialog, 1024);
    EXPECT_EQ(Texts(shown).back(), "Cowbell");
    // The added instrument becomes the selection, so the move buttons below work on Cowbell
    // without another Select.
    EXPECT_EQ(Selected(shown), QStringList{"Cowbell"});

    ClickButton(dialog, 1027); // the last one cannot move down
    EXPECT_EQ(Texts(shown).back(), "Cowbell");
    // Cowbell goes from row 9 to row 8 and pushes Bass_Drum1 down to row 9. The selection travels
    // with the instrument and does not stay on the row number.
    ClickButton(dialog, 1026);
    EXPECT_EQ(Texts(shown).mid(8), (QStringList{"Cowbell", "Bass_Drum1"}));
    EXPECT_EQ(Selected(shown), QStringList{"Cowbell"});

    Select(shown, "Crash_Cymbal1");
    ClickButton(dialog, 1026); // the first one cannot move up
    EXPECT_EQ(Texts(shown).front(), "Crash_Cymbal1");
    // The refused move up kept the selection, so this click takes Crash_Cymbal1 from row 0 to row
    // 1.
    ClickButton(dialog, 1027);
    EXPECT_EQ(Texts(shown).mid(0, 2), (QStringList{"Ride_Cymbal1", "Crash_Cymbal1"}));
    EXPECT_EQ(Selected(shown), QStringList{"Crash_Cymbal1"});

    ClickButton(dialog, 1025);
    EXPECT_FALSE(Texts(shown).contains("Crash_Cymbal1"));
    EXPECT_EQ(Texts(all).size(), 47); // the table keeps it
    // After a removal no neighbour is selected in its place, so a second click on 1025 would have
    // nothing to remove.
    EXPECT_TRUE(Selected(shown).isEmpty());
    ClickButton(dialog, 2);
}

TEST_F(DrumSetDialogTest, EnterPressesTheButtonWithTheFocusAndElsewhereOk) {
    DrumSetDialog dialog(Pictures(), DefaultSet());
    dialog.show();
    Select(AllList(dialog), "Cowbell");
    // Finds the button by its id, which is its object name in decimal. An ASSERT in here leaves
    // just the lambda, not the test.
    const auto pressEnterOn = [&](int id) {
        auto* button = dialog.findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
    };
    pressEnterOn(1024);
    EXPECT_EQ(Texts(ShownList(dialog)).back(), "Cowbell");
    pressEnterOn(1026);
    EXPECT_EQ(Texts(ShownList(dialog)).mid(8), (QStringList{"Cowbell", "Bass_Drum1"}));
    pressEnterOn(1027);
    pressEnterOn(1025);
    EXPECT_EQ(Texts(ShownList(dialog)), kDefaultSet);
    // Four Enter presses on buttons have not closed the dialog, so none of them counted as OK.
    EXPECT_TRUE(dialog.isVisible());

    Select(ShownList(dialog), "High_Tom");
    pressEnterOn(1026);
    // Enter on a list, not on a button, accepts the dialog. High_Tom was moved from row 4 to row 3
    // just before, so the returned set has it ahead of Closed_Hi_Hat.
    QTest::keyClick(&ShownList(dialog), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Names(dialog.Instruments()).mid(3, 2), (QStringList{"High_Tom", "Closed_Hi_Hat"}));
}

TEST_F(DrumSetDialogTest, MovesLeaveTheListWhereItIsScrolled) {
    DrumSetDialog dialog(Pictures(), DefaultSet());
    dialog.show();
    QTreeWidget& shown = ShownList(dialog);
    for (const char* name : {"Cowbell", "Clavas", "Low_Conga", "Hi_Bongo", "Maracas", "Tambourine",
                             "Side_Stick", "Hand_Clap", "Cabasa"}) {
        // Names the table lacks are passed over. The aim is just to get enough rows for a scroll
        // bar, which the ASSERT_GT below confirms.
        if (Texts(AllList(dialog)).contains(name)) {
            Select(AllList(dialog), name);
            ClickButton(dialog, 1024);
        }
    }
    QScrollBar& scrollBar = *shown.verticalScrollBar();
    ASSERT_GT(scrollBar.maximum(), 0) << "the list must scroll";
    for (const int id : {1026, 1027}) {
        SCOPED_TRACE(id);
        // Ride_Cymbal1 starts at row 1 and the first pass moves it up to row 0, so the second pass
        // can move it down again. Both clicks are real moves and not refusals at the edge.
        Select(shown, "Ride_Cymbal1");
        scrollBar.setValue(scrollBar.maximum()); // the selection out of sight above
        ClickButton(dialog, id);
        EXPECT_EQ(scrollBar.value(), scrollBar.maximum());
        // The last row but one can move either way, so this click too moves a row in both passes.
        Select(shown, Texts(shown)[Texts(shown).size() - 2]);
        scrollBar.setValue(0); // the selection out of sight below
        ClickButton(dialog, id);
        EXPECT_EQ(scrollBar.value(), 0);
    }
    ClickButton(dialog, 2);
}

TEST_F(DrumSetDialogTest, PlaySoundsTheSelectionOrSaysWhyNot) {
    DrumSetDialog dialog(Pictures(), DefaultSet());
    dialog.show();
    Select(AllList(dialog), "Acoustic_Snare");
    ClickButton(dialog, 1002);
    ASSERT_EQ(Recording().CloseCount(), 1);
    ASSERT_EQ(Recording().Events().size(), 1u);
    // A MIDI note-on packed with the status in the low byte: 0x99 is note-on for channel 10, 0x26
    // is note 38, the snare, and 0x7F is velocity 127.
    EXPECT_EQ(Recording().Events()[0].message, 0x7F2699u);

    // Called after the first sound, so that one still plays and just the next click meets a
    // failing output.
    FailMidiOutputs();
    Select(ShownList(dialog), "Bass_Drum1");
    ClickButton(dialog, 1003);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "MIDIデバイスのOPENに失敗しました");
    EXPECT_TRUE(dialog.isVisible());
    ClickButton(dialog, 2);
}

} // namespace
