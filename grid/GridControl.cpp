// GridControl: construction, cells and their sizes, focus, selection, auto-sizing, geometry.

#include "grid/GridControl.h"

#include "grid/GridAccessible.h"
#include "grid/GridInPlaceEdit.h"
#include "grid/GridListener.h"
#include "grid/ImageList.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace {

// The first index at or after `fixed` whose running offset, counted from the end of the fixed
// part, reaches `pos`; the last index at most. `offsets` holds count + 1 running sums.
int FirstIndexAtOffset(const std::vector<int>& offsets, int fixed, int count, int pos) {
    // With nothing beyond the fixed part the result is `fixed`, which is then not below `count`;
    // callers test for that before they use it as a row or column.
    if (count <= fixed) {
        return fixed;
    }
    const int target = offsets[fixed] + pos;
    const auto first = offsets.begin() + fixed;
    // The last index is left out of the search, so a position past every start falls through to
    // it. With offsets {0, 20, 40, 60, 80}, one fixed row and four rows, `pos` 20 looks for 40 and
    // gives row 2; `pos` 25 looks for 45 and gives row 3.
    const auto last = offsets.begin() + (count - 1);
    return static_cast<int>(std::lower_bound(first, last, target) - offsets.begin());
}

// The index whose span [offsets[i], offsets[i + 1]) holds `coord`, searched in [from, to);
// -1 when none does.
int IndexContaining(const std::vector<int>& offsets, int from, int to, int coord) {
    if (from >= to) {
        return -1;
    }
    // The search runs over the end of each span, so a row or column of size 0 is passed over. With
    // offsets {0, 20, 20, 50} and `coord` 20 the first end above 20 is entry 3, which gives index
    // 2, not the empty index 1. `coord` must not lie before offsets[from], or `from` would be
    // returned.
    const auto begin = offsets.begin() + from + 1;
    const auto end = offsets.begin() + to + 1;
    const auto it = std::upper_bound(begin, end, coord);
    return it == end ? -1 : static_cast<int>(it - offsets.begin()) - 1;
}

// Entry i is where item i starts and the extra last entry is the total: {20, 0, 30} becomes {0,
// 20, 20, 50}. No sizes give {0}, so reading entry 0 works even in an empty grid.
void RebuildOffsets(const std::vector<int>& sizes, std::vector<int>& offsets) {
    offsets.resize(sizes.size() + 1);
    offsets[0] = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        offsets[i + 1] = offsets[i] + sizes[i];
    }
}

} // namespace

GridControl::GridControl(int rows, int cols, int fixedRows, int fixedCols, QWidget* parent)
    : QAbstractScrollArea(parent) {
    InstallGridAccessibility();
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // The grid takes the keyboard focus itself, on a left press and after telling the listener;
    // a right press leaves it alone. So the click focus Qt gives before a press arrives goes to
    // whichever widget has the focus already (an open edit, say), which changes nothing.
    viewport()->setFocusPolicy(Qt::ClickFocus);
    // Set after the viewport's, which passes its own on to the grid, its focus proxy: Tab
    // reaches the grid.
    setFocusPolicy(Qt::StrongFocus);
    // The signal connected below reports only later changes, so the present focus widget is taken
    // over by hand.
    FollowFocus(QApplication::focusWidget());
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { FollowFocus(now); });
    // Qt no longer clears the viewport before a paint event, so painting has to cover every pixel
    // of the area to be redrawn.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(true);
    wheelLines_ = QApplication::wheelScrollLines();
    // actionTriggered comes from the user's actions on the bar, not from setValue(), so the
    // positions EnsureVisible() sets do not come back through this handler.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollBarAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollBarAction(Qt::Horizontal, action); });
    // The font comes first because it sets the default row height and column width that the next
    // calls give to new rows and columns. The fixed counts come last: a fixed count larger than
    // the total makes the grid grow.
    ApplyFont(font());
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
}

GridControl::~GridControl() {
    // The focus can still move while the base classes are torn down, and Qt would end this
    // connection only in the QObject destructor. Ending it here keeps FollowFocus() from running
    // on a half-destroyed grid.
    disconnect(focusConnection_);
    if (editor_) {
        editor_->Detach();
    }
    // Takes the grid out of the listener's list, which would otherwise keep a pointer to a
    // destroyed grid.
    SetListener(nullptr);
}

// Keeps both directions in step: the grid points at its listener and the listener lists its grids.
// The old entry is removed first, so setting the same listener again does not list the grid twice.
// Null detaches the grid.
void GridControl::SetListener(GridListener* listener) {
    if (listener_) {
        std::erase(listener_->grids_, this);
    }
    listener_ = listener;
    if (listener_) {
        listener_->grids_.push_back(this);
    }
}

void GridControl::FollowFocus(QWidget* focusWidget) {
    // The viewport cannot be its own proxy, so in that case, and when no widget has the focus, the
    // proxy is the grid itself.
    viewport()->setFocusProxy(focusWidget && focusWidget != viewport() ? focusWidget : this);
}

