// The pattern window as a user works it: a new pattern, clicks on the step grid, the division
// choice, the name box, CLEAR and the preset SAVE button.

#include "editors/PatternEditor.h"

#include "EditorTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "dialogs/PresetQuestions.h"
#include "editors/PatternDocument.h"
#include "editors/PatternListWindow.h"
#include "editors/PlayheadColours.h"
#include "editors/SongDocument.h"
#include "grid/GridControl.h"
#include "model/SongModel.h"
#include "platform/io/Archive.h"
#include "platform/io/Cp932.h"
#include "platform/ui/ChildFrame.h"
#include "songdata/DrumInstrument.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/PresetLibrary.h"
#include "tests/platform/io/ByteFixtures.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <set>

namespace {

using platform::MessageResult;

// Row 0 is the heading, so the drums begin at row 1. A new order in the default drum set moves
// this row, and the clicks below would then land on another instrument than the one the checks ask
// for by kSnare.
constexpr int kSnareRow = 7; // "Acoustic_Snare" in the default drum set
constexpr std::uint16_t kSnare = 38;

Pattern& PatternOf(PatternEditor& view) {
    return *view.GetDocument()->GetPattern();
}

bool SongModified() {
    return theApp.GetSongDocument()->IsModified();
}

// Picks a division in the combo box with the keyboard, as a user does.
void ChooseDivision(PatternEditor& view, int index) {
    auto& combo = Control<QComboBox>(view, PatternEditor::IDC_DIVISION);
    // One key press moves one entry, so going from index 0 to 2 also chooses 1 on the way. At most
    // one of the two loops runs. The index must be one the box has: past the last entry the key
    // changes nothing and the loop would not end.
    while (combo.currentIndex() < index) {
        QTest::keyClick(&combo, Qt::Key_Down);
    }
    while (combo.currentIndex() > index) {
        QTest::keyClick(&combo, Qt::Key_Up);
    }
}

// Asks the grid for the one field named by the mask. A cell without a colour of its own gives an
// invalid QColor, by which the playhead test tells that a heading is unmarked.
QColor Background(const GridControl& grid, int row, int col) {
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = ItemField::Background;
    EXPECT_TRUE(grid.GetItem(item));
    return item.bkColor;
}

class PatternEditorTest : public EditorTest {};

// A new pattern opens in division 16: steps in columns 1 to 16, instrument names in column 0 and
// beat numbers in row 0, hence 17 columns, and 10 rows for nine drums.
TEST_F(PatternEditorTest, NewPatternShowsIdNameDivisionBeatsAndFitsTheDrumSet) {
    PatternEditor& view = AddPattern();
    GridControl& grid = view.GetGrid();

    EXPECT_EQ(Control<QLabel>(view, PatternEditor::IDC_ID).text(), "0");
    EXPECT_EQ(Control<QLineEdit>(view, PatternEditor::IDC_NAME).text(), "Drum Pattern");
    EXPECT_EQ(Control<QComboBox>(view, PatternEditor::IDC_DIVISION).currentText(), "16分音符");
    EXPECT_EQ(view.GetParentFrame()->windowTitle(), "Drum Pattern");
    EXPECT_TRUE(SongModified());

    ASSERT_EQ(grid.GetRowCount(), 10);
    ASSERT_EQ(grid.GetColumnCount(), 17);
    for (int col = 1; col <= 16; ++col) {
        const QString beat = col % 2 == 1 ? QString::number(col / 2 + 1) : QString();
        EXPECT_EQ(grid.GetItemText(0, col), beat) << col;
        EXPECT_EQ(grid.GetColumnWidth(col), 30);
        for (int row = 1; row <= 9; ++row) {
            EXPECT_EQ(grid.GetItemImage(row, col), PatternEditor::kPictureNone);
        }
    }
    // A step of division 16 spans three slots. Column 9 is slot 24, half of a measure of 48 slots;
    // column 3 is slot 6, an eighth; column 2 is slot 3, which has no tint here.
    EXPECT_EQ(Background(grid, 3, 9), QColor(190, 220, 190));
    EXPECT_EQ(Background(grid, 3, 3), QColor(230, 255, 230));
    EXPECT_EQ(Background(grid, 3, 2), QColor(Qt::white));
    EXPECT_EQ(grid.GetItemText(1, 0), "Crash_Cymbal1");
    EXPECT_EQ(grid.GetItemText(9, 0), "Bass_Drum1");
    EXPECT_EQ(grid.GetRowHeight(9), 30);

    platform::ChildFrame* frame = view.GetParentFrame();
    EXPECT_EQ(frame->height(), frame->CaptionHeight() + 30 * 9 + 110);
    EXPECT_EQ(theApp.GetPatternList()->List()->count(), 1);
}

// In 3連符／16分音符 (twelve steps a beat) sixteenth and triplet positions have tints of their
// own; the half measures and eighths keep their greens, so the beats stay marked.
TEST_F(PatternEditorTest, TheCombinedDivisionTellsSixteenthsFromTriplets) {
    PatternEditor& view = AddPattern();
    ChooseDivision(view, 2);
    GridControl& grid = view.GetGrid();
    ASSERT_EQ(grid.GetColumnCount(), 49);
    const QColor half(190, 220, 190);
    const QColor eighth(230, 255, 230);
    const QColor sixteenth(222, 236, 255);
    const QColor triplet(255, 234, 210);
    const QColor white(Qt::white);
    // The steps of the first beat and the first of the second.
    const QColor expected[] = {half,  white,   white,     sixteenth, triplet, white, eighth,
                               white, triplet, sixteenth, white,     white,   eighth};
    // In division 48 step b is slot b. Multiples of 3 are sixteenths and multiples of 4 triplets,
    // but the greens win: step 6 shows as an eighth although 3 divides it, and step 12 although
    // both do.
    for (int b = 0; b < static_cast<int>(std::size(expected)); ++b) {
        EXPECT_EQ(Background(grid, 3, b + 1), expected[b]) << "step " << b;
    }
    // Column 25 is slot 24, where the second half of the measure begins. Column 13 is slot 12, two
    // eighths of six slots in, hence the number 3.
    EXPECT_EQ(Background(grid, 3, 25), half);
    EXPECT_EQ(grid.GetItemText(0, 13), "3") << "every eighth numbered, as before";

    // The other divisions keep their two greens and white.
    ChooseDivision(view, 1);
    for (int col = 1; col <= 24; ++col) {
        const QColor shown = Background(grid, 3, col);
        EXPECT_TRUE(shown == half || shown == eighth || shown == white) << col;
    }
}

// Rows added to the drum set (as a copy of a preset with more instruments adds them) make an
// open pattern window taller to show them, down to the bottom of the main window's area.
TEST_F(PatternEditorTest, AWindowGrowsToShowAddedDrumRowsAsFarAsItsAreaAllows) {
    theApp.GetMainFrame()->resize(1000, 1400);
    PatternEditor& view = AddPattern();
    platform::ChildFrame* frame = view.GetParentFrame();
    frame->move(0, 0);
    const int before = frame->height();
    SongModel::Instruments rows = GetDrumSet().instruments;
    rows.push_back(FindDrumInstrument(56));
    rows.push_back(FindDrumInstrument(39));
    theApp.Model().SetDrumSet(rows);
    EXPECT_EQ(frame->height(), before + 2 * 30);

    const QWidget* area = frame->parentWidget();
    // Ten pixels are left under the window while one more row needs 30, so the growth is cut
    // short. QRect::bottom() is the last pixel inside, hence the + 1 against the area's height.
    frame->move(0, area->height() - frame->height() - 10);
    rows.push_back(FindDrumInstrument(54));
    theApp.Model().SetDrumSet(rows);
    EXPECT_EQ(frame->geometry().bottom() + 1, area->height()) << "only as far as the area";
    const int fitted = frame->height();

    rows.pop_back();
    theApp.Model().SetDrumSet(rows);
    EXPECT_EQ(frame->height(), fitted) << "fewer rows leave the window as it is";
}

TEST_F(PatternEditorTest, LeftClicksCycleStrongWeakNoneAndRightClickClears) {
    PatternEditor& view = AddPattern();
    GridControl& grid = view.GetGrid();
    const Pattern& pattern = PatternOf(view);
    theApp.GetSongDocument()->SetModifiedFlag(false);

    // Column 5 of division 16 is slot 12.
    const struct {
        std::int32_t level;
        int picture;
    } cycle[] = {{ACCENT_STRONG, PatternEditor::kPictureStrong},
                 {ACCENT_WEAK, PatternEditor::kPictureWeak},
                 {0, PatternEditor::kPictureNone}};
    // The table's order is part of the test, as each click starts from the state the one before it
    // left. Accent and picture are checked together because the grid keeps a picture of its own
    // that must follow the pattern.
    for (const auto& step : cycle) {
        Click(grid, kSnareRow, 5);
        EXPECT_EQ(pattern.GetAccent(12, kSnare), step.level);
        EXPECT_EQ(grid.GetItemImage(kSnareRow, 5), step.picture);
    }
    EXPECT_EQ(pattern.HitCount(), 0u);
    EXPECT_TRUE(SongModified());

    theApp.GetSongDocument()->SetModifiedFlag(false);
    Click(grid, kSnareRow, 5, Qt::RightButton); // empty cell: nothing changes
    EXPECT_FALSE(SongModified());
    // Row 0 holds the beat numbers and column 0 the instrument names. Neither is a step, so a
    // click there must leave the hits and the modified flag alone.
    Click(grid, 0, 5);
    Click(grid, kSnareRow, 0);
    EXPECT_EQ(pattern.HitCount(), 0u);
    EXPECT_FALSE(SongModified());

    Click(grid, kSnareRow, 5);
    Click(grid, kSnareRow, 5, Qt::RightButton);
    EXPECT_EQ(pattern.GetAccent(12, kSnare), 0);
    EXPECT_EQ(grid.GetItemImage(kSnareRow, 5), PatternEditor::kPictureNone);
    EXPECT_TRUE(SongModified());
}

// Hits are stored by slot, not by column, so a change of division alters what the grid shows and
// not the hits. Slot 1 is a step of division 48, but not of division 16 (0, 3, 6 and so on) or 24
// (0, 2, 4 and so on).
TEST_F(PatternEditorTest, HitOffTheDivisionsGridIsHiddenAndShownAgain) {
    PatternEditor& view = AddPattern();
    GridControl& grid = view.GetGrid();
    const Pattern& pattern = PatternOf(view);
    const int frameHeight = view.GetParentFrame()->height();

    ChooseDivision(view, 2);
    EXPECT_EQ(pattern.division, 48);
    ASSERT_EQ(grid.GetColumnCount(), 49);
    EXPECT_EQ(grid.GetItemText(0, 7), "2");
    Click(grid, kSnareRow, 2); // slot 1
    EXPECT_EQ(pattern.GetAccent(1, kSnare), ACCENT_STRONG);

    theApp.GetSongDocument()->SetModifiedFlag(false);
    for (int index : {0, 1}) {
        ChooseDivision(view, index);
        EXPECT_EQ(pattern.division, index == 0 ? 16 : 24);
        for (int col = 1; col < grid.GetColumnCount(); ++col) {
            EXPECT_EQ(grid.GetItemImage(kSnareRow, col), PatternEditor::kPictureNone) << col;
        }
    }
    // A step of division 24 spans two slots: column 5 is step 4, and 4 * 2 = 8.
    EXPECT_EQ(view.SlotOfColumn(5), 8); // division 24
    EXPECT_EQ(pattern.GetAccent(1, kSnare), ACCENT_STRONG);
    EXPECT_TRUE(SongModified()); // the file holds the division

    ChooseDivision(view, 2);
    EXPECT_EQ(grid.GetItemImage(kSnareRow, 2), PatternEditor::kPictureStrong);
    EXPECT_EQ(view.GetParentFrame()->height(), frameHeight);
}

TEST_F(PatternEditorTest, IdsOfFiveDigitsAreShownWhole) {
    // The ids 0 to 999 go straight into the registry without a window for each, so the pattern
    // added next gets id 1000.
    for (int id = 0; id < 1000; ++id) {
        GetPatternRegistry().CreatePattern();
    }
    PatternEditor& view = AddPattern();
    const auto& id = Control<QLabel>(view, PatternEditor::IDC_ID);
    EXPECT_EQ(id.text(), "1000");
    EXPECT_LE(id.sizeHint().width(), id.width());
    // The id shown here has four digits, so the room for five is checked by measuring a text in
    // the label's font.
    EXPECT_LE(QFontMetrics(id.font()).horizontalAdvance(QStringLiteral("65535")),
              id.contentsRect().width());
    // Beside it, "Name" and its box still do not overlap.
    QLabel* name = nullptr;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == "Name") {
            name = label;
        }
    }
    ASSERT_NE(name, nullptr);
    EXPECT_LE(id.geometry().right(), name->geometry().left());
    EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), name->width());
    EXPECT_LE(name->geometry().right(),
              Control<QLineEdit>(view, PatternEditor::IDC_NAME).geometry().left());
}

