// The grid's data model: counts and their invariants, cells, formats, fonts, rows inserted.

#include "GridTestSupport.h"

#include <QSignalSpy>

namespace {

using Notification = std::tuple<GridControl::Notice, int, int>;

// Flattens the recorded GridNotify signals into (notice, row, column) tuples, so that one
// comparison checks the number of notices, their order and their cells together.
std::vector<Notification> Notifications(const QSignalSpy& spy) {
    std::vector<Notification> result;
    for (const QList<QVariant>& args : spy) {
        result.emplace_back(args[0].value<GridControl::Notice>(), args[1].toInt(), args[2].toInt());
    }
    return result;
}

// Row and column counts, fixed counts and focus depend on each other. Lowering a count can pull
// the fixed count down and drop the focus, and raising a fixed count can push the total up.
TEST_F(GridTest, CountChangesKeepTheFixedCountsAndTheFocusConsistent) {
    MakeGrid(6, 4);
    // Asking for the count the grid already has succeeds and changes nothing.
    EXPECT_TRUE(grid->SetRowCount(6));
    EXPECT_EQ(grid->GetRowCount(), 6);

    grid->SetFocusCell(5, 2);
    // The spy is created after SetFocusCell, so it hears only what the shrinking causes.
    QSignalSpy spy(grid, &GridControl::GridNotify);
    // Focus row 5 no longer exists among rows 0 to 2. The old cell is announced as left, and no
    // FocusArrived follows because no other cell takes the focus.
    ASSERT_TRUE(grid->SetRowCount(3));
    EXPECT_EQ(Notifications(spy),
              (std::vector<Notification>{{GridControl::Notice::FocusLeaving, 5, 2}}));
    EXPECT_EQ(grid->GetFocusCell(), CellId());
    EXPECT_EQ(grid->GetItemState(5, 2), CellStates());

    // All 3 rows are now fixed, so cutting the rows to 2 must take the fixed count down to 2 as
    // well.
    grid->SetFixedRowCount(3);
    ASSERT_TRUE(grid->SetRowCount(2));
    EXPECT_EQ(grid->GetFixedRowCount(), 2);

    // Here the fixed count wins: 6 fixed columns in a grid of 4 raise the column count to 6. A
    // negative count, by contrast, is refused and the 2 rows stay.
    ASSERT_TRUE(grid->SetFixedColumnCount(6));
    EXPECT_EQ(grid->GetColumnCount(), 6);
    EXPECT_FALSE(grid->SetRowCount(-1));
    EXPECT_EQ(grid->GetRowCount(), 2);
}

TEST_F(GridTest, RaisingTheFixedCountDropsAFocusThatWouldBecomeFixed) {
    // Without fixed rows or columns even row 0 can hold the focus, which the next step then turns
    // into a fixed row.
    MakeGrid(6, 4, 0, 0);
    grid->SetFocusCell(0, 2);
    grid->SetFixedRowCount(1);
    EXPECT_EQ(grid->GetFocusCell(), CellId());

    grid->SetFocusCell(3, 2);
    // Rows 0 and 1 become fixed. The focus in row 3 lies outside them, so both the focus cell and
    // its Focused state must survive.
    grid->SetFixedRowCount(2);
    EXPECT_EQ(grid->GetFocusCell(), CellId(3, 2));
    EXPECT_TRUE(grid->GetItemState(3, 2) & CellState::Focused);
}

TEST_F(GridTest, NewCellsTakeTheFormatOfTheCellAbove) {
    MakeGrid(2, 3);
    GridItem item;
    item.row = 1;
    item.col = 2;
    item.mask = ItemField::Format;
    item.format = TextFormats::fromInt(0x26);
    ASSERT_TRUE(grid->SetItem(item));
    grid->SetItemImage(1, 2, 4);

    // Adds rows 2 and 3 below the formatted row 1. The 0x26 reaches both new cells of column 2,
    // while column 1 stays at 0, so inheritance works column by column.
    grid->SetRowCount(4);
    EXPECT_EQ(grid->GetItemFormat(2, 2).toInt(), 0x26u);
    EXPECT_EQ(grid->GetItemFormat(3, 2).toInt(), 0x26u);
    EXPECT_EQ(grid->GetItemFormat(2, 1).toInt(), 0u);
    EXPECT_EQ(grid->GetItemImage(2, 2), -1) << "only the format is inherited";

    // The new column's cell in row 0 has no cell above it to copy from.
    grid->SetColumnCount(4);
    EXPECT_EQ(grid->GetItemFormat(0, 3).toInt(), 0u) << "a header-row cell starts with format 0";
    EXPECT_EQ(grid->InsertRow(QStringLiteral("x"), 2), 2);
    EXPECT_EQ(grid->GetItemFormat(2, 2).toInt(), 0x26u);
}

TEST_F(GridTest, BadIndicesChangeNothingAndGiveTheEmptyValues) {
    MakeGrid(3, 3);
    grid->SetItemText(1, 1, QStringLiteral("kept"));
    // One row past the end, one column just past the last valid index 2, and one negative row.
    for (const auto& [row, col] : std::vector<std::pair<int, int>>{{5, 1}, {1, 3}, {-1, 0}}) {
        SCOPED_TRACE(testing::Message() << row << ", " << col);
        EXPECT_FALSE(grid->SetItemText(row, col, QStringLiteral("x")));
        EXPECT_FALSE(grid->SetItemImage(row, col, 1));
        EXPECT_FALSE(grid->SetItemState(row, col, CellState::ReadOnly));
        EXPECT_FALSE(grid->SetItemBkColor(row, col, Qt::red));
        EXPECT_FALSE(grid->SetItemFont(row, col, QFont()));
        GridItem item;
        item.row = row;
        item.col = col;
        item.mask = ItemField::Text;
        EXPECT_FALSE(grid->SetItem(item));
        EXPECT_FALSE(grid->GetItem(item));
        EXPECT_EQ(grid->GetItemText(row, col), QString());
        EXPECT_EQ(grid->GetItemImage(row, col), -1);
        EXPECT_EQ(grid->GetItemState(row, col), CellStates());
        EXPECT_EQ(grid->GetItemFormat(row, col).toInt(), 0u);
        // The font has no empty value, so a bad index gives the grid's own font.
        EXPECT_EQ(grid->GetItemFont(row, col), grid->GetFont());
    }
    EXPECT_EQ(grid->GetRowHeight(3), -1);
    EXPECT_EQ(grid->GetColumnWidth(-1), -1);
    EXPECT_FALSE(grid->SetRowHeight(3, 10));
    // Column 1 exists, so it is the negative width that is refused; the 30 pixels from MakeGrid
    // remain.
    EXPECT_FALSE(grid->SetColumnWidth(1, -1));
    EXPECT_EQ(grid->GetColumnWidth(1), 30);
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("kept"));
}