namespace {

// Whether `family` has a face of weight 600 of its own; looked up once per family.
bool HasSemiBoldFace(const QString& family) {
    // Shared by all grids without a lock, so this may run on the user-interface thread only.
    static QHash<QString, bool> known;
    auto found = known.constFind(family);
    if (found == known.cend()) {
        const QStringList styles = QFontDatabase::styles(family);
        found = known.insert(family, std::ranges::any_of(styles, [&](const QString& style) {
                                 return QFontDatabase::weight(family, style) == QFont::DemiBold;
                             }));
    }
    return *found;
}

} // namespace

// MeasureCell() and MeasureText() take their heading fonts from here, so a change of weight also
// changes the automatic sizes. Painted headings must use the same weight to fit them.
QFont GridControl::SemiBold(QFont font) {
    // Qt makes up a bold face only from weight 700: in a family without a semi-bold face a
    // semi-bold heading would look regular, so it is bold there.
    font.setWeight(HasSemiBoldFace(font.family()) ? QFont::DemiBold : QFont::Bold);
    return font;
}

// ---------------------------------------------------------------------------------------------
// Font

void GridControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        ApplyFont(font());
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

// Makes `font` the only entry of the font list. Every cell has to go back to index 0 at the same
// time, since its old index could point past the shortened list; fonts given to single cells are
// lost by this. Rows and columns that exist keep their sizes; the new defaults apply to those
// added later.
void GridControl::ApplyFont(const QFont& font) {
    font_ = font;
    cellFonts_.assign(1, font);
    for (GridCell& cell : cells_) {
        cell.font = 0;
    }
    const QFontMetrics metrics(font_, viewport());
    margin_ = metrics.horizontalAdvance(QLatin1Char(' '));
    // A font may report a negative leading, which must not shrink the row. With height 16, leading
    // 0 and a space 4 wide the default is 16 + 0 + 8 = 24.
    defaultRowHeight_ = metrics.height() + std::max(0, metrics.leading()) + 2 * margin_;
    // Room for about six average characters and a margin, doubled: a margin of 4 and an average
    // width of 7 give 2 * (4 + 42) = 92.
    defaultColWidth_ = 2 * (margin_ + 6 * metrics.averageCharWidth());
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Dimensions

GridCell* GridControl::Cell(int row, int col) {
    // The cast is sound because this overload runs only on a grid that is not const.
    return const_cast<GridCell*>(std::as_const(*this).Cell(row, col));
}

const GridCell* GridControl::Cell(int row, int col) const {
    // The one range check behind the item getters and setters: they ask for the cell and take null
    // as "no such cell".
    if (row < 0 || row >= rowCount_ || col < 0 || col >= colCount_) {
        return nullptr;
    }
    // Cells lie row after row: in a grid of 5 columns, cell (2, 3) is entry 13. The pointer holds
    // only until rows or columns are added or removed, as that can move the array.
    return &cells_[static_cast<std::size_t>(row) * colCount_ + col];
}

std::uint32_t GridControl::FontIndex(const QFont& font) {
    // Entry 0 takes part in the search, so a font equal to the grid font yields index 0 and adds
    // nothing to the list.
    const auto known = std::find(cellFonts_.begin(), cellFonts_.end(), font);
    if (known != cellFonts_.end()) {
        return static_cast<std::uint32_t>(known - cellFonts_.begin());
    }
    if (cellFonts_.size() > cells_.size()) {
        // Fonts no cell uses any more make room, so the list stays within the cell count.
        std::vector<std::uint32_t> moved(cellFonts_.size(), 0);
        for (const GridCell& cell : cells_) {
            moved[cell.font] = 1;
        }
        std::vector<QFont> kept{cellFonts_[0]};
        for (std::size_t i = 1; i < cellFonts_.size(); ++i) {
            if (moved[i] != 0) {
                moved[i] = static_cast<std::uint32_t>(kept.size());
                kept.push_back(cellFonts_[i]);
            }
        }
        for (GridCell& cell : cells_) {
            cell.font = moved[cell.font];
        }
        cellFonts_ = std::move(kept);
    }
    cellFonts_.push_back(font);
    return static_cast<std::uint32_t>(cellFonts_.size() - 1);
}

// Makes room for `count` rows before `row` in the cell array only. It must run before rowCount_ is
// raised, because it tells appending from inserting by the old count. Callers adjust the row
// heights and the count themselves.
void GridControl::InsertCells(int row, int count) {
    const std::size_t added = static_cast<std::size_t>(count) * colCount_;
    const auto first = static_cast<std::ptrdiff_t>(row) * colCount_;
    if (row == rowCount_) {
        // Appended cells are written once each, format and all.
        if (cells_.capacity() < cells_.size() + added) {
            // Reserving exactly what is needed would copy the whole array for each row appended.
            // Growing to at least twice the capacity keeps a long run of appends cheap: with 100
            // cells in a capacity of 100, adding 5 reserves 200.
            cells_.reserve(std::max(cells_.size() + added, 2 * cells_.capacity()));
        }
        for (std::size_t i = 0; i < added; ++i) {
            GridCell& cell = cells_.emplace_back();
            if (row > 0) {
                // The new cell is the last entry, so the cell above it lies colCount_ entries
                // earlier. In 3 columns, new entry 6 takes the format of entry 3. Only the format
                // is handed down, not text, colours or font.
                cell.format = cells_[cells_.size() - 1 - colCount_].format;
            }
        }
        return;
    }
    cells_.insert(cells_.begin() + first, added, GridCell());
    // Nothing lies above row 0 to copy a format from, so its cells keep the default.
    if (row == 0) {
        return;
    }
    // Row by row, each cell copies the one just above it.
    for (auto cell = cells_.begin() + first; cell != cells_.begin() + first + added; ++cell) {
        cell->format = (cell - colCount_)->format;
    }
}

// Drops cells from the selected set without touching their state, for cells about to be destroyed.
// The last row and column are exclusive, so a range whose end lies before its start matches
// nothing.
void GridControl::ForgetSelected(int firstRow, int lastRow, int firstCol, int lastCol) {
    std::erase_if(selectedCells_, [&](const CellId& cell) {
        return cell.row >= firstRow && cell.row < lastRow && cell.col >= firstCol &&
               cell.col < lastCol;
    });
}

// The sums are rebuilt on the first request after a change, so a series of height changes costs
// one pass. Whoever writes to rowHeights_ must set rowOffsetsStale_, or positions, hit tests and
// scroll ranges go on using the old heights. ColOffsets() follows the same rule for colWidths_.
const std::vector<int>& GridControl::RowOffsets() const {
    if (rowOffsetsStale_) {
        RebuildOffsets(rowHeights_, rowOffsets_);
        rowOffsetsStale_ = false;
    }
    return rowOffsets_;
}

const std::vector<int>& GridControl::ColOffsets() const {
    if (colOffsetsStale_) {
        RebuildOffsets(colWidths_, colOffsets_);
        colOffsetsStale_ = false;
    }
    return colOffsets_;
}

bool GridControl::SetRowCount(int rows) {
    if (rows < 0) {
        return false;
    }
    if (rows == rowCount_) {
        return true;
    }
    if (rows < fixedRowCount_) {
        fixedRowCount_ = rows;
    }
    // The focus is given up while its cell still exists, because SetFocusCell() tells the listener
    // and clears the cell's state.
    if (focusCell_.row >= rows) {
        SetFocusCell(-1, -1);
    }
    // When the grid grows, the range from the new count to the old one is empty and nothing is
    // forgotten.
    ForgetSelected(rows, rowCount_, 0, colCount_);
    if (rows < rowCount_) {
        // Cells are stored row by row, so cutting off the tail removes exactly the last rows.
        cells_.resize(static_cast<std::size_t>(rows) * colCount_);
    } else {
        InsertCells(rowCount_, rows - rowCount_);
    }
    rowCount_ = rows;
    // Remaining rows keep their heights; only added ones get the default.
    rowHeights_.resize(rows, defaultRowHeight_);
    rowOffsetsStale_ = true;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

bool GridControl::SetColumnCount(int cols) {
    if (cols < 0) {
        return false;
    }
    if (cols == colCount_) {
        return true;
    }
    if (cols < fixedColCount_) {
        fixedColCount_ = cols;
    }
    if (focusCell_.col >= cols) {
        SetFocusCell(-1, -1);
    }
    ForgetSelected(0, rowCount_, cols, colCount_);
    // New columns start with format 0.
    std::vector<GridCell> cells(static_cast<std::size_t>(rowCount_) * cols);
    const int kept = std::min(cols, colCount_);
    for (int row = 0; row < rowCount_; ++row) {
        const auto from = cells_.begin() + static_cast<std::ptrdiff_t>(row) * colCount_;
        std::move(from, from + kept, cells.begin() + static_cast<std::ptrdiff_t>(row) * cols);
    }
    cells_ = std::move(cells);
    colCount_ = cols;
    colWidths_.resize(cols, defaultColWidth_);
    colOffsetsStale_ = true;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

bool GridControl::SetFixedRowCount(int fixedRows) {
    if (fixedRows < 0) {
        return false;
    }
    // Asking for more fixed rows than there are makes the grid grow instead of failing.
    if (fixedRows > rowCount_) {
        SetRowCount(fixedRows);
    }
    // A fixed cell may not keep the focus. Without a focus cell the row is -1, which also passes
    // this test, but setting (-1, -1) again returns at once.
    if (focusCell_.row < fixedRows) {
        SetFocusCell(-1, -1);
    }
    fixedRowCount_ = fixedRows;
    viewport()->update();
    return true;
}

bool GridControl::SetFixedColumnCount(int fixedCols) {
    if (fixedCols < 0) {
        return false;
    }
    if (fixedCols > colCount_) {
        SetColumnCount(fixedCols);
    }
    if (focusCell_.col < fixedCols) {
        SetFocusCell(-1, -1);
    }
    fixedColCount_ = fixedCols;
    viewport()->update();
    return true;
}

// Stores the height and marks the offsets, no more: the caller updates the scroll bars and
// repaints, so many rows can be set before one update. Height 0 is allowed and leaves the row with
// no extent.
bool GridControl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= rowCount_ || height < 0) {
        return false;
    }
    rowHeights_[row] = height;
    rowOffsetsStale_ = true;
    return true;
}

bool GridControl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= colCount_ || width < 0) {
        return false;
    }
    colWidths_[col] = width;
    colOffsetsStale_ = true;
    return true;
}