TEST_F(PatternEditorTest, TheFocusCellStaysOnItsSlotAcrossDivisions) {
    PatternEditor& view = AddPattern();
    GridControl& grid = view.GetGrid();
    Click(grid, kSnareRow, 5); // division 16: slot 12, beat 2
    // The column of slot 12 is 12 divided by the slots of a step, plus 1: 12 / 1 + 1 = 13 in
    // division 48, 12 / 2 + 1 = 7 in 24 and 12 / 3 + 1 = 5 in 16. The last entry returns to
    // division 48, which the click after the loop needs.
    const struct {
        int index;
        int column;
    } changes[] = {{2, 13}, {1, 7}, {0, 5}, {2, 13}};
    for (const auto& change : changes) {
        ChooseDivision(view, change.index);
        EXPECT_EQ(grid.GetFocusCell(), CellId(kSnareRow, change.column)) << change.index;
        EXPECT_EQ(view.SlotOfColumn(change.column), 12);
    }
    // A slot off the new division's steps: the focus goes to the step that holds it.
    Click(grid, kSnareRow, 5); // division 48: slot 4
    ChooseDivision(view, 0);
    // Slot 4 is no step of division 16; 4 / 3 rounds down to step 1, which is column 2.
    EXPECT_EQ(grid.GetFocusCell(), CellId(kSnareRow, 2)); // slots 3..5
}

