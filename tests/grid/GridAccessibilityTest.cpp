// What a screen reader reads of a grid: a table whose cells tell their place, their headings
// and their content, and which one has the focus.

#include "GridTestSupport.h"

#include <QAccessible>
#include <vector>

namespace {

using GridAccessibilityTest = GridTest;

// A null cell gives "(none)" instead of an empty string, so a heading that is not found fails the
// comparison in a readable way and can't be mistaken for a cell whose name is empty, as (1, 3) is
// below.
QString Name(QAccessibleInterface* cell) {
    return cell != nullptr ? cell->text(QAccessible::Name) : QStringLiteral("(none)");
}

TEST_F(GridAccessibilityTest, CellsTellTheirPlaceHeadingsAndContent) {
    ImageList pictures(PictureStrip(), QSize(20, 20));
    // The names cover pictures 0 to 2. Picture 0 has an empty one, so (1, 3) reads as empty, while
    // picture 9 in (1, 0) lies past the list and leaves that heading to its text.
    pictures.SetImageNames({QString(), QStringLiteral("弱"), QStringLiteral("強")});
    grid->SetImageList(&pictures);
    MakeGrid(3, 4);
    grid->SetItemText(0, 1, QStringLiteral("1"));
    grid->SetItemText(1, 0, QStringLiteral("Bass_Drum_1"));
    grid->SetItemImage(1, 0, 9); // an instrument picture without a name
    grid->SetItemImage(1, 1, 2);
    grid->SetItemImage(1, 2, 1);
    grid->SetItemImage(1, 3, 0);
    grid->SetItemText(2, 1, QStringLiteral("12"));

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(cells->columnCount(), 4);
    EXPECT_EQ(table->childCount(), 12);
    EXPECT_EQ(cells->columnDescription(1), QStringLiteral("1"));
    EXPECT_EQ(cells->rowDescription(1), QStringLiteral("Bass_Drum_1"));

    // The names are UTF-8 bytes, decoded with fromUtf8 in the loop. Row 0 and column 0 must have
    // heading roles; a body cell reads as its picture's name or its text.
    const struct {
        int row;
        int col;
        const char* name;
        QAccessible::Role role;
    } cases[] = {
        {0, 1, "1", QAccessible::ColumnHeader}, {1, 0, "Bass_Drum_1", QAccessible::RowHeader},
        {1, 1, "強", QAccessible::Cell},        {1, 2, "弱", QAccessible::Cell},
        {1, 3, "", QAccessible::Cell},          {2, 1, "12", QAccessible::Cell},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.col);
        QAccessibleInterface* cell = cells->cellAt(c.row, c.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Name(cell), QString::fromUtf8(c.name));
        EXPECT_EQ(cell->role(), c.role);
        EXPECT_EQ(cell->parent(), table);
        // Going from cell to index and back must end at the same interface pointer, so the grid
        // has to hand out one object per cell and not a new one for each query.
        EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        EXPECT_EQ(place->rowIndex(), c.row);
        EXPECT_EQ(place->columnIndex(), c.col);
        QRect rect;
        ASSERT_TRUE(grid->GetCellRect(c.row, c.col, &rect));
        // Accessible rectangles are in screen coordinates and GetCellRect answers in viewport
        // coordinates, hence mapToGlobal. The childAt check then takes the screen point back to
        // the same cell.
        EXPECT_EQ(cell->rect().center(), grid->viewport()->mapToGlobal(rect.center()));
        EXPECT_EQ(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    }
    QAccessibleTableCellInterface* hit = cells->cellAt(1, 1)->tableCellInterface();
    ASSERT_EQ(hit->rowHeaderCells().size(), 1);
    EXPECT_EQ(Name(hit->rowHeaderCells().front()), QStringLiteral("Bass_Drum_1"));
    ASSERT_EQ(hit->columnHeaderCells().size(), 1);
    EXPECT_EQ(Name(hit->columnHeaderCells().front()), QStringLiteral("1"));
    // Row 3 is one past the last of three rows and column -1 lies before the first; both must give
    // null, not a cell that reads outside the grid.
    EXPECT_EQ(cells->cellAt(3, 0), nullptr);
    EXPECT_EQ(cells->cellAt(0, -1), nullptr);
}

TEST_F(GridAccessibilityTest, TheFocusAndTheSelectionAreTheGridsAndFollowItsChanges) {
    MakeGrid(4, 4);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    Click(2, 3);
    ASSERT_EQ(grid->GetFocusCell(), CellId(2, 3));
    QAccessibleInterface* focus = table->focusChild();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(focus->tableCellInterface()->columnIndex(), 3);
    EXPECT_TRUE(focus->state().focused);
    EXPECT_FALSE(table->tableInterface()->cellAt(2, 2)->state().focused);

    // The range covers rows 1 to 2 of column 1, which makes two cells.
    grid->SelectRange(1, 1, 2, 1);
    EXPECT_EQ(table->tableInterface()->selectedCellCount(), 2);
    EXPECT_TRUE(table->tableInterface()->cellAt(2, 1)->tableCellInterface()->isSelected());

    // A grid that shrinks leaves no cell that reads beyond its end.
    QAccessibleInterface* last = table->tableInterface()->cellAt(3, 3);
    // The interface for (3, 3) was fetched before the grid shrinks and is asked again afterwards,
    // so it must outlive its cell and report itself invalid. Two rows of four columns leave 8
    // children.
    grid->SetRowCount(2);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(table->childCount(), 8);
    grid->SetItemText(1, 1, QStringLiteral("x"));
    EXPECT_EQ(Name(table->tableInterface()->cellAt(1, 1)), QStringLiteral("x"));
}

// A screen reader keeps the cells it was handed while columns come and go: each stays the
// cell of its place (invalid while the place is outside the grid), and no other place takes it.
TEST_F(GridAccessibilityTest, ACellKeepsItsPlaceWhileTheColumnCountChanges) {
    MakeGrid(3, 4);
    QAccessibleTableInterface* cells =
        QAccessible::queryAccessibleInterface(grid)->tableInterface();
    // With at least 3 columns in the loop, (1, 0) and (1, 2) stay inside the grid throughout; (2,
    // 3) falls outside at 3 columns and comes back at 4.
    const CellId held[] = {{1, 0}, {1, 2}, {2, 3}};
    // Ids are kept instead of pointers because looking up an id gives null once its interface is
    // gone, which the loop can check without touching a dead object.
    std::vector<QAccessible::Id> ids;
    for (const CellId place : held) {
        ids.push_back(QAccessible::uniqueId(cells->cellAt(place.row, place.col)));
    }
    // The counts grow, shrink, restore and grow again. If cells were kept by running index, (1, 2)
    // would be 1 * 4 + 2 = 6 in four columns, and 6 would mean (1, 1) in five.
    for (const int columns : {5, 3, 4, 6}) {
        SCOPED_TRACE(testing::Message() << columns << " columns");
        grid->SetColumnCount(columns);
        // The reader walks the grid as it is now.
        for (int row = 0; row < grid->GetRowCount(); ++row) {
            for (int col = 0; col < columns; ++col) {
                QAccessibleTableCellInterface* cell = cells->cellAt(row, col)->tableCellInterface();
                EXPECT_EQ(CellId(cell->rowIndex(), cell->columnIndex()), CellId(row, col));
            }
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            QAccessibleInterface* cell = QAccessible::accessibleInterface(ids[i]);
            ASSERT_NE(cell, nullptr) << held[i].row << ", " << held[i].col;
            const QAccessibleTableCellInterface* place = cell->tableCellInterface();
            // The place is compared even while the cell is invalid: at 3 columns the held cell
            // still answers (2, 3).
            EXPECT_EQ(CellId(place->rowIndex(), place->columnIndex()), held[i]);
            EXPECT_EQ(cell->isValid(), held[i].col < columns);
            if (held[i].col < columns) {
                EXPECT_EQ(cells->cellAt(held[i].row, held[i].col), cell);
            }
        }
    }
}

} // namespace