// -1 marks a row outside the grid; 0 is a real height.
int GridControl::GetRowHeight(int row) const {
    return row >= 0 && row < rowCount_ ? rowHeights_[row] : -1;
}

int GridControl::GetColumnWidth(int col) const {
    return col >= 0 && col < colCount_ ? colWidths_[col] : -1;
}

int GridControl::GetHeaderHeight() const {
    // The offset at which the first scrolling row would start is the sum of the fixed heights. The
    // extra last entry keeps this valid when all rows are fixed.
    return RowOffsets()[fixedRowCount_];
}

int GridControl::GetHeaderWidth() const {
    return ColOffsets()[fixedColCount_];
}

int GridControl::GetTotalHeight() const {
    return RowOffsets()[rowCount_];
}

int GridControl::GetTotalWidth() const {
    return ColOffsets()[colCount_];
}

int GridControl::InsertRow(const QString& heading, int row) {
    // Appending takes a negative `row`; the row count itself is refused. In a grid of 3 rows, 0 to
    // 2 insert before that row, -1 appends as row 3, and 3 fails.
    if (row >= 0 && row >= rowCount_) {
        return -1;
    }
    // The selected set and the focus cell hold row numbers, which would name other cells once the
    // rows below have shifted.
    ClearSelection();
    if (colCount_ <= 0) {
        SetColumnCount(1);
    }
    if (row < 0) {
        row = rowCount_;
    }
    // The 0 only holds the place. The order from here on matters: InsertCells() needs the old row
    // count, while SetItemText() and SetRowHeight() refuse the new row until the count is raised.
    // SetRowHeight() also marks the offsets as stale.
    rowHeights_.insert(rowHeights_.begin() + row, 0);
    InsertCells(row, 1);
    ++rowCount_;
    SetItemText(row, 0, heading);
    SetRowHeight(row, MeasureText(heading, true).height());
    UpdateScrollBars();
    // The rows from the new one down have moved.
    viewport()->update();
    return row;
}