// The pattern window in a main window of a chosen size, put back afterwards.
class MeasureFitTest : public PatternEditorTest {
protected:
    // The geometry is read after the base has set up and put back before it tears down, so the
    // main window is used only between the two.
    void SetUp() override {
        PatternEditorTest::SetUp();
        saved = Main().geometry();
    }
    void TearDown() override {
        Main().setGeometry(saved);
        PatternEditorTest::TearDown();
    }
    static QWidget& Main() { return *theApp.GetMainFrame(); }
    // Pattern windows are placed in this viewport's coordinates, so their edges are compared with
    // its width and not with the main window's.
    static QWidget& Area() { return *theApp.GetMainFrame()->MdiArea()->viewport(); }
    // The narrowest step that shows a picture whole: 20 pixels between two margins.
    static int PictureStep(const GridControl& grid) {
        return 20 + 2 * QFontMetrics(grid.GetFont()).horizontalAdvance(QLatin1Char(' '));
    }
    static bool ShowsEveryStep(const GridControl& grid) {
        // Column 0 holds the instrument names and is no part of the measure, so the steps run from
        // column 1 to the column count less one.
        const CellRange shown = grid.GetFullyVisibleScrollRange();
        return shown.minCol == 1 && shown.maxCol == grid.GetColumnCount() - 1;
    }
    static std::set<int> StepWidths(const GridControl& grid) {
        // A set keeps a width once, so a single element means that the steps are equally wide.
        std::set<int> widths;
        for (int col = 1; col < grid.GetColumnCount(); ++col) {
            widths.insert(grid.GetColumnWidth(col));
        }
        return widths;
    }