TEST_F(GridTest, SetItemCopiesOnlyTheMaskedFields) {
    MakeGrid(3, 3);
    grid->SetItemImage(1, 1, 3);
    grid->SetItemBkColor(1, 1, QColor(1, 2, 3));
    grid->SetItemState(1, 1, CellState::ReadOnly);
    QFont font = grid->GetFont();
    font.setItalic(true);
    grid->SetItemFont(1, 1, font);

    GridItem item;
    item.row = 1;
    item.col = 1;
    item.mask = ItemField::Text | ItemField::Format;
    item.text = QStringLiteral("小節");
    item.format = TextFormats::fromInt(0x25);
    // Image and state are filled in but not named in the mask. The cell must therefore keep image
    // 3 and ReadOnly instead of taking 7 and the empty state.
    item.image = 7;
    item.state = {};
    ASSERT_TRUE(grid->SetItem(item));

    GridItem read;
    read.row = 1;
    read.col = 1;
    read.mask = ItemFields::fromInt(0xFF);
    ASSERT_TRUE(grid->GetItem(read));
    EXPECT_EQ(read.text, QStringLiteral("小節"));
    EXPECT_EQ(read.format.toInt(), 0x25u);
    EXPECT_EQ(read.image, 3);
    EXPECT_EQ(read.state, CellState::ReadOnly);
    EXPECT_EQ(read.bkColor, QColor(1, 2, 3));
    // Nothing gave the cell a text colour, so the read returns an invalid QColor.
    EXPECT_FALSE(read.fgColor.isValid());
    EXPECT_TRUE(read.font.italic());
}

TEST_F(GridTest, ReadOnlyAddedToTheFocusCellKeepsItFocused) {
    MakeGrid(4, 4);
    grid->SetFocusCell(2, 2);
    // The current state is ORed in so that the value written still contains Focused.
    grid->SetItemState(2, 2, grid->GetItemState(2, 2) | CellState::ReadOnly);
    EXPECT_EQ(grid->GetItemState(2, 2), CellState::Focused | CellState::ReadOnly);
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 2));
}

