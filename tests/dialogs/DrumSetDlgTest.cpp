// The drum set dialog and its command as the user works them.
#include "DialogCommandTest.h"
#include "app/CVorrelApp.h"
#include "dialogs/CDrumSetDlg.h"
#include "editors/CVorrelDoc.h"
#include "editors/CVorrelView.h"
#include "grid/CGridCtrl.h"
#include "res/CommandIds.h"
#include "songdata/DrumSet.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Tests the drum set dialog together with the program's own drum set and the pattern windows that
// show it. Some tests build the dialog directly from the application's pictures; others open it
// with Trigger and the DrumSet command, whose callback works the open dialog and ends it with
// Cancel or OK. List finds a list by its id, and Texts, Selected and Select read and click its
// rows. The dialog's list is a draft: DrumSetNames reads the program's set, which takes over the
// draft on OK and stays as it was on Cancel.
QListWidget& List(QWidget& dialog, int id) {
    auto* list = dialog.findChild<QListWidget*>(QString::number(id));
    EXPECT_NE(list, nullptr) << id;
    return *list;
}

QListWidget& AllList(QWidget& dialog) {
    return List(dialog, 1022);
}

QListWidget& ShownList(QWidget& dialog) {
    return List(dialog, 1023);
}

// Gives the texts in row order, so comparing the result checks the order as well as the content.
QStringList Texts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) {
        texts << list.item(i)->text();
    }
    return texts;
}

QStringList Selected(const QListWidget& list) {
    QStringList texts;
    for (const QListWidgetItem* item : list.selectedItems()) {
        texts << item->text();
    }
    return texts;
}

// Selects a row with a real mouse click, as a user would. It may scroll the list, so a test that
// cares about the scroll position has to set it after this call. Its ASSERTs end this function but
// not the calling test.
void Select(QListWidget& list, const QString& text) {
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // visualItemRect below is in viewport coordinates, so a row out of view must be brought in
    // first or the click would miss it.
    list.scrollToItem(found.front());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(found.front()).center());
    // Checks that the click left this row selected and no other.
    ASSERT_EQ(Selected(list), QStringList{text});
}

// Reads the set the program uses, not the dialog's list, which is how the tests tell an applied
// change from a pending one.
QStringList DrumSetNames() {
    QStringList names;
    for (const DrumInstrument* instrument : GetDrumSet().instruments) {
        names << QString::fromStdString(instrument->name);
    }
    return names;
}

// The order counts, as the tests address rows by position: Crash_Cymbal1 is row 0, Closed_Hi_Hat
// row 3, High_Tom row 4 and Bass_Drum1 row 8. Its nine names are also the 9 in the row counts of
// the pattern grid.
const QStringList kDefaultSet = {"Crash_Cymbal1",  "Ride_Cymbal1",  "Open_Hi_Hat",
                                 "Closed_Hi_Hat",  "High_Tom",      "Hi_Mid_Tom",
                                 "Acoustic_Snare", "Low_Floor_Tom", "Bass_Drum1"};

class DrumSetDlgTest : public DialogCommandTest {};

TEST_F(DrumSetDlgTest, ListsTheTableByNameAndTheDrumSetInOrder) {
    // Only the pictures are passed in; the instruments shown come from the program's drum set.
    CDrumSetDlg dialog(theApp.m_imageList);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "ドラムセット定義");
    const QStringList all = Texts(AllList(dialog));
    EXPECT_EQ(all.size(), 47);
    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end());
    // The table list must already be in the order std::sort gives, while the drum set list keeps
    // its own order, which is not alphabetical.
    EXPECT_EQ(all, sorted);
    EXPECT_EQ(all.front(), "Acoustic_Bass_Drum");
    EXPECT_EQ(Texts(ShownList(dialog)), kDefaultSet);
    ClickButton(dialog, 2);
}