    QRect saved;
};

TEST_F(MeasureFitTest, TheWholeMeasureShowsOnA1600PixelScreen) {
    Main().setGeometry(0, 0, 1600, 1000);
    // Index 1 has 24 steps and index 2 has 48. At 30 pixels 24 steps take 720 and fit, while 48
    // take 1440 before the name column is counted, so their width is only held between a whole
    // picture and 30.
    for (int index : {1, 2}) {
        PatternEditor& view = AddPattern();
        const GridControl& grid = view.GetGrid();
        ChooseDivision(view, index);
        ProcessDeferred();
        EXPECT_TRUE(ShowsEveryStep(grid)) << index;
        const QRect frame = view.GetParentFrame()->geometry();
        EXPECT_GE(frame.left(), 0) << index;
        EXPECT_LE(frame.right(), Area().width() - 1) << index;
        const std::set<int> widths = StepWidths(grid);
        ASSERT_EQ(widths.size(), 1u) << index;
        EXPECT_GE(*widths.begin(), PictureStep(grid)) << index;
        EXPECT_LE(*widths.begin(), 30) << index;
        if (index == 1) {
            EXPECT_EQ(*widths.begin(), 30) << "24 steps of 30 pixels fit";
        }
    }
    EXPECT_EQ(Main().width(), 1600);
}

TEST_F(MeasureFitTest, ANarrowAreaNarrowsTheStepsDownToThePictures) {
    // Wider than the screen: the main window cannot grow.
    Main().setGeometry(0, 0, QGuiApplication::primaryScreen()->availableGeometry().width() + 100,
                       700);
    PatternEditor& view = AddPattern();
    const GridControl& grid = view.GetGrid();
    const int mainWidth = Main().width();
    ChooseDivision(view, 2);
    ProcessDeferred();
    EXPECT_EQ(Main().width(), mainWidth);
    // The set must hold the narrowest step alone, so the test counts on a screen where 48 wider
    // steps have no room.
    EXPECT_EQ(StepWidths(grid), std::set<int>{PictureStep(grid)});
    const QRect frame = view.GetParentFrame()->geometry();
    // A window at the left edge and as wide as the area has no more room to gain, which leaves
    // narrowing the steps.
    EXPECT_EQ(frame.left(), 0);
    EXPECT_EQ(frame.width(), Area().width());
}