bool GridControl::DeleteAllItems() {
    // Runs while the cells still exist, so the listener hears of the focus leaving a cell that is
    // still there.
    ClearSelection();
    colWidths_.clear();
    rowHeights_.clear();
    // ClearSelection() selects the cells of prevSelectedCells_ again, so the set may not be empty
    // at this point.
    selectedCells_.clear();
    cells_.clear();
    focusCell_ = CellId();
    rowCount_ = colCount_ = fixedRowCount_ = fixedColCount_ = 0;
    rowOffsetsStale_ = colOffsetsStale_ = true;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cells

bool GridControl::SetItem(const GridItem& item) {
    // Row and column name the cell and the mask says which fields to copy; the others keep their
    // values. Nothing is repainted here.
    GridCell* cell = Cell(item.row, item.col);
    if (!cell) {
        return false;
    }
    if (item.mask & ItemField::Text) {
        cell->text = item.text;
    }
    if (item.mask & ItemField::Image) {
        cell->image = item.image;
    }
    if (item.mask & ItemField::State) {
        cell->state = item.state;
    }
    if (item.mask & ItemField::Format) {
        cell->format = item.format;
    }
    if (item.mask & ItemField::Background) {
        cell->bkColor = item.bkColor;
    }
    if (item.mask & ItemField::TextColour) {
        cell->fgColor = item.fgColor;
    }
    if (item.mask & ItemField::Font) {
        cell->font = FontIndex(item.font);
    }
    return true;
}

// The caller fills in row, column and mask. Fields not asked for are left as they were, and
// nothing in `item` changes when the cell does not exist.
bool GridControl::GetItem(GridItem& item) const {
    const GridCell* cell = Cell(item.row, item.col);
    if (!cell) {
        return false;
    }
    if (item.mask & ItemField::Text) {
        item.text = GetItemText(item.row, item.col);
    }
    if (item.mask & ItemField::Image) {
        item.image = cell->image;
    }
    if (item.mask & ItemField::State) {
        item.state = cell->state;
    }
    if (item.mask & ItemField::Format) {
        item.format = cell->format;
    }
    if (item.mask & ItemField::Background) {
        item.bkColor = cell->bkColor;
    }
    if (item.mask & ItemField::TextColour) {
        item.fgColor = cell->fgColor;
    }
    if (item.mask & ItemField::Font) {
        // Hands out the font itself, since an index into the grid's own list would mean nothing to
        // the caller.
        item.font = CellFont(*cell);
    }
    return true;
}

// Stores the text only: it neither marks the cell as modified nor repaints it.
bool GridControl::SetItemText(int row, int col, const QString& text) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->text = text;
    return true;
}

QString GridControl::GetItemText(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->text : QString();
}

bool GridControl::SetItemImage(int row, int col, int image) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->image = image;
    return true;
}

int GridControl::GetItemImage(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->image : -1;
}

// Replaces the whole state, so a caller who means to change one flag must combine it with
// GetItemState() first.
bool GridControl::SetItemState(int row, int col, CellStates state) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    // selectedCells_ has to mirror the Selected flag, because SelectRange() finds the cells to
    // clear through the set. It is touched only when the flag really changes.
    const bool wasSelected = cell->state & CellState::Selected;
    const bool isSelected = state & CellState::Selected;
    if (!wasSelected && isSelected) {
        selectedCells_.insert(CellId(row, col));
    } else if (wasSelected && !isSelected) {
        selectedCells_.erase(CellId(row, col));
    }
    cell->state = state;
    return true;
}