TEST_F(GridTest, InsertRowPlacesAHeadedRowSizedToItsHeading) {
    MakeGrid(4, 3);
    grid->SetItemText(3, 1, QStringLiteral("last"));
    grid->SetFocusCell(2, 1);

    // Position 9 lies beyond the 4 rows. The refused insertion leaves the focus alone, whereas the
    // successful one below drops it.
    EXPECT_EQ(grid->InsertRow(QStringLiteral("x"), 9), -1);
    EXPECT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetFocusCell(), CellId(2, 1));

    // Position -1 appends, so the new index equals the old row count, 4.
    ASSERT_EQ(grid->InsertRow(QStringLiteral("4"), -1), 4);
    EXPECT_EQ(grid->GetRowCount(), 5);
    EXPECT_EQ(grid->GetItemText(4, 0), QStringLiteral("4"));
    // The height follows the heading in column 0, which is measured in the semi-bold weight of the
    // grid font, with a margin above and below.
    QFont semiBold = grid->GetFont();
    semiBold.setWeight(QFont::DemiBold);
    EXPECT_EQ(grid->GetRowHeight(4), QFontMetrics(semiBold).height() + 2 * Margin());
    EXPECT_EQ(grid->GetFocusCell(), CellId());
    EXPECT_EQ(grid->GetItemState(2, 1), CellStates());

    // Rows from 1 on move down by one with their texts and heights: "last" goes from row 3 to row
    // 4, and the old row 1 brings its 30 pixels to row 2.
    ASSERT_EQ(grid->InsertRow(QStringLiteral("mid"), 1), 1);
    EXPECT_EQ(grid->GetItemText(1, 0), QStringLiteral("mid"));
    EXPECT_EQ(grid->GetItemText(4, 1), QStringLiteral("last"));
    EXPECT_EQ(grid->GetRowHeight(2), 30);
}

// MakeGrid is not called, so the grid starts with no rows or columns. The heading needs a column 0
// to go into, so the insertion creates it.
TEST_F(GridTest, InsertRowIntoAGridWithoutColumnsMakesOne) {
    EXPECT_EQ(grid->InsertRow(QStringLiteral("1")), 0);
    EXPECT_EQ(grid->GetColumnCount(), 1);
    EXPECT_EQ(grid->GetItemText(0, 0), QStringLiteral("1"));
}

TEST_F(GridTest, DeleteAllItemsEmptiesTheGrid) {
    MakeGrid(4, 3);
    grid->SetFocusCell(2, 2);
    ASSERT_TRUE(grid->DeleteAllItems());
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_EQ(grid->GetColumnCount(), 0);
    EXPECT_EQ(grid->GetFixedRowCount(), 0);
    EXPECT_EQ(grid->GetFixedColumnCount(), 0);
    EXPECT_EQ(grid->GetFocusCell(), CellId());
    EXPECT_EQ(grid->GetTotalHeight(), 0);
    // The emptied grid must be able to grow again, with cells that hold no old text.
    grid->SetRowCount(2);
    grid->SetColumnCount(2);
    EXPECT_EQ(grid->GetItemText(1, 1), QString());
}

// Marking a cell also marks the grid. Clearing one cell leaves the other marks alone, while
// clearing without a cell removes the grid's flag and the marks still left.
TEST_F(GridTest, ModifiedMarksFollowTheGridFlag) {
    MakeGrid(4, 4);
    grid->SetModified(true, 1, 1);
    grid->SetModified(true, 2, 2);
    EXPECT_TRUE(grid->GetModified());
    EXPECT_TRUE(grid->GetItemState(1, 1) & CellState::Modified);

    grid->SetModified(false, 1, 1);
    EXPECT_FALSE(grid->GetItemState(1, 1) & CellState::Modified);
    EXPECT_TRUE(grid->GetItemState(2, 2) & CellState::Modified);

    grid->SetModified(false);
    EXPECT_FALSE(grid->GetModified());
    EXPECT_FALSE(grid->GetItemState(2, 2) & CellState::Modified);
}

TEST_F(GridTest, TheFontSetsMarginAndDefaultSizesForNewRowsAndColumns) {
    MakeGrid(2, 2);
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(17);
    grid->SetFont(font);
    const QFontMetrics metrics(font);
    // The margin is the width of a space in the new font, the same rule as the fixture's Margin().
    const int margin = metrics.horizontalAdvance(QLatin1Char(' '));
    ASSERT_GT(margin, 0);

    EXPECT_EQ(grid->GetRowHeight(1), 30) << "existing sizes stay";
    grid->SetRowCount(3);
    grid->SetColumnCount(3);
    // Leading can be negative in some fonts, so it counts only when it adds height.
    EXPECT_EQ(grid->GetRowHeight(2),
              metrics.height() + std::max(0, metrics.leading()) + 2 * margin);
    // Twelve average characters plus a margin on each side: with a margin of 8 and an average
    // width of 8, 2 * (8 + 48) = 112 pixels.
    EXPECT_EQ(grid->GetColumnWidth(2), 2 * (margin + 6 * metrics.averageCharWidth()));
    EXPECT_EQ(grid->GetItemFont(1, 1), font) << "every cell takes the grid font";
    EXPECT_EQ(grid->GetItemFont(2, 2), font);
    EXPECT_EQ(grid->MeasureText(QStringLiteral("ab"), false),
              QSize(metrics.horizontalAdvance(QStringLiteral("ab")) + 2 * margin,
                    metrics.height() + 2 * margin));
}