TEST_F(MeasureFitTest, TheMainWindowGrowsWithinItsScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // This leaves 150 pixels free on the left and 50 on the right. On a screen 800 wide the window
    // would span 150 to 750, so filling the screen takes a move to the left as well as more width.
    Main().setGeometry(screen.left() + 150, screen.top(), screen.width() - 200, 500);
    PatternEditor& view = AddPattern();
    ChooseDivision(view, 2);
    ProcessDeferred();
    EXPECT_EQ(Main().frameGeometry().width(), screen.width());
    EXPECT_TRUE(screen.contains(Main().frameGeometry()));
    EXPECT_LE(view.GetParentFrame()->geometry().right(), Area().width() - 1);
}

TEST_F(MeasureFitTest, SixteenStepsKeepTheWindowAndThirtyPixelSteps) {
    Main().setGeometry(0, 0, 1600, 1000);
    PatternEditor& view = AddPattern();
    const GridControl& grid = view.GetGrid();
    platform::ChildFrame& frame = *view.GetParentFrame();
    const int narrow = frame.width();
    ChooseDivision(view, 2);
    const int wide = frame.width();
    EXPECT_GT(wide, narrow);
    ChooseDivision(view, 0);
    // Going back to 16 steps does not shrink the window, and the steps do not spread into the
    // space left over: they stop at 30 pixels.
    EXPECT_EQ(frame.width(), wide);
    EXPECT_EQ(StepWidths(grid), std::set<int>{30});
}

TEST_F(MeasureFitTest, AWindowOpenedOnAMeasureOf48StepsFitsIt) {
    Main().setGeometry(0, 0, 1600, 1000);
    PatternEditor& first = AddPattern();
    ChooseDivision(first, 2);
    // The pattern belongs to the song and outlives its window. The view `first` does not, so the
    // pattern is fetched before the windows close and the new view is looked up by id.
    const Pattern& pattern = *first.GetDocument()->GetPattern();
    theApp.Windows().CloseAllPatternWindows();
    ProcessDeferred();
    // No division is chosen in this window, so the fit must come from opening it on a pattern that
    // already has 48 steps.
    theApp.Windows().ShowPatternWindow(pattern);
    PatternEditor* view = PatternView(pattern.id);
    ASSERT_NE(view, nullptr);
    ProcessDeferred();
    EXPECT_TRUE(ShowsEveryStep(view->GetGrid()));
}

TEST_F(PatternEditorTest, NameBoxRenamesAtOnceAndTheListOnLeaving) {
    PatternEditor& view = AddPattern();
    auto& name = Control<QLineEdit>(view, PatternEditor::IDC_NAME);
    QListWidget& list = *theApp.GetPatternList()->List();
    name.setFocus();
    name.selectAll();
    theApp.GetSongDocument()->SetModifiedFlag(false);

    QTest::keyClicks(&name, "Fi");
    EXPECT_EQ(view.GetParentFrame()->windowTitle(), "Fi");
    QTest::keyClick(&name, Qt::Key_X);
    EXPECT_EQ(view.GetParentFrame()->windowTitle(), "Fix");
    EXPECT_EQ(PatternOf(view).GetName(), "Fix");
    EXPECT_TRUE(SongModified());
    EXPECT_EQ(list.item(0)->text(), "000 Drum Pattern");

    // Sent to the box directly, so the end of the typing does not depend on which window is active
    // during the run. This event, and not the keys before it, makes the list take over the name.
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(&name, &leave);
    EXPECT_EQ(list.item(0)->text(), "000 Fix");
}

