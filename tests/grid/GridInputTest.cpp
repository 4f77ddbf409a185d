// The grid under the mouse and the keyboard: listener calls, the focus cell, in-place editing.

#include "GridTestSupport.h"

#include <QClipboard>
#include <QCursor>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

using Calls = std::vector<ListenerCall>;

// These helpers build the expected records, so that a test can compare the whole list of calls at
// once, including their order and the absence of others.
ListenerCall Clicked(int row, int col) {
    return {"click", row, col, {}};
}
ListenerCall RClicked(int row, int col) {
    return {"rclick", row, col, {}};
}
ListenerCall Edited(int row, int col, const QString& text) {
    return {"edited", row, col, text};
}

// The pattern editor's use: a clickable matrix that cannot be edited.
class ClickGridTest : public GridTest {
protected:
    // The base SetUp runs first because the settings need the grid it provides.
    void SetUp() override {
        GridTest::SetUp();
        grid->SetEditable(false);
        grid->SetSelectionEnabled(false);
        MakeGrid(20, 10);
    }
};

// The song editor's use: editable cells, one fixed row and column, column 2 read-only.
class EditGridTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid->SetEditable(true);
        grid->SetSelectionEnabled(false);
        MakeGrid(8, 4);
        // Row 0 is left out because it is the heading row. In the rows below, columns 1 and 3 stay
        // editable on either side of the read-only column 2, which the Tab and paste tests rely
        // on.
        for (int row = 1; row < 8; ++row) {
            grid->SetItemState(row, 2, CellState::ReadOnly);
        }
        grid->SetItemText(2, 1, QStringLiteral("5"));
    }
    // Keys need both: the focus cell decides where they act, and the keyboard focus decides that
    // the grid gets them at all. Events are processed so that the focus change is done before a
    // test types.
    void FocusOn(int row, int col) {
        grid->SetFocusCell(row, col);
        grid->setFocus();
        QApplication::processEvents();
    }
};

TEST_F(ClickGridTest, PressesReachTheListenerAndMoveTheFocus) {
    Click(3, 5);
    EXPECT_EQ(listener.calls, Calls{Clicked(3, 5)});
    EXPECT_EQ(grid->GetFocusCell(), CellId(3, 5));
    EXPECT_TRUE(grid->hasFocus());

    Click(3, 5);
    EXPECT_EQ(listener.calls, (Calls{Clicked(3, 5), Clicked(3, 5)}));
    EXPECT_EQ(Editor(), nullptr) << "a grid that cannot be edited opens no edit";
    EXPECT_EQ(grid->GetFocusCell(), CellId(3, 5));
}

TEST_F(ClickGridTest, AFastSecondClickIsOneMorePress) {
    DoubleClick(3, 5);
    // Both presses count as clicks in a grid that cannot be edited. In an editable one the second
    // press opens the edit instead and the listener hears one click, as
    // ADoubleClickCallsTheListenerOnceAndStartsAnEdit expects.
    EXPECT_EQ(listener.calls, (Calls{Clicked(3, 5), Clicked(3, 5)}));
    EXPECT_EQ(Editor(), nullptr);

    listener.calls.clear();
    QTest::mouseDClick(window.windowHandle(), Qt::RightButton, {}, InWindow(CellCentre(4, 2)));
    EXPECT_EQ(listener.calls, (Calls{RClicked(4, 2), RClicked(4, 2)}));
}

TEST_F(ClickGridTest, EnterAndDeleteOnTheFocusCellAreHeardAsPresses) {
    Click(3, 5);
    listener.calls.clear();
    Key(Qt::Key_Return);
    // The keypad's Enter is a key of its own in Qt, apart from Return, and is sent here with the
    // keypad modifier. Both must count as a left press, and Delete as a right one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(listener.calls, (Calls{Clicked(3, 5), Clicked(3, 5), RClicked(3, 5)}));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CellId(3, 5));

    // Without a focus cell the keys reach nobody.
    grid->SetFocusCell(-1, -1);
    listener.calls.clear();
    Key(Qt::Key_Return);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(ClickGridTest, TabbingIntoTheGridFocusesTheTopLeftCellShown) {
    // The bar counts in pixels: 60 is two rows of 30, so row 3 is the first one below the heading.
    grid->verticalScrollBar()->setValue(60); // rows 1 and 2 scrolled away
    otherWidget->setFocus();
    Key(Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->GetFocusCell(), CellId(3, 1));

    // A focus cell the grid has already stays.
    Click(5, 4);
    otherWidget->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusCell(), CellId(5, 4));
}