CellStates GridControl::GetItemState(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->state : CellStates();
}

TextFormats GridControl::GetItemFormat(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->format : TextFormats();
}

bool GridControl::SetItemBkColor(int row, int col, const QColor& color) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->bkColor = color;
    return true;
}

bool GridControl::SetItemFont(int row, int col, const QFont& font) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->font = FontIndex(font);
    return true;
}

QFont GridControl::GetItemFont(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? CellFont(*cell) : font_;
}

void GridControl::SetImageList(const ImageList* imageList) {
    // The grid keeps a pointer and does not delete the list, so the list must live as long as the
    // grid uses it.
    imageList_ = imageList;
    tiles_.clear();
}

void GridControl::SetModified(bool modified, int row, int col) {
    // Only a row and column both above 0 name a single cell; any other position sets the flag of
    // the grid as a whole.
    if (row > 0 && col > 0) {
        if (GridCell* cell = Cell(row, col)) {
            if (modified) {
                cell->state |= CellState::Modified;
                modified_ = true;
            } else {
                cell->state.setFlag(CellState::Modified, false);
            }
        }
    } else {
        modified_ = modified;
    }
    // An unmodified grid holds no modified cells, so clearing the grid's flag clears every mark.
    // Clearing one cell leaves the grid's flag set, even if it was the last marked cell.
    if (!modified_) {
        for (GridCell& cell : cells_) {
            cell.state.setFlag(CellState::Modified, false);
        }
    }
}

void GridControl::SetSelectionEnabled(bool enabled) {
    // Cleared on both sides of the change because SelectRange() does nothing while selection is
    // off: this call does the work when it is being switched off, the second one when it is being
    // switched on.
    ClearSelection();
    selectionEnabled_ = enabled;
    ClearSelection();
}

// ---------------------------------------------------------------------------------------------
// Focus, selection, visibility, auto-sizing

void GridControl::RedrawFixedOf(int index, int otherIndex, bool column) {
    // The focus stayed in this row or column, so its headings look the same as before. Moving from
    // (2, 3) to (2, 5) repaints the headings of columns 3 and 5 but not that of row 2.
    if (index == otherIndex) {
        return;
    }
    if (column) {
        for (int row = 0; row < fixedRowCount_; ++row) {
            RepaintCell(row, index);
        }
    } else {
        for (int col = 0; col < fixedColCount_; ++col) {
            RepaintCell(index, col);
        }
    }
}

CellId GridControl::SetFocusCell(int row, int col) {
    const CellId next(row, col);
    if (next == focusCell_) {
        return focusCell_;
    }
    const CellId prev = focusCell_;
    // Set before any notice goes out, so a listener that asks finds the new cell, and a nested
    // call for the same cell returns at once.
    focusCell_ = next;
    if (IsValid(prev)) {
        // Sent while the old cell still carries the Focused flag, which is removed just after.
        Notify(Notice::FocusLeaving, prev.row, prev.col);
        SetItemState(prev.row, prev.col,
                     GetItemState(prev.row, prev.col) & ~CellStates(CellState::Focused));
        RepaintCell(prev.row, prev.col);
        RedrawFixedOf(prev.col, next.col, true);
        RedrawFixedOf(prev.row, next.row, false);
    }
    // A position outside the grid, such as (-1, -1), leaves the grid without a focus cell; no
    // arrival is reported then.
    if (IsValid(next)) {
        SetItemState(next.row, next.col, GetItemState(next.row, next.col) | CellState::Focused);
        RepaintCell(next.row, next.col);
        RedrawFixedOf(next.col, prev.col, true);
        RedrawFixedOf(next.row, prev.row, false);
        Notify(Notice::FocusArrived, next.row, next.col);
        AnnounceGridFocus(*this, next.row, next.col);
    }
    return prev;
}

// Works out where one line step from `pos` leads without moving the bar, so EnsureVisible() can
// chain steps. With one fixed row and all rows 20 high, `pos` 20 has row 2 on top: forward gives
// 40 if the bar reaches that far, back gives 0. At either end `pos` comes back unchanged.
int GridControl::LineScrolled(Qt::Orientation orientation, int pos, bool forward) const {
    const bool vertical = orientation == Qt::Vertical;
    const std::vector<int>& offsets = vertical ? RowOffsets() : ColOffsets();
    const std::vector<int>& sizes = vertical ? rowHeights_ : colWidths_;
    const int fixed = vertical ? fixedRowCount_ : fixedColCount_;
    const int count = vertical ? rowCount_ : colCount_;
    const int scrollMax = vertical ? vScrollMax_ : hScrollMax_;
    const int barMax = (vertical ? verticalScrollBar() : horizontalScrollBar())->maximum();
    const int first = FirstIndexAtOffset(offsets, fixed, count, pos);
    if (forward) {
        if (pos < scrollMax && first < count) {
            return std::min(pos + sizes[first], barMax);
        }
    } else if (pos >= 1 && first > fixed) {
        return std::max(pos - sizes[first - 1], 0);
    }
    return pos;
}