TEST_F(PatternEditorTest, NameBoxRefusesACharacterTheFileCannotHoldAndKeepsTheName) {
    PatternEditor& view = AddPattern();
    auto& name = Control<QLineEdit>(view, PatternEditor::IDC_NAME);
    name.setFocus();
    name.setCursorPosition(4); // after "Drum"
    theApp.GetSongDocument()->SetModifiedFlag(false);

    CommitText(name, "😀");
    // One message, and no trace of the character in the box, the pattern, the caption or the
    // modified flag: a refused text must not count as an edit.
    EXPECT_EQ(messages, std::vector<QString>{UnsavableMessage("😀")});
    EXPECT_EQ(name.text(), "Drum Pattern");
    EXPECT_EQ(PatternOf(view).GetName(), "Drum Pattern");
    EXPECT_EQ(view.GetParentFrame()->windowTitle(), "Drum Pattern");
    EXPECT_FALSE(SongModified());

    // Typing goes on where the refused character was put.
    QTest::keyClick(&name, Qt::Key_S);
    // The cursor is still at 4, so the s lands after Drum, and the count below shows that this key
    // raised no second message.
    EXPECT_EQ(PatternOf(view).GetName(), "Drums Pattern");
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(PatternEditorTest, NameReadWithABrokenByteTakesTypingAroundIt) {
    const std::string broken = platform::DecodeCp932("A\x81"); // a lead byte without its trail
    const PatternPtr pattern = GetPatternRegistry().CreatePattern();
    pattern->SetName(broken);
    theApp.Windows().ShowPatternWindow(*pattern);
    PatternEditor* view = PatternView(pattern->id);
    ASSERT_NE(view, nullptr);
    auto& name = Control<QLineEdit>(*view, PatternEditor::IDC_NAME);
    // The box must take over the broken name unchanged, or the comparison at the end would say
    // nothing about the typing.
    ASSERT_EQ(name.text().toStdString(), broken);
    name.setFocus();
    // Moves the cursor to the end with nothing selected, so the committed text is added and does
    // not replace the name.
    name.end(false);

    CommitText(name, "〜");
    // The new character can be saved, so there is no message although the name around it holds a
    // part that did not decode.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(pattern->GetName(), broken + "〜");
}

TEST_F(PatternEditorTest, ClearAsksFirst) {
    PatternEditor& view = AddPattern();
    Click(view.GetGrid(), kSnareRow, 1);
    Click(view.GetGrid(), kSnareRow + 1, 3);
    auto& clear = Control<QPushButton>(view, PatternEditor::IDC_CLEAR);

    // The first click uses up the one queued answer. The second finds none, which the test counts
    // on being taken as OK.
    answers = {MessageResult::Cancel};
    QTest::mouseClick(&clear, Qt::LeftButton);
    ASSERT_EQ(messages, std::vector<QString>{"パターンをクリアします。よろしいですか？"});
    EXPECT_EQ(PatternOf(view).HitCount(), 2u);

    theApp.GetSongDocument()->SetModifiedFlag(false);
    QTest::mouseClick(&clear, Qt::LeftButton);
    EXPECT_EQ(PatternOf(view).HitCount(), 0u);
    EXPECT_EQ(PatternOf(view).GetName(), "Drum Pattern");
    EXPECT_EQ(view.GetGrid().GetItemImage(kSnareRow, 1), PatternEditor::kPictureNone);
    EXPECT_TRUE(SongModified());
}

// Tests of the SAVE button, which asks its questions, writes the pattern to PresetFolder() under
// its name with .pat and loads the library again. Answers are queued in the order of the
// questions; one that has no answer queued counts as OK.
class PresetSaveTest : public EditorTest {
protected:
    // Replaces the name as the user types it; an input method hands over any text at once.
    void Rename(PatternEditor& view, const QString& text) {
        auto& name = Control<QLineEdit>(view, PatternEditor::IDC_NAME);
        // The old name goes by a key press of its own, so a rename to an empty text leaves the box
        // empty too: the commit then has nothing to add.
        name.selectAll();
        QTest::keyClick(&name, Qt::Key_Delete);
        QInputMethodEvent typing;
        typing.setCommitString(text);
        QCoreApplication::sendEvent(&name, &typing);
    }
    void Save(PatternEditor& view) {
        // Drops the messages of earlier steps, so a check after Save sees what this click alone
        // showed.
        messages.clear();
        QTest::mouseClick(&Control<QPushButton>(view, PatternEditor::IDC_SAVE), Qt::LeftButton);
    }
    static constexpr const char* kQuestion = "このパターンをプリセットパターンとして保存しますか？";
    // The failure message with `reason` on its second line.
    static QString Failed(const char* reason) {
        return QStringLiteral("保存に失敗しますた\n") + QString::fromUtf8(reason);
    }
};

TEST_F(PresetSaveTest, SavesThePatternRecordAndReloadsTheLibrary) {
    PatternEditor& view = AddPattern();
    Click(view.GetGrid(), kSnareRow, 1);
    Rename(view, "Groove");
    theApp.GetSongDocument()->SetModifiedFlag(false);

    Save(view);
    EXPECT_EQ(messages, std::vector<QString>{kQuestion});
    // The expected bytes come from the pattern itself: a preset file is what Serialize writes and
    // nothing more.
    platform::Archive expected = platform::Archive::StoreToBytes();
    PatternOf(view).Serialize(expected);
    EXPECT_EQ(fixtures::ReadFile(PresetFolder() / "Groove.pat"), expected.Bytes());
    ASSERT_EQ(GetPatternRegistry().GetPresetCount(), 1);
    EXPECT_EQ(GetPatternRegistry().GetPreset(0)->GetName(), "Groove");
    EXPECT_FALSE(SongModified());

    // A second save under the name of this own preset asks to replace it: Cancel keeps it...
    Click(view.GetGrid(), kSnareRow, 3);
    const QString replace = "すでにGrooveという名前でプリセットパターンが登録されています。\n"
                            "置き換えますか？";
    // The hit just added makes the pattern differ from the file, so unchanged bytes after Cancel
    // show that nothing was written. The first answer goes to the save question, the second to the
    // replace question.
    answers = {MessageResult::Ok, MessageResult::Cancel};
    Save(view);
    EXPECT_EQ(messages, (std::vector<QString>{kQuestion, replace}));
    EXPECT_EQ(fixtures::ReadFile(PresetFolder() / "Groove.pat"), expected.Bytes());

    // ...OK replaces it, and the library holds it once.
    answers = {MessageResult::Ok, MessageResult::Ok};
    Save(view);
    EXPECT_EQ(messages, (std::vector<QString>{kQuestion, replace}));
    platform::Archive replaced = platform::Archive::StoreToBytes();
    PatternOf(view).Serialize(replaced);
    EXPECT_EQ(fixtures::ReadFile(PresetFolder() / "Groove.pat"), replaced.Bytes());
    ASSERT_EQ(GetPatternRegistry().GetPresetCount(), 1);
    // Compares the library's copy with the new file, since a count of 1 would also hold if the old
    // preset were still loaded.
    platform::Archive reloaded = platform::Archive::StoreToBytes();
    GetPatternRegistry().GetPreset(0)->Serialize(reloaded);
    EXPECT_EQ(reloaded.Bytes(), replaced.Bytes());
}

TEST_F(PresetSaveTest, AShippedPresetOfTheNameRefusesTheSave) {
    const std::filesystem::path shipped = ProgramFolder() / "shipped";
    std::filesystem::create_directory(shipped);
    PatternEditor& view = AddPattern();
    Rename(view, "Groove");
    ASSERT_TRUE(PatternOf(view).SaveToFile(shipped / "Groove.pat"));
    const std::vector<std::uint8_t> before = fixtures::ReadFile(shipped / "Groove.pat");
    GetPatternRegistry().LoadPresets({shipped, PresetFolder()});
    // What SAVE sees: the shipped folder first, the own folder last.
    EXPECT_EQ(FindPresetName({shipped, PresetFolder()}, "Groove"), PresetNameUse::Shipped);
    EXPECT_EQ(FindPresetName({shipped, PresetFolder()}, "Other"), PresetNameUse::Free);
    // A free name passes. Clearing the messages afterwards leaves just what the refusal shows: a
    // notice, without the choice to replace that an own preset offers.
    EXPECT_TRUE(ConfirmPresetSave(nullptr, {shipped, PresetFolder()}, "Other"));
    messages.clear();
    EXPECT_FALSE(ConfirmPresetSave(nullptr, {shipped, PresetFolder()}, "Groove"));
    EXPECT_EQ(messages, std::vector<QString>{"すでにGrooveという名前でプリセットパターンが登録さ"
                                             "れています。\n別の名前を付けてから保存してください"});
    EXPECT_EQ(fixtures::ReadFile(shipped / "Groove.pat"), before);
    std::filesystem::remove_all(shipped);
}

TEST_F(PresetSaveTest, CancelWritesNothingButReloadsTheLibrary) {
    PatternEditor& view = AddPattern();
    // The library is loaded while the folder is empty and the file is added without telling it, so
    // the count stays 0 until the folder is read again. The 1 after Cancel therefore proves the
    // reload.
    GetPatternRegistry().LoadPresets({PresetFolder()});
    ASSERT_TRUE(PatternOf(view).SaveToFile(PresetFolder() / "Other.pat"));
    ASSERT_EQ(GetPatternRegistry().GetPresetCount(), 0);

    answers = {MessageResult::Cancel};
    Save(view);
    EXPECT_EQ(messages, std::vector<QString>{kQuestion});
    EXPECT_FALSE(std::filesystem::exists(PresetFolder() / "Drum Pattern.pat"));
    EXPECT_EQ(GetPatternRegistry().GetPresetCount(), 1);
}

TEST_F(PresetSaveTest, APatternWithVelocitiesOfItsOwnAsksBeforeItSavesStrongAndWeakOnly) {
    PatternEditor& view = AddPattern();
    Click(view.GetGrid(), kSnareRow, 1);
    // The click has put the focus on this cell, so the key acts on its hit and gives it a velocity
    // of its own, 119. The 0 asserted further down stands for a hit that has none.
    QTest::keyClick(&view.GetGrid(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(PatternOf(view).GetVelocity(0, kSnare), 119);
    const QString velocities = QStringLiteral(
        "個別の音量はプリセットに保存されず、強弱だけが保存されます。よろしいですか？");

    answers = {MessageResult::Ok, MessageResult::Cancel};
    Save(view);
    EXPECT_EQ(messages, (std::vector<QString>{kQuestion, velocities}));
    EXPECT_FALSE(std::filesystem::exists(PresetFolder() / "Drum Pattern.pat"));

    answers = {MessageResult::Ok, MessageResult::Ok};
    Save(view);
    EXPECT_EQ(messages, (std::vector<QString>{kQuestion, velocities}));
    // A copy, so the song's pattern keeps its velocity. Setting the accent anew drops the copy's
    // velocity, which gives the record the preset should hold.
    Pattern plain = PatternOf(view);
    plain.SetAccent(0, kSnare, ACCENT_STRONG);
    ASSERT_EQ(plain.GetVelocity(0, kSnare), 0);
    platform::Archive expected = platform::Archive::StoreToBytes();
    plain.Serialize(expected);
    EXPECT_EQ(fixtures::ReadFile(PresetFolder() / "Drum Pattern.pat"), expected.Bytes());
    EXPECT_EQ(PatternOf(view).GetVelocity(0, kSnare), 119) << "the song's pattern keeps it";
}

TEST_F(PresetSaveTest, NamesThatAreNoFileNameInTheFolderFail) {
    PatternEditor& view = AddPattern();
    // These names are empty, made of dots or lead out of the folder itself: `a/b` is a file in a
    // subfolder, and joining the absolute `/tmp/x` with std::filesystem discards the folder in
    // front. The question still comes first and the name is judged after it.
    for (const QString name : {"", "..", "...", "../escape", "a/b", "/tmp/x"}) {
        Rename(view, name);
        Save(view);
        EXPECT_EQ(messages,
                  (std::vector<QString>{kQuestion, Failed("ファイル名に使えない名前です。")}))
            << name.toStdString();
    }
    EXPECT_TRUE(std::filesystem::is_empty(PresetFolder()));
    // Where `../escape` would have ended up, taken from the preset folder.
    EXPECT_FALSE(std::filesystem::exists(ProgramFolder() / "escape.pat"));
}

TEST_F(PresetSaveTest, MissingFolderFailsAndIsNotCreated) {
    PatternEditor& view = AddPattern();
    std::filesystem::remove_all(PresetFolder());
    Save(view);
    EXPECT_EQ(messages,
              (std::vector<QString>{kQuestion, Failed("保存先のフォルダがありません。")}));
    EXPECT_FALSE(std::filesystem::exists(PresetFolder()));
}

TEST_F(PresetSaveTest, NameTypedWithACharacterTheFileCannotHoldSavesUnderTheNameKept) {
    PatternEditor& view = AddPattern();
    Rename(view, "Groove");
    CommitText(Control<QLineEdit>(view, PatternEditor::IDC_NAME), "😀");
    EXPECT_EQ(messages, std::vector<QString>{UnsavableMessage("😀")});

    Save(view);
    EXPECT_EQ(messages, std::vector<QString>{kQuestion});
    // Lists the whole folder, so a file under a second name would show up too. The empty braces
    // are the end iterator.
    std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(PresetFolder()),
                                             {});
    EXPECT_EQ(files, std::vector<std::filesystem::path>{PresetFolder() / "Groove.pat"});
}

} // namespace

namespace {

// The playhead of the song model in a pattern window: the column of its step is marked while it
// is in the window's pattern, also in a division chosen while it plays.
TEST_F(PatternEditorTest, ThePlayingColumnFollowsTheModelsPlayhead) {
    PatternEditor& view = AddPattern();
    const std::int32_t id = view.GetDocument()->GetPattern()->id;
    SongModel& model = theApp.Model();

    // Step 4 of 16 is slot 4 * 3 = 12. Column 0 holds the names, so the step is in column 4 + 1 =
    // 5, and that column's heading is marked.
    model.MovePlayhead({id, -1, 0, 4, 16});
    EXPECT_EQ(view.PlayingColumn(), 5);
    EXPECT_EQ(Background(view.GetGrid(), 0, 5), kPlayingHeading);

    // PlayingColumn() gives 0 for none, which cannot be mistaken for a step because the steps
    // begin at column 1.
    model.MovePlayhead({id + 1, -1, 0, 4, 16}); // another pattern sounds
    EXPECT_EQ(view.PlayingColumn(), 0);
    EXPECT_FALSE(Background(view.GetGrid(), 0, 5).isValid());

    // The position still counts in sixteenths while the window changes to 48 steps, so the column
    // has to be worked out through the slot. Step 4 taken over as it is would mark column 5.
    model.MovePlayhead({id, -1, 1, 4, 16});
    ChooseDivision(view, 2); // 48 steps: slot 12 is step 12, column 13
    EXPECT_EQ(view.PlayingColumn(), 13);
    EXPECT_EQ(Background(view.GetGrid(), 0, 13), kPlayingHeading);

    // A default position is not in this window's pattern, so it takes the mark away.
    model.MovePlayhead(PlayPosition{});
    EXPECT_EQ(view.PlayingColumn(), 0);
    EXPECT_FALSE(Background(view.GetGrid(), 0, 13).isValid());
}

} // namespace