TEST_F(ClickGridTest, PressesOnHeadingsMoveTheFocusToTheFirstNormalCell) {
    Click(0, 5);
    // A focus cell is kept out of the headings: row 0 is raised to row 1 and column 0 to column 1.
    // The listener still hears the heading that was really pressed.
    EXPECT_EQ(grid->GetFocusCell(), CellId(1, 5));
    Click(4, 0);
    EXPECT_EQ(grid->GetFocusCell(), CellId(4, 1));
    EXPECT_EQ(listener.calls, (Calls{Clicked(0, 5), Clicked(4, 0)}));
}

TEST_F(ClickGridTest, ARightPressTouchesNothingElse) {
    Click(2, 2);
    FocusElsewhere();
    listener.calls.clear();
    Click(6, 7, Qt::RightButton);
    EXPECT_EQ(listener.calls, Calls{RClicked(6, 7)});
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 2));
    EXPECT_TRUE(otherWidget->hasFocus());
}

TEST_F(ClickGridTest, PressesOutsideTheCellsCallNothing) {
    // Four rows and columns of 30 end at pixel 119, so a coordinate of 200 is beyond the last
    // cell, to the right in the first press and below in the second.
    grid->SetRowCount(4);
    grid->SetColumnCount(4);
    ClickAt(QPoint(200, 50));
    ClickAt(QPoint(50, 200));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(grid->GetFocusCell(), CellId());
}

TEST_F(ClickGridTest, TheReleaseOfAPressIsSignalled) {
    QSignalSpy spy(grid, &GridControl::GridNotify);
    Click(3, 4);
    QApplication::processEvents();
    // The assert comes first because last() must not be called on an empty list. The last signal
    // is the one compared, so other notices may come before it.
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last(),
              (QList<QVariant>{QVariant::fromValue(GridControl::Notice::Clicked), 3, 4}));
}

TEST_F(ClickGridTest, HoldingTheButtonBelowTheGridMovesTheFocusDownAndScrolls) {
    Click(1, 2);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, InWindow(CellCentre(8, 2)));
    // The pointer is put below the viewport without a further mouse event from the test, so the
    // grid has to go on by itself while the button is held.
    QCursor::setPos(grid->viewport()->mapToGlobal(QPoint(45, grid->viewport()->height() + 20)));
    // The wait runs the event loop until the focus has gone at least four rows past the pressed
    // one, and fails if that takes too long.
    QTRY_VERIFY(grid->GetFocusCell().row >= 12);
    EXPECT_GT(grid->GetFirstScrolledCell().row, 1);
    // The pointer's x = 45 lies over column 1, yet the focus must stay in column 2, where the
    // press was: leaving at the bottom moves it by rows alone.
    EXPECT_EQ(grid->GetFocusCell().col, 2);
    // The release ends the scrolling, so that it does not run on after the test.
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {},
                        InWindow(QPoint(45, grid->viewport()->height() - 1)));
}

TEST_F(ClickGridTest, DividersResizeOnlyWhenAllowed) {
    QTest::mouseMove(window.windowHandle(), InWindow(QPoint(59, 10)));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, InWindow(QPoint(59, 10)));
    QTest::mouseMove(window.windowHandle(), InWindow(QPoint(80, 10)));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, InWindow(QPoint(80, 10)));
    // The press takes the last pixel of column 1. Its new width runs from its left edge at 30 to
    // the pointer at 80, which gives 50.
    EXPECT_EQ(grid->GetColumnWidth(1), 50);

    grid->SetColumnResizeAllowed(false);
    // The same drag on the edge of column 0, with resizing turned off, must leave its width at 30.
    QTest::mouseMove(window.windowHandle(), InWindow(QPoint(29, 10)));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, InWindow(QPoint(29, 10)));
    QTest::mouseMove(window.windowHandle(), InWindow(QPoint(60, 10)));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, InWindow(QPoint(60, 10)));
    EXPECT_EQ(grid->GetColumnWidth(0), 30);
}

TEST_F(EditGridTest, ADoubleClickCallsTheListenerOnceAndStartsAnEdit) {
    DoubleClick(3, 3);
    EXPECT_EQ(listener.calls, Calls{Clicked(3, 3)});
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CellId(3, 3));
}

TEST_F(EditGridTest, AFastRightDoubleClickIsHeardOnce) {
    QTest::mouseDClick(window.windowHandle(), Qt::RightButton, {}, InWindow(CellCentre(4, 2)));
    EXPECT_EQ(listener.calls, Calls{RClicked(4, 2)});
}