int GridControl::ScrolledOrigin(Qt::Orientation orientation, int pos) const {
    const bool vertical = orientation == Qt::Vertical;
    const std::vector<int>& offsets = vertical ? RowOffsets() : ColOffsets();
    const int fixed = vertical ? fixedRowCount_ : fixedColCount_;
    const int count = vertical ? rowCount_ : colCount_;
    const int first = FirstIndexAtOffset(offsets, fixed, count, pos);
    // Moves a position on to the start of a row or column, so none is cut off at the top or left.
    // With offsets {0, 20, 40, 60, 80} and one fixed row, 25 leads to row 3 and gives 60 - 20 =
    // 40.
    return first < count ? offsets[first] - offsets[fixed] : 0;
}

void GridControl::TakeFocusForScroll() {
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void GridControl::EnsureVisible(int row, int col) {
    if (!IsValid(CellId(row, col))) {
        return;
    }
    const CellRange range = GetVisibleScrollRange();
    int hPos = horizontalScrollBar()->value();
    int vPos = verticalScrollBar()->value();
    // At most one loop of each pair runs. If column 5 is the last in view and column 8 is wanted,
    // three forward steps are taken, each from the position of the one before, as columns differ
    // in width.
    for (int i = 0; i < col - range.maxCol; ++i) {
        hPos = LineScrolled(Qt::Horizontal, hPos, true);
    }
    for (int i = 0; i < range.minCol - col; ++i) {
        hPos = LineScrolled(Qt::Horizontal, hPos, false);
    }
    for (int i = 0; i < row - range.maxRow; ++i) {
        vPos = LineScrolled(Qt::Vertical, vPos, true);
    }
    for (int i = 0; i < range.minRow - row; ++i) {
        vPos = LineScrolled(Qt::Vertical, vPos, false);
    }
    if (col - range.maxCol > 0 || range.minCol - col > 0 || row - range.maxRow > 0 ||
        range.minRow - row > 0) {
        TakeFocusForScroll();
        horizontalScrollBar()->setValue(hPos);
        verticalScrollBar()->setValue(vPos);
    }
    QRect rect;
    // The rectangle is computed from the new bar positions. The last row or column in view may
    // still be cut off by the edge, and one more line step then brings in more of it.
    if (GetCellRect(row, col, &rect)) {
        if (rect.right() > viewport()->width()) {
            OnHScroll(ScrollStep::LineForward);
        }
        if (rect.bottom() > viewport()->height()) {
            OnVScroll(ScrollStep::LineForward);
        }
    }
}

void GridControl::SelectRange(int minRow, int minCol, int maxRow, int maxCol) {
    if (!selectionEnabled_) {
        return;
    }
    const CellRange range(minRow, minCol, maxRow, maxCol);
    // A copy, because SetItemState() removes cells from selectedCells_ during the loop.
    const std::set<CellId> selected = selectedCells_;
    for (const CellId& cell : selected) {
        if (IsValid(cell)) {
            SetItemState(cell.row, cell.col,
                         GetItemState(cell.row, cell.col) & ~CellStates(CellState::Selected));
            // Cells inside the new range have lost their flag here, so the last loop selects and
            // invalidates them.
            if (!range.Contains(cell.row, cell.col)) {
                InvalidateCell(cell.row, cell.col);
            }
        }
    }
    // These cells stay selected next to the new range, whatever that range is.
    for (const CellId& cell : prevSelectedCells_) {
        if (IsValid(cell)) {
            SetItemState(cell.row, cell.col,
                         GetItemState(cell.row, cell.col) | CellState::Selected);
            InvalidateCell(cell.row, cell.col);
        }
    }
    // An invalid range, as ClearSelection() passes, ends the work here: the old selection is gone
    // and nothing new is added.
    if (IsValid(range)) {
        for (int row = range.minRow; row <= range.maxRow; ++row) {
            for (int col = range.minCol; col <= range.maxCol; ++col) {
                const CellStates state = GetItemState(row, col);
                if (!(state & CellState::Selected)) {
                    SetItemState(row, col, state | CellState::Selected);
                    InvalidateCell(row, col);
                }
            }
        }
    }
}

// Gives up the focus cell as well as the selection, so callers that want to keep the focus must
// set it again.
void GridControl::ClearSelection() {
    SelectRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

int GridControl::PictureExtentWidth(int image) const {
    // The list reports a picture's rectangle one pixel larger than the picture.
    return imageList_ && imageList_->HasImage(image) ? imageList_->GetImageSize().width() + 1 : 0;
}

int GridControl::PictureExtentHeight(int image) const {
    return imageList_ && imageList_->HasImage(image) ? imageList_->GetImageSize().height() + 1 : 0;
}

QSize GridControl::MeasureCell(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    if (!cell) {
        return QSize(0, 0);
    }
    const bool fixed = row < fixedRowCount_ || col < fixedColCount_;
    // Heading cells are measured in the heavier weight; in the regular one their columns could
    // come out too narrow.
    const QFontMetrics metrics(fixed ? SemiBold(CellFont(*cell)) : CellFont(*cell), viewport());
    const int textWidth = metrics.horizontalAdvance(GetItemText(row, col));
    // With text 50 wide, a margin of 4 and a picture 16 wide this is 50 + 16 + 17 = 83. The height
    // is that of one line, whatever the text, or of the picture if that is larger.
    const int width = textWidth + 4 * margin_ + PictureExtentWidth(cell->image);
    const int height = std::max(metrics.height() + 2 * margin_, PictureExtentHeight(cell->image));
    return QSize(width, height);
}

// For text that is not in a cell, in the grid font: one margin on each side and no room for a
// picture, so it comes out narrower than MeasureCell() for the same text.
QSize GridControl::MeasureText(const QString& text, bool semiBold) const {
    const QFontMetrics metrics(semiBold ? SemiBold(font_) : font_, viewport());
    return QSize(metrics.horizontalAdvance(text) + 2 * margin_, metrics.height() + 2 * margin_);
}

int GridControl::PictureColumnWidth() const {
    const int picture = imageList_ ? imageList_->GetImageSize().width() : 0;
    return picture + 2 * margin_;
}

bool GridControl::AutoSizeColumn(int col) {
    if (col < 0 || col >= colCount_) {
        return false;
    }
    int width = 0;
    // Fixed rows count too, so the heading also fits. A grid without rows gives width 0.
    for (int row = 0; row < rowCount_; ++row) {
        width = std::max(width, MeasureCell(row, col).width());
    }
    SetColumnWidth(col, width);
    UpdateScrollBars();
    return true;
}

bool GridControl::AutoSizeRow(int row) {
    if (row < 0 || row >= rowCount_) {
        return false;
    }
    int height = 0;
    for (int col = 0; col < colCount_; ++col) {
        height = std::max(height, MeasureCell(row, col).height());
    }
    SetRowHeight(row, height);
    UpdateScrollBars();
    return true;
}

void GridControl::AutoSize() {
    // Starting from 0 lets rows and columns shrink as well as grow. Each cell is then measured
    // once, for its width and height together.
    std::fill(colWidths_.begin(), colWidths_.end(), 0);
    std::fill(rowHeights_.begin(), rowHeights_.end(), 0);
    for (int col = 0; col < colCount_; ++col) {
        for (int row = 0; row < rowCount_; ++row) {
            const QSize size = MeasureCell(row, col);
            colWidths_[col] = std::max(colWidths_[col], size.width());
            rowHeights_[row] = std::max(rowHeights_[row], size.height());
        }
    }
    // The sizes were written directly, past SetColumnWidth() and SetRowHeight(), so the marks have
    // to be set here, before the scroll bars read the totals.
    rowOffsetsStale_ = colOffsetsStale_ = true;
    UpdateScrollBars();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Geometry

CellId GridControl::GetFirstScrolledCell() const {
    return CellId(
        FirstIndexAtOffset(RowOffsets(), fixedRowCount_, rowCount_, verticalScrollBar()->value()),
        FirstIndexAtOffset(ColOffsets(), fixedColCount_, colCount_,
                           horizontalScrollBar()->value()));
}

GridControl::VisibleExtent GridControl::ComputeVisibleExtent() const {
    const CellId topLeft = GetFirstScrolledCell();
    const int clientRight = viewport()->width();
    const int clientBottom = viewport()->height();
    VisibleExtent extent;
    int bottom = GetHeaderHeight();
    int row = topLeft.row;
    for (; row < rowCount_; ++row) {
        bottom += rowHeights_[row];
        // The row that reaches the lower edge is the last one in view, even if cut off. With a
        // viewport 100 high, a header of 20 and rows of 30, the sums are 50, 80 and 110: the third
        // row ends the loop and `bottom` is 110.
        if (bottom >= clientBottom) {
            break;
        }
    }
    int right = GetHeaderWidth();
    int col = topLeft.col;
    for (; col < colCount_; ++col) {
        right += colWidths_[col];
        if (right >= clientRight) {
            break;
        }
    }
    // A loop that ran out of rows leaves `row` one past the last, hence the limit. Without
    // scrolling rows the maximum falls below the minimum.
    extent.range = CellRange(topLeft.row, topLeft.col, std::min(row, rowCount_ - 1),
                             std::min(col, colCount_ - 1));
    extent.right = right;
    extent.bottom = bottom;
    return extent;
}

CellRange GridControl::GetVisibleScrollRange(QPoint* reached) const {
    const VisibleExtent extent = ComputeVisibleExtent();
    if (reached) {
        *reached = QPoint(std::min(extent.right, viewport()->width()),
                          std::min(extent.bottom, viewport()->height()));
    }
    return extent.range;
}

CellRange GridControl::GetFullyVisibleScrollRange() const {
    const VisibleExtent extent = ComputeVisibleExtent();
    CellRange range = extent.range;
    // Leaves out a last row that runs past the edge, while one that ends exactly on it stays. If
    // the only row in view is cut off, the maximum drops below the minimum.
    if (extent.bottom > viewport()->height() && range.maxRow > 0) {
        --range.maxRow;
    }
    if (extent.right > viewport()->width() && range.maxCol > 0) {
        --range.maxCol;
    }
    return range;
}

bool GridControl::GetCellPosition(int row, int col, QPoint* pos) const {
    if (!IsValid(CellId(row, col))) {
        return false;
    }
    const CellId topLeft = GetFirstScrolledCell();
    // Cells scrolled off above or to the left have no position. Those beyond the right or lower
    // edge do get one; IsCellVisible() sorts them out.
    if ((col >= fixedColCount_ && col < topLeft.col) ||
        (row >= fixedRowCount_ && row < topLeft.row)) {
        return false;
    }
    const std::vector<int>& colOffsets = ColOffsets();
    const std::vector<int>& rowOffsets = RowOffsets();
    // Fixed columns stay where they are; the others move left by what is scrolled away. With
    // offsets {0, 20, 60, 100}, one fixed column and column 2 first in view, column 2 starts at 20
    // + 60 - 60 = 20.
    const int x = col < fixedColCount_
                      ? colOffsets[col]
                      : colOffsets[fixedColCount_] + colOffsets[col] - colOffsets[topLeft.col];
    const int y = row < fixedRowCount_
                      ? rowOffsets[row]
                      : rowOffsets[fixedRowCount_] + rowOffsets[row] - rowOffsets[topLeft.row];
    *pos = QPoint(x, y);
    return true;
}

bool GridControl::GetCellRect(int row, int col, QRect* rect) const {
    QPoint pos;
    if (!GetCellPosition(row, col, &pos)) {
        return false;
    }
    *rect = QRect(pos, QSize(colWidths_[col], rowHeights_[row]));
    return true;
}

bool GridControl::GetCellTextRect(int row, int col, QRect* rect) const {
    if (!GetCellRect(row, col, rect)) {
        return false;
    }
    // Only the left edge moves, past the margin and the picture; the right edge stays at the
    // cell's own.
    rect->setLeft(rect->left() + margin_ + PictureExtentWidth(GetItemImage(row, col)));
    return true;
}

bool GridControl::IsCellVisible(int row, int col) const {
    QPoint pos;
    if (!GetCellPosition(row, col, &pos)) {
        return false;
    }
    return pos.x() < viewport()->width() && pos.y() < viewport()->height();
}

CellId GridControl::HitTestCell(QPoint point, bool allowFixed) const {
    const CellId topLeft = GetFirstScrolledCell();
    // Resolves one axis; row and column are looked up separately, so one can be -1 while the other
    // is found.
    const auto hit = [allowFixed](const std::vector<int>& offsets, int fixed, int count, int first,
                                  int coord) {
        if (coord < 0) {
            return -1;
        }
        const int fixedSize = offsets[fixed];
        if (coord < fixedSize) {
            return allowFixed ? IndexContaining(offsets, 0, fixed, coord) : -1;
        }
        // Turns the viewport coordinate back into an offset. With offsets {0, 20, 60, 100}, one
        // fixed column and column 2 first in view, 30 becomes 30 - 20 + 60 = 70, which lies in
        // column 2.
        return IndexContaining(offsets, first, count, coord - fixedSize + offsets[first]);
    };
    const int col = hit(ColOffsets(), fixedColCount_, colCount_, topLeft.col, point.x());
    const int row = hit(RowOffsets(), fixedRowCount_, rowCount_, topLeft.row, point.y());
    return CellId(row, col);
}

bool GridControl::IsCellEditable(int row, int col) const {
    // A position outside the grid has no flags and so does not count as read-only; callers must
    // pass an existing cell.
    return editable_ && !(GetItemState(row, col) & CellState::ReadOnly);
}

bool GridControl::RepaintCell(int row, int col) {
    QRect rect;
    if (!IsCellVisible(row, col) || !GetCellRect(row, col, &rect)) {
        return false;
    }
    // This only queues the area; Qt joins such requests and paints later. The result tells whether
    // any part of the cell was in view.
    viewport()->update(rect);
    return true;
}

void GridControl::InvalidateCell(int row, int col) {
    QRect rect;
    if (IsCellVisible(row, col) && GetCellRect(row, col, &rect)) {
        // One pixel more to the right and below than RepaintCell() covers.
        viewport()->update(rect.adjusted(0, 0, 1, 1));
    }
}

void GridControl::UpdateScrollBars() {
    const int fixedW = GetHeaderWidth();
    const int fixedH = GetHeaderHeight();
    const int areaWidth = viewport()->width() - fixedW;
    const int areaHeight = viewport()->height() - fixedH;
    // If the fixed part fills the viewport there is no area to scroll, and the bars keep their
    // last settings.
    if (areaWidth <= 0 || areaHeight <= 0) {
        return;
    }
    if (!IsValid(GetFullyVisibleScrollRange())) {
        return;
    }
    const int scrollHeight = GetTotalHeight() - fixedH;
    const int scrollWidth = GetTotalWidth() - fixedW;
    // The last pixel that scrolls, or 0 when everything fits. LineScrolled() tests against this
    // value, which is larger than the bar's own maximum.
    vScrollMax_ = areaHeight < scrollHeight ? scrollHeight - 1 : 0;
    hScrollMax_ = areaWidth < scrollWidth ? scrollWidth - 1 : 0;
    // A bar's range runs to the largest top position: the range less the page, plus one.
    verticalScrollBar()->setPageStep(areaHeight);
    horizontalScrollBar()->setPageStep(areaWidth);
    // With 500 pixels to scroll and 200 in view, vScrollMax_ is 499 and the bar ends at 499 - 200
    // + 1 = 300, where pixels 300 to 499 are in view.
    verticalScrollBar()->setRange(0, vScrollMax_ > 0 ? vScrollMax_ - areaHeight + 1 : 0);
    horizontalScrollBar()->setRange(0, hScrollMax_ > 0 ? hScrollMax_ - areaWidth + 1 : 0);
}