// The steps share one dialog and depend on the rows and selection left by the step before. The
// program's set is compared at the end, after Cancel.
TEST_F(DrumSetDlgTest, ButtonsKeepTheirRulesAtTheEdges) {
    CDrumSetDlg dialog(theApp.m_imageList);
    dialog.show();
    QListWidget& all = AllList(dialog);
    QListWidget& shown = ShownList(dialog);

    // Nothing selected: every button does nothing.
    for (const int id : {1024, 1025, 1026, 1027, 1002, 1003}) {
        ClickButton(dialog, id);
    }
    EXPECT_EQ(Texts(shown), kDefaultSet);
    // No output was opened, though both play buttons were clicked.
    EXPECT_EQ(Recording().OpenCount(), 0);

    // An instrument already shown is not added again, nor selected.
    Select(all, "Bass_Drum1");
    ClickButton(dialog, 1024);
    EXPECT_EQ(Texts(shown), kDefaultSet);
    EXPECT_TRUE(Selected(shown).isEmpty());

    Select(all, "Cowbell");
    ClickButton(dialog, 1024);
    EXPECT_EQ(Texts(shown).back(), "Cowbell");
    // Adding selects the new row, which is what the next two move clicks act on.
    EXPECT_EQ(Selected(shown), QStringList{"Cowbell"});

    ClickButton(dialog, 1027); // the last one cannot move down
    EXPECT_EQ(Texts(shown).back(), "Cowbell");
    // With ten rows Cowbell moves from 9 to 8, so the tail from row 8 on reads Cowbell,
    // Bass_Drum1.
    ClickButton(dialog, 1026);
    EXPECT_EQ(Texts(shown).mid(8), (QStringList{"Cowbell", "Bass_Drum1"}));
    EXPECT_EQ(Selected(shown), QStringList{"Cowbell"});

    Select(shown, "Crash_Cymbal1");
    ClickButton(dialog, 1026); // the first one cannot move up
    EXPECT_EQ(Texts(shown).front(), "Crash_Cymbal1");
    ClickButton(dialog, 1027);
    EXPECT_EQ(Texts(shown).mid(0, 2), (QStringList{"Ride_Cymbal1", "Crash_Cymbal1"}));
    EXPECT_EQ(Selected(shown), QStringList{"Crash_Cymbal1"});

    ClickButton(dialog, 1025);
    EXPECT_FALSE(Texts(shown).contains("Crash_Cymbal1"));
    EXPECT_EQ(Texts(all).size(), 47); // the table keeps it
    EXPECT_TRUE(Selected(shown).isEmpty());
    ClickButton(dialog, 2);
    // The list had lost Crash_Cymbal1 and gained Cowbell by now, so this shows that Cancel dropped
    // real changes.
    EXPECT_EQ(DrumSetNames(), kDefaultSet);
}

TEST_F(DrumSetDlgTest, EnterPressesTheButtonWithTheFocusAndElsewhereOk) {
    CDrumSetDlg dialog(theApp.m_imageList);
    dialog.show();
    Select(AllList(dialog), "Cowbell");
    // Sends Enter to the button itself after giving it the focus, so the key is handled as it is
    // for a keyboard user who has tabbed there.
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
    // Cowbell is still selected after each move, so these two presses take it back down to the end
    // and then remove it, which restores the default rows.
    pressEnterOn(1027);
    pressEnterOn(1025);
    EXPECT_EQ(Texts(ShownList(dialog)), kDefaultSet);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(DrumSetNames(), kDefaultSet) << "nothing applied";

    Select(ShownList(dialog), "High_Tom");
    pressEnterOn(1026);
    // Here the list has the focus of the key, so Enter means OK and the swap of rows 3 and 4
    // reaches the program's set.
    QTest::keyClick(&ShownList(dialog), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(DrumSetNames().mid(3, 2), (QStringList{"High_Tom", "Closed_Hi_Hat"}));
}

TEST_F(DrumSetDlgTest, MovesLeaveTheListWhereItIsScrolled) {
    CDrumSetDlg dialog(theApp.m_imageList);
    dialog.show();
    QListWidget& shown = ShownList(dialog);
    for (const char* name : {"Cowbell", "Clavas", "Low_Conga", "Hi_Bongo", "Maracas", "Tambourine",
                             "Side_Stick", "Hand_Clap", "Cabasa"}) {
        // Select fails on a name it cannot find, so names missing from the table are skipped.
        if (Texts(AllList(dialog)).contains(name)) {
            Select(AllList(dialog), name);
            ClickButton(dialog, 1024);
        }
    }
    QScrollBar& scrollBar = *shown.verticalScrollBar();
    ASSERT_GT(scrollBar.maximum(), 0) << "the list must scroll";
    for (const int id : {1026, 1027}) {
        SCOPED_TRACE(id);
        // The pass with 1026 moves this from row 1 to row 0 and the pass with 1027 back again, so
        // the button has a move to make both times.
        Select(shown, "Ride_Cymbal1");
        // Has to come after Select, which scrolls to the row it clicks.
        scrollBar.setValue(scrollBar.maximum()); // the selection out of sight above
        ClickButton(dialog, id);
        EXPECT_EQ(scrollBar.value(), scrollBar.maximum());
        Select(shown, Texts(shown)[Texts(shown).size() - 2]);
        scrollBar.setValue(0); // the selection out of sight below
        ClickButton(dialog, id);
        EXPECT_EQ(scrollBar.value(), 0);
    }
    ClickButton(dialog, 2);
}

TEST_F(DrumSetDlgTest, PlaySoundsTheSelectionOrSaysWhyNot) {
    CDrumSetDlg dialog(theApp.m_imageList);
    dialog.show();
    Select(AllList(dialog), "Acoustic_Snare");
    ClickButton(dialog, 1002);
    ASSERT_EQ(Recording().CloseCount(), 1);
    ASSERT_EQ(Recording().Events().size(), 1u);
    // Status 0x99 is a note-on for channel 10, 0x26 is note 38 and 0x7F is velocity 127. The
    // ASSERT above guards the index.
    EXPECT_EQ(Recording().Events()[0].message, 0x7F2699u);

    FailMidiOutputs();
    Select(ShownList(dialog), "Bass_Drum1");
    ClickButton(dialog, 1003);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "MIDIデバイスが見つかりません");
    // A failed sound is reported in a message and leaves the dialog open for further work.
    EXPECT_TRUE(dialog.isVisible());
    ClickButton(dialog, 2);
}