TEST_F(EditGridTest, TypingEditsTheFocusCellAndEnterReportsTheChange) {
    FocusOn(2, 1);
    Type(QStringLiteral("7"));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), QStringLiteral("7"));
    // While the edit is open the typed text lives in the editor alone; the cell keeps "5" until
    // Enter stores it, marks the cell as modified and calls the listener.
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("5"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("7"));
    EXPECT_TRUE(grid->GetItemState(2, 1) & CellState::Modified);
    EXPECT_EQ(listener.calls, Calls{Edited(2, 1, QStringLiteral("7"))});
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(EditGridTest, AnUnchangedTextCallsNothing) {
    FocusOn(2, 1);
    // Typing "5" replaces the old text with the same one, so an edit did take place. What counts
    // is whether the text differs at the end, not whether a key was pressed.
    Type(QStringLiteral("5"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(grid->GetItemState(2, 1) & CellState::Modified);
}

TEST_F(EditGridTest, BackspaceOpensTheEditWithoutTheLastCharacter) {
    grid->SetItemText(2, 1, QStringLiteral("12"));
    FocusOn(2, 1);
    // Backspace acts on the old text, where a typed character would replace it: "12" opens as "1"
    // with the cursor behind it, and "3" makes it "13".
    Key(Qt::Key_Backspace);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), QStringLiteral("1"));
    EXPECT_EQ(Editor()->cursorPosition(), 1);
    Type(QStringLiteral("3"));
    Key(Qt::Key_Return);
    EXPECT_EQ(listener.calls, Calls{Edited(2, 1, QStringLiteral("13"))});
}

TEST_F(EditGridTest, EnterAndSpaceKeepTheTextAndEscapeRestoresIt) {
    FocusOn(2, 1);
    Key(Qt::Key_Return);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), QStringLiteral("5"));
    // Enter opens the edit with the cursor behind the text, so typing appends: the editor holds
    // "599" when Escape drops it. Space opens it with the text selected instead, so typing would
    // replace it.
    EXPECT_EQ(Editor()->cursorPosition(), 1);
    Type(QStringLiteral("99"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("5"));

    Key(Qt::Key_Space);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->selectedText(), QStringLiteral("5"));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(EditGridTest, TabChainsEditsSkipsReadOnlyCellsAndWraps) {
    FocusOn(2, 1);
    Type(QStringLiteral("8"));
    // Tab from an open edit stores it and opens the next cell's edit if that cell may be edited.
    // The focus stops on a read-only cell too, but without an edit.
    Key(Qt::Key_Tab);
    EXPECT_EQ(listener.calls, Calls{Edited(2, 1, QStringLiteral("8"))});
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 2));
    EXPECT_EQ(Editor(), nullptr) << "(2, 2) is read-only";

    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 3));
    EXPECT_EQ(Editor(), nullptr) << "Tab on the grid itself only moves the focus";
    Type(QStringLiteral("c"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->GetFocusCell(), CellId(3, 1)) << "Tab from the last column wraps";
    ASSERT_NE(Editor(), nullptr);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 3));
    // The edit opened in (3, 1) was left by Shift+Tab with its text unchanged, so it adds no call.
    EXPECT_EQ(listener.calls,
              (Calls{Edited(2, 1, QStringLiteral("8")), Edited(2, 3, QStringLiteral("c"))}));
}

TEST_F(EditGridTest, APressElsewhereDuringAnEditIsHeardBeforeTheEdit) {
    FocusOn(2, 3);
    Type(QStringLiteral("x"));
    ASSERT_NE(Editor(), nullptr);
    Click(5, 0);
    // The order matters to a listener: it hears of the press while the open edit's text has not
    // been reported yet. The focus then goes to (5, 1), the first normal cell of the pressed row.
    EXPECT_EQ(listener.calls, (Calls{Clicked(5, 0), Edited(2, 3, QStringLiteral("x"))}));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CellId(5, 1));
}

TEST_F(EditGridTest, ARightPressLeavesAnOpenEditAlone) {
    FocusOn(2, 3);
    Type(QStringLiteral("x"));
    Click(4, 1, Qt::RightButton);
    ASSERT_NE(Editor(), nullptr);
    // The list has no "edited" entry, so the right press has neither stored nor ended the edit.
    EXPECT_EQ(listener.calls, Calls{RClicked(4, 1)});
}