TEST_F(GridTest, FocusChangesNotifyAroundTheMove) {
    MakeGrid(5, 4);
    grid->SetFocusCell(2, 1);
    QSignalSpy spy(grid, &GridControl::GridNotify);

    // Focusing the cell that already has the focus returns that cell and sends no notice.
    EXPECT_EQ(grid->SetFocusCell(2, 1), CellId(2, 1));
    EXPECT_TRUE(spy.isEmpty());

    // The return value is the previous focus cell. FocusLeaving names the old cell and comes
    // before FocusArrived, which names the new one.
    EXPECT_EQ(grid->SetFocusCell(3, 1), CellId(2, 1));
    EXPECT_EQ(Notifications(spy),
              (std::vector<Notification>{{GridControl::Notice::FocusLeaving, 2, 1},
                                         {GridControl::Notice::FocusArrived, 3, 1}}));
    EXPECT_EQ(grid->GetItemState(2, 1), CellStates());
    EXPECT_EQ(grid->GetItemState(3, 1), CellState::Focused);
}

TEST_F(GridTest, ClearSelectionClearsTheFocusAlsoWithSelectionOff) {
    MakeGrid(5, 4);
    grid->SetSelectionEnabled(false);
    grid->SetFocusCell(2, 2);
    grid->ClearSelection();
    EXPECT_EQ(grid->GetFocusCell(), CellId());
    EXPECT_EQ(grid->GetItemState(2, 2), CellStates());
}

TEST_F(GridTest, SelectRangeReplacesTheSelection) {
    MakeGrid(5, 4);
    grid->SelectRange(1, 1, 2, 2);
    EXPECT_TRUE(grid->GetItemState(2, 2) & CellState::Selected);
    // The second range does not contain (2, 2), so that cell must lose its selection.
    grid->SelectRange(3, 3, 4, 3);
    EXPECT_FALSE(grid->GetItemState(2, 2) & CellState::Selected);
    EXPECT_TRUE(grid->GetItemState(4, 3) & CellState::Selected);

    // Switching selection off also clears what was selected, and later SelectRange calls have no
    // effect.
    grid->SetSelectionEnabled(false);
    EXPECT_FALSE(grid->GetItemState(4, 3) & CellState::Selected);
    grid->SelectRange(1, 1, 1, 1);
    EXPECT_FALSE(grid->GetItemState(1, 1) & CellState::Selected);
}

TEST_F(GridTest, AutoSizeFitsTextsAndPictures) {
    const ImageList pictures(PictureStrip(), QSize(20, 20));
    grid->SetImageList(&pictures);
    MakeGrid(4, 3);
    for (int row = 1; row < 4; ++row) {
        grid->SetItemImage(row, 2, row);
    }
    ASSERT_TRUE(grid->AutoSizeColumn(2));
    // A picture 20 pixels wide counts as 21, plus four margins: with a margin of 5, 21 + 20 = 41.
    EXPECT_EQ(grid->GetColumnWidth(2), 21 + 4 * Margin());

    // The heading in fixed row 0 is measured in semi-bold and is wider than the "1" below it, so
    // it decides the width.
    grid->SetItemText(0, 1, QStringLiteral("パターンID"));
    grid->SetItemText(2, 1, QStringLiteral("1"));
    ASSERT_TRUE(grid->AutoSizeColumn(1));
    QFont semiBold = grid->GetFont();
    semiBold.setWeight(QFont::DemiBold);
    EXPECT_EQ(grid->GetColumnWidth(1),
              QFontMetrics(semiBold).horizontalAdvance(QStringLiteral("パターンID")) +
                  4 * Margin());
    EXPECT_FALSE(grid->AutoSizeColumn(3));
    EXPECT_FALSE(grid->AutoSizeRow(-1));

    grid->AutoSize();
    const int textHeight = QFontMetrics(grid->GetFont()).height() + 2 * Margin();
    // The taller content wins: text with two margins, or the picture's 21 pixels, to which no
    // vertical margin is added.
    EXPECT_EQ(grid->GetRowHeight(1), std::max(textHeight, 21));
    EXPECT_EQ(grid->GetColumnWidth(2), 21 + 4 * Margin());
}

} // namespace
