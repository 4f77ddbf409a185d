/*
 * Presents a GridControl to assistive technology through Qt's accessibility interfaces, as a table
 * with one child per cell. Once the factory is installed, Qt asks it for a grid's table interface;
 * the table then makes cell interfaces on demand and registers them with Qt, keeping only their
 * ids. A cell holds no content of its own: text, place on screen, role and state are worked out
 * from the grid at each call, and it reaches its header cells back through the table. Focus moves
 * are reported as events on the same registered cells. The factory has to be in place before a
 * grid is first queried, because Qt keeps the interface it first gets for an object.
 */
#include "grid/GridAccessible.h"

#include "grid/CellId.h"
#include "grid/GridControl.h"
#include "grid/ImageList.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QStringList>
#include <map>

namespace {

class GridTableAccessible;

// One cell, known by its place; it asks the grid afresh every time.
class GridCellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCellAccessible(GridControl* grid, int row, int col) : grid_(grid), row_(row), col_(col) {}

    bool isValid() const override {
        // Only upper bounds are tested: cells are made by cellAt(), which has already turned
        // negative places away. A cell whose row or column has since been removed turns invalid,
        // and so does one whose grid is gone, as the QPointer is then null.
        return grid_ && row_ < grid_->GetRowCount() && col_ < grid_->GetColumnCount();
    }
    // A cell has no QObject behind it, so Qt knows it by its registered id, and window() has to
    // supply the window.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return grid_ ? QAccessible::queryAccessibleInterface(grid_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid() || kind != QAccessible::Name) {
            return {};
        }
        // The name is the picture's name followed by the cell's text. Empty parts are removed
        // before joining, so a cell with text alone gets no leading blank and one with neither
        // gets an empty name.
        QStringList parts;
        if (const ImageList* pictures = grid_->GetImageList()) {
            parts << pictures->GetImageName(grid_->GetItemImage(row_, col_));
        }
        parts << grid_->GetItemText(row_, col_);
        parts.removeAll(QString());
        return parts.join(QLatin1Char(' '));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        QRect cell;
        if (!isValid() || !grid_->GetCellRect(row_, col_, &cell)) {
            return {};
        }
        // The grid gives the cell's rectangle in viewport coordinates, while Qt expects screen
        // coordinates; only the corner needs mapping, the size stays.
        return QRect(grid_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::Role role() const override {
        // Rows are tested first, so a corner cell lying in both the fixed rows and the fixed
        // columns counts as a column header.
        if (isValid() && row_ < grid_->GetFixedRowCount()) {
            return QAccessible::ColumnHeader;
        }
        if (isValid() && col_ < grid_->GetFixedColumnCount()) {
            return QAccessible::RowHeader;
        }
        return QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const CellStates cellState = grid_->GetItemState(row_, col_);
        state.focusable = role() == QAccessible::Cell;
        // The grid remembers its focus cell even without keyboard focus, so both are required
        // before the cell is reported as focused.
        state.focused = cellState.testFlag(CellState::Focused) && grid_->hasFocus();
        state.selectable = grid_->IsSelectionEnabled();
        state.selected = cellState.testFlag(CellState::Selected);
        state.readOnly = !grid_->IsCellEditable(row_, col_);
        state.invisible = !grid_->IsCellVisible(row_, col_);
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result travels as void*, so the cast to the exact base must happen here: with two
        // base classes, the table-cell part need not lie at the address of the object itself.
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        return isValid() && grid_->GetItemState(row_, col_).testFlag(CellState::Selected);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<GridControl> grid_;
    int row_;
    int col_;
};

// The grid as a table whose children are its cells, row by row.
class GridTableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTableAccessible(GridControl* grid)
        : QAccessibleWidget(grid, QAccessible::Table), grid_(grid) {}
    ~GridTableAccessible() override {
        // Registering handed the cells to Qt's cache, so they are deleted through their ids and
        // not with delete.
        for (const auto& [place, id] : cells_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        // Other kinds go to the base class, which keeps whatever interfaces an ordinary widget
        // offers.
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return rowCount() * columnCount(); }
    QAccessibleInterface* child(int index) const override {
        const int cols = columnCount();
        if (index < 0 || cols == 0 || index >= childCount()) {
            return nullptr;
        }
        // Row-major numbering, undone by indexOfChild(): with 16 columns, index 35 is row 2,
        // column 3, and 2 * 16 + 3 gives 35 again. A change in the column count therefore
        // renumbers the cells below the first row.
        return cellAt(index / cols, index % cols);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessibleTableCellInterface* cell =
            child != nullptr ? const_cast<QAccessibleInterface*>(child)->tableCellInterface()
                             : nullptr;
        // Comparing pointers works because Qt caches one interface per object, so a cell of this
        // grid gets this very table as its parent. Cells of another grid, and children that are no
        // table cells, give -1.
        if (cell == nullptr || child->parent() != this) {
            return -1;
        }
        return cell->rowIndex() * columnCount() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point comes in screen coordinates; one that hits no cell yields an address outside
        // the grid and so no child.
        const CellId cell = grid_->HitTestCell(grid_->viewport()->mapFromGlobal(QPoint(x, y)));
        return grid_->IsValid(cell) ? cellAt(cell.row, cell.col) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const CellId focus = grid_->GetFocusCell();
        return grid_->IsValid(focus) ? cellAt(focus.row, focus.col) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
            return nullptr;
        }
        const CellId place(row, column);
        // Returns the interface already handed out for this place, so that clients see a stable
        // identity. If Qt no longer knows the stored id, the code falls through, makes a new cell
        // and overwrites the entry.
        if (const auto known = cells_.find(place); known != cells_.end()) {
            if (QAccessibleInterface* cell = QAccessible::accessibleInterface(known->second)) {
                return cell;
            }
        }
        auto* cell = new GridCellAccessible(grid_, row, column);
        cells_[place] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }
    // Builds the full list just to count it, which scans the whole grid and registers an interface
    // for every selected cell.
    int selectedCellCount() const override { return static_cast<int>(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> selected;
        for (int row = 0; row < rowCount(); ++row) {
            for (int col = 0; col < columnCount(); ++col) {
                if (grid_->GetItemState(row, col).testFlag(CellState::Selected)) {
                    selected << cellAt(row, col);
                }
            }
        }
        return selected;
    }
    QString columnDescription(int column) const override {
        // Only the first fixed row serves as the description, even when there are several;
        // rowDescription() does likewise with the first fixed column.
        return grid_->GetFixedRowCount() > 0 ? grid_->GetItemText(0, column) : QString();
    }
    QString rowDescription(int row) const override {
        return grid_->GetFixedColumnCount() > 0 ? grid_->GetItemText(row, 0) : QString();
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return grid_->GetColumnCount(); }
    int rowCount() const override { return grid_->GetRowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // Whole rows and columns are not selected from here.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    GridControl* grid_;
    // The cells asked for so far, by place: a cell keeps its interface, and its id, while rows
    // and columns are added or removed around it (one past the grid's edge is invalid).
    mutable std::map<CellId, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
    QList<QAccessibleInterface*> headings;
    if (!isValid()) {
        return headings;
    }
    QAccessibleTableInterface* table = parent()->tableInterface();
    // Stopping at row_ keeps a header from naming itself: with two fixed rows, a cell in row 5
    // gets rows 0 and 1, the one in row 1 gets row 0, and the one in row 0 gets none.
    for (int row = 0; row < grid_->GetFixedRowCount() && row < row_; ++row) {
        headings << table->cellAt(row, col_);
    }
    return headings;
}

QList<QAccessibleInterface*> GridCellAccessible::rowHeaderCells() const {
    QList<QAccessibleInterface*> headings;
    if (!isValid()) {
        return headings;
    }
    QAccessibleTableInterface* table = parent()->tableInterface();
    for (int col = 0; col < grid_->GetFixedColumnCount() && col < col_; ++col) {
        headings << table->cellAt(row_, col);
    }
    return headings;
}

QAccessibleInterface* GridInterface(const QString& className, QObject* object) {
    // Qt tries the class names from the object's own class up through its bases, so a class
    // derived from GridControl with its own meta-object arrives here under this name too.
    if (className == QLatin1String(GridControl::staticMetaObject.className())) {
        return new GridTableAccessible(static_cast<GridControl*>(object));
    }
    return nullptr;
}

} // namespace

void InstallGridAccessibility() {
    // The static's initializer runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(GridInterface);
        return true;
    }();
    (void)installed;
}

void AnnounceGridFocus(GridControl& grid, int row, int col) {
    // Without an assistive client listening, no interfaces are built, which keeps ordinary focus
    // moves cheap.
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleInterface* cell =
        table != nullptr ? table->tableInterface()->cellAt(row, col) : nullptr;
    // A place outside the grid has no cell, and then nothing is announced.
    if (cell != nullptr) {
        QAccessibleEvent event(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}