TEST_F(EditGridTest, ScrollingOrLosingTheFocusEndsAnEdit) {
    FocusOn(2, 3);
    Type(QStringLiteral("a"));
    grid->OnVScroll(GridControl::ScrollStep::LineForward);
    EXPECT_EQ(Editor(), nullptr);
    FocusOn(3, 3);
    Type(QStringLiteral("b"));
    FocusElsewhere();
    EXPECT_EQ(Editor(), nullptr);
    // Both ways of ending an edit keep the typed text and report it; Escape is the key that gives
    // it up.
    EXPECT_EQ(listener.calls,
              (Calls{Edited(2, 3, QStringLiteral("a")), Edited(3, 3, QStringLiteral("b"))}));
}

TEST_F(EditGridTest, AMouseEditKeepsTheArrowsAndCtrlArrowEndsIt) {
    grid->SetItemText(3, 3, QStringLiteral("abc"));
    Click(3, 3);
    // The first click makes (3, 3) the focus cell and the second one, on the cell that has the
    // focus already, opens the edit.
    Click(3, 3);
    ASSERT_NE(Editor(), nullptr);
    Key(Qt::Key_Left);
    ASSERT_NE(Editor(), nullptr);
    // The cursor starts behind "abc" at 3, so Left takes it to 2 inside the edit instead of moving
    // to another cell.
    EXPECT_EQ(Editor()->cursorPosition(), 2);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->GetFocusCell(), CellId(4, 3));
    ASSERT_NE(Editor(), nullptr) << "editing goes on in the next cell";
    // The edit in (4, 3) was opened by a key, so a plain arrow ends it and moves on. In the
    // mouse-started edit the same kind of key moved the cursor.
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetFocusCell(), CellId(5, 3)) << "a key-started edit exits on arrows";
}

TEST_F(EditGridTest, TheEditWidensAsTextIsTyped) {
    FocusOn(1, 3);
    Type(QStringLiteral("w"));
    ASSERT_NE(Editor(), nullptr);
    const int start = Editor()->width();
    Type(QStringLiteral("wwwwwwwwwwww"));
    EXPECT_GT(Editor()->width(), start);
    Type(QString(60, QLatin1Char('w')));
    // Far more text than fits must not push the edit out of view. right() is the last pixel inside
    // the rectangle, hence the width less one.
    EXPECT_LE(Editor()->geometry().right(), grid->viewport()->width() - 1);
}

TEST_F(EditGridTest, ArrowsAndPagesMoveTheFocusInsideTheNormalCells) {
    FocusOn(2, 1);
    Key(Qt::Key_Left);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    // From (2, 1), Left and the second Up have nowhere to go, because column 0 and row 0 are
    // headings; the focus stops at (1, 1).
    EXPECT_EQ(grid->GetFocusCell(), CellId(1, 1));
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 2));
    Key(Qt::Key_End);
    EXPECT_EQ(grid->GetFocusCell(), CellId(7, 2));
    Key(Qt::Key_Home);
    EXPECT_EQ(grid->GetFocusCell(), CellId(1, 2));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->GetFocusCell(), CellId(7, 2)) << "nothing to scroll: the last row";
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(EditGridTest, TheFocusFollowsTheKeysIntoView) {
    grid->SetRowCount(40);
    // The 32 added rows get the height of the first ones, and the scroll range is updated
    // afterwards, since it depends on these heights.
    for (int row = 8; row < 40; ++row) {
        grid->SetRowHeight(row, 30);
    }
    grid->UpdateScrollBars();
    FocusOn(1, 1);
    for (int i = 0; i < 20; ++i) {
        Key(Qt::Key_Down);
    }
    EXPECT_EQ(grid->GetFocusCell(), CellId(21, 1));
    EXPECT_TRUE(grid->IsCellVisible(21, 1));
    EXPECT_GT(grid->GetFirstScrolledCell().row, 1);
    Key(Qt::Key_End);
    EXPECT_EQ(grid->GetFocusCell(), CellId(39, 1));
    EXPECT_TRUE(grid->IsCellVisible(39, 1));
    Key(Qt::Key_PageUp);
    // How far a page goes depends on the height of the viewport, so the test asks just for a move
    // up and for a focus cell that is visible.
    EXPECT_LT(grid->GetFocusCell().row, 39);
    EXPECT_TRUE(grid->IsCellVisible(grid->GetFocusCell().row, 1));
}