TEST_F(DrumSetDlgTest, PicturesShowEachTimeTheDialogOpens) {
    // Opens the dialog twice through the command, as the pictures must still be there after a
    // first dialog has come and gone.
    for (int time = 0; time < 2; ++time) {
        Trigger(cmd::DrumSet, [](QDialog& dialog) {
            for (QListWidget* list : {&AllList(dialog), &ShownList(dialog)}) {
                const QList<QListWidgetItem*> drum =
                    list->findItems("Bass_Drum1", Qt::MatchExactly);
                ASSERT_EQ(drum.size(), 1);
                EXPECT_FALSE(drum.front()->icon().isNull());
                // An icon can be non-null and still yield no picture, so the pixmap is drawn out
                // as well.
                EXPECT_FALSE(drum.front()->icon().pixmap(20, 20).toImage().isNull());
            }
            ClickButton(dialog, 2);
        });
    }
}

// A pattern window is open before the drum set changes, and the same grid is checked after each
// round: Cancel, OK with an empty set, then OK with two instruments.
TEST_F(DrumSetDlgTest, OkReplacesTheDrumSetAndRelaysPatternWindowsCancelDoesNot) {
    theApp.ActivateSongWindow();
    Trigger(cmd::AddPattern);
    CVorrelDoc* document = theApp.FindPatternDocument(0);
    ASSERT_NE(document, nullptr);
    CGridCtrl& grid = document->GetPatternView()->GetGrid();
    // One heading row and one row for each instrument of the default set.
    EXPECT_EQ(grid.GetRowCount(), 1 + 9);

    Trigger(cmd::DrumSet, [](QDialog& dialog) {
        Select(ShownList(dialog), "Bass_Drum1");
        // Two moves take Bass_Drum1 from row 8 to row 6, a change that the Cancel after them must
        // discard.
        ClickButton(dialog, 1026);
        ClickButton(dialog, 1026);
        ClickButton(dialog, 2);
    });
    EXPECT_EQ(DrumSetNames(), kDefaultSet);
    EXPECT_EQ(grid.GetRowCount(), 1 + 9);

    Trigger(cmd::DrumSet, [](QDialog& dialog) {
        QListWidget& shown = ShownList(dialog);
        while (shown.count() > 0) {
            // A removal leaves nothing selected, so the new first row has to be selected each time
            // round. The loop ends as each click takes one row away.
            Select(shown, shown.item(0)->text());
            ClickButton(dialog, 1025);
        }
        ClickButton(dialog, 1);
    });
    // An empty drum set is a valid choice: OK accepts it.
    EXPECT_TRUE(GetDrumSet().instruments.empty());
    EXPECT_EQ(grid.GetRowCount(), 1); // only the heading row is left

    Trigger(cmd::DrumSet, [](QDialog& dialog) {
        Select(AllList(dialog), "Bass_Drum1");
        ClickButton(dialog, 1024);
        Select(AllList(dialog), "Acoustic_Snare");
        ClickButton(dialog, 1024);
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(DrumSetNames(), (QStringList{"Bass_Drum1", "Acoustic_Snare"}));
    EXPECT_EQ(grid.GetRowCount(), 1 + 2);
    // Rows follow the order in which the instruments were added, not the alphabet: row 0 is the
    // heading and Bass_Drum1, added first, is row 1.
    EXPECT_EQ(grid.GetItemText(1, 0), "Bass_Drum1");
}

} // namespace