TEST_F(EditGridTest, DeleteEmptiesAnEditableCellWithoutTheListener) {
    FocusOn(2, 1);
    Key(Qt::Key_Delete);
    // Delete empties the cell directly and marks it as modified, but makes no call, unlike text
    // typed or pasted. In a grid that cannot be edited the same key is heard as a right press.
    EXPECT_EQ(grid->GetItemText(2, 1), QString());
    EXPECT_TRUE(grid->GetItemState(2, 1) & CellState::Modified);
    grid->SetItemText(2, 2, QStringLiteral("name"));
    FocusOn(2, 2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(2, 2), QStringLiteral("name"));
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(EditGridTest, APasteGoesThroughTheEditRulesCellByCell) {
    // Tabs separate columns, and both kinds of line end separate rows. Starting at (3, 1), "name"
    // falls on the read-only (3, 2) and is dropped, but still takes up its column, so "first"
    // lands in (3, 3).
    QGuiApplication::clipboard()->setText(QStringLiteral("4\tname\tfirst\r\n6\t\tsecond\n"));
    FocusOn(3, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(listener.calls,
              (Calls{Edited(3, 1, QStringLiteral("4")), Edited(3, 3, QStringLiteral("first")),
                     Edited(4, 1, QStringLiteral("6")), Edited(4, 3, QStringLiteral("second"))}));
    EXPECT_EQ(grid->GetItemText(3, 2), QString()) << "read-only cells are skipped";
    EXPECT_TRUE(grid->GetItemState(4, 3) & CellState::Modified);

    listener.calls.clear();
    FocusOn(3, 2);
    // The clipboard still holds the same text, so the missing calls come from the start cell here
    // and from the grid's setting below.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(listener.calls.empty()) << "a paste cannot start at a read-only cell";
    grid->SetEditable(false);
    FocusOn(5, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(grid->GetItemText(5, 1), QString());
}

// A listener that changes the grid while it hears an edit, as the song editor does.
class RowAppendingListener : public RecordingListener {
public:
    GridControl* grid = nullptr;
    void OnCellEdited(int row, int col, QString text) override {
        // The call is recorded before the grid is changed. The test below relies on this for the
        // order of its list.
        RecordingListener::OnCellEdited(row, col, text);
        // A row is added just when the last one was edited; the inserted row's index then becomes
        // the focus row, all while the grid is still ending its edit.
        if (row == grid->GetRowCount() - 1) {
            const int added = grid->InsertRow(QString::number(row + 1));
            grid->SetFocusCell(added, 1);
        }
    }
};

TEST_F(EditGridTest, AListenerMayReshapeTheGridWhileAnEditEnds) {
    RowAppendingListener appending;
    appending.grid = grid;
    grid->SetListener(&appending);
    FocusOn(7, 1);
    Type(QStringLiteral("3"));
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetRowCount(), 9);
    EXPECT_EQ(grid->GetFocusCell(), CellId(8, 1));
    Type(QStringLiteral("4"));
    // The press is heard first, then the edit of row 8 ends and the listener adds row 9 and moves
    // the focus there. The focus must still end at (2, 3), so the grid has to set it after the
    // listener has run.
    Click(2, 3);
    EXPECT_EQ(grid->GetRowCount(), 10);
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 3));
    EXPECT_EQ(appending.calls, (Calls{Edited(7, 1, QStringLiteral("3")), Clicked(2, 3),
                                      Edited(8, 1, QStringLiteral("4"))}));
    // The listener is a local object that ends with this function, so the grid lets go of it
    // first.
    grid->SetListener(nullptr);
}

TEST_F(EditGridTest, AListenerDestroyedFirstIsNotCalledWhenTheEditEnds) {
    auto owner = std::make_unique<RecordingListener>();
    grid->SetListener(owner.get());
    FocusOn(2, 1);
    Type(QStringLiteral("7"));
    // The listener is destroyed while the edit is open. Enter must still store the text, but may
    // not call through the old pointer.
    owner.reset();
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("7"));
}

// Closing a window moves the focus away from its grid while the grid is being destroyed.
TEST_F(EditGridTest, AGridDestroyedWhileFocusedIgnoresTheFocusMove) {
    FocusOn(2, 1);
    ASSERT_TRUE(grid->hasFocus());
    delete grid;
    // The pointer is cleared so that nothing later uses the deleted grid. Moving the focus and
    // processing events then delivers whatever focus change was still pending.
    grid = nullptr;
    otherWidget->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(otherWidget->hasFocus());
}

TEST_F(EditGridTest, ANullListenerIsNotCalled) {
    grid->SetListener(nullptr);
    FocusOn(2, 1);
    // The three actions cover the calls for an edit, a right press and a left press. Without a
    // listener the text is still stored and the focus still moves.
    Type(QStringLiteral("9"));
    Key(Qt::Key_Return);
    Click(4, 3, Qt::RightButton);
    Click(4, 3);
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("9"));
    EXPECT_EQ(grid->GetFocusCell(), CellId(4, 3));
}

} // namespace
