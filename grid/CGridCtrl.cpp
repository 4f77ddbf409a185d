// CGridCtrl: construction, cells and their sizes, focus, selection, auto-sizing, geometry.

#include "grid/CGridCtrl.h"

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
    // With nothing past the fixed part the result is `fixed`, which can equal `count` and so name
    // no row or column; LineScrolled and ScrolledOrigin compare it with the count before using it.
    if (count <= fixed) {
        return fixed;
    }
    // A position inside a row or column rounds up to the next one. With offsets {0, 20, 40, 60,
    // 80}, one fixed row and pos 15, the target is 35 and the answer is row 2, which starts at 40.
    const int target = offsets[fixed] + pos;
    const auto first = offsets.begin() + fixed;
    // The last index is left out of the search, so lower_bound falls back on it when every earlier
    // offset is below the target.
    const auto last = offsets.begin() + (count - 1);
    return static_cast<int>(std::lower_bound(first, last, target) - offsets.begin());
}

// The index whose span [offsets[i], offsets[i + 1]) holds `coord`, searched in [from, to);
// -1 when none does.
int IndexContaining(const std::vector<int>& offsets, int from, int to, int coord) {
    if (from >= to) {
        return -1;
    }
    // The search runs over the end offsets of the spans, so an item of size 0 is passed over: with
    // offsets {0, 20, 20, 50} and coord 20 the first larger end is 50, which gives index 2. A
    // coord below offsets[from] would come out as `from`; HitTestCell passes none.
    const auto begin = offsets.begin() + from + 1;
    const auto end = offsets.begin() + to + 1;
    const auto it = std::upper_bound(begin, end, coord);
    return it == end ? -1 : static_cast<int>(it - offsets.begin()) - 1;
}

// The extra last entry is the total size, so the end of the last item needs no special case. Empty
// sizes still give {0}, which lets the header and total sizes of an empty grid read as 0.
void RebuildOffsets(const std::vector<int>& sizes, std::vector<int>& offsets) {
    offsets.resize(sizes.size() + 1);
    offsets[0] = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        offsets[i + 1] = offsets[i] + sizes[i];
    }
}

} // namespace

// The order of the calls at the end matters: ApplyFont sets the default row height and column
// width that the new rows and columns take, and the fixed counts come last because they would
// otherwise enlarge the grid themselves.
CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols, QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // The grid takes the keyboard focus itself, on a left press and after telling the listener;
    // a right press leaves it alone. So the click focus Qt gives before a press arrives goes to
    // whichever widget has the focus already (an open edit, say), which changes nothing.
    viewport()->setFocusPolicy(Qt::ClickFocus);
    // Set after the viewport's, which passes its own on to the grid, its focus proxy: Tab
    // reaches the grid.
    setFocusPolicy(Qt::StrongFocus);
    // The signal connected below reports later changes only, so the present focus widget is taken
    // up by hand.
    FollowFocus(QApplication::focusWidget());
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget*, QWidget* now) { FollowFocus(now); });
    // Qt no longer clears the viewport before a paint event, so painting has to cover every pixel
    // of the area it is asked to redraw.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // With tracking on, move events arrive with no button held down as well.
    viewport()->setMouseTracking(true);
    m_wheelLines = QApplication::wheelScrollLines();
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollBarAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { OnScrollBarAction(Qt::Horizontal, action); });
    ApplyFont(font());
    SetRowCount(rows);
    SetColumnCount(cols);
    SetFixedRowCount(fixedRows);
    SetFixedColumnCount(fixedCols);
}

CGridCtrl::~CGridCtrl() {
    // The base class destructors can still move the keyboard focus, so the connection is cut
    // first; otherwise FollowFocus could run on a grid that is partly destroyed.
    disconnect(m_focusConnection);
    if (m_editor) {
        m_editor->Detach();
    }
    SetListener(nullptr);
}

// Grid and listener point at each other, and both sides change together here. Leaving the old
// listener before joining the new one means that setting the same listener twice adds no second
// entry. Null only unlinks, which is how the destructor takes the grid out of the listener's list.
void CGridCtrl::SetListener(GridListener* listener) {
    if (m_listener) {
        std::erase(m_listener->m_grids, this);
    }
    m_listener = listener;
    if (m_listener) {
        m_listener->m_grids.push_back(this);
    }
}

// The grid stands in when no widget has the focus, or when the viewport itself has it, since a
// widget cannot be its own focus proxy.
void CGridCtrl::FollowFocus(QWidget* focusWidget) {
    viewport()->setFocusProxy(focusWidget && focusWidget != viewport() ? focusWidget : this);
}

namespace {

// Whether `family` has a face of weight 600 of its own; looked up once per family.
bool HasSemiBoldFace(const QString& family) {
    // MeasureCell asks for a semi-bold font for each fixed cell, so the font database is searched
    // only the first time a family comes up. The answer then holds until the program ends.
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

// The font is taken by value, so the caller's own font keeps its weight.
QFont CGridCtrl::SemiBold(QFont font) {
    // Qt makes up a bold face only from weight 700: in a family without a semi-bold face a
    // semi-bold heading would look regular, so it is bold there.
    font.setWeight(HasSemiBoldFace(font.family()) ? QFont::DemiBold : QFont::Bold);
    return font;
}

// ---------------------------------------------------------------------------------------------
// Font

void CGridCtrl::changeEvent(QEvent* event) {
    // A new widget font goes through the whole of ApplyFont, which also drops the fonts given to
    // single cells; a new palette needs only a repaint.
    if (event->type() == QEvent::FontChange) {
        ApplyFont(font());
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

// Entry 0 of m_cellFonts is the grid's own font. The list shrinks to that one entry, so every cell
// must go back to index 0: an older index would point past the end. Rows and columns that exist
// keep their sizes; the new defaults reach only those added later.
void CGridCtrl::ApplyFont(const QFont& font) {
    m_font = font;
    m_cellFonts.assign(1, font);
    for (GridCell& cell : m_cells) {
        cell.font = 0;
    }
    const QFontMetrics metrics(m_font, viewport());
    // The margin is the width of a space, and the other sizes build on it. With a space of 4, a
    // font height of 15, no leading and an average character of 7, a default row is 15 + 0 + 8 =
    // 23 high and a default column 2 * (4 + 42) = 92 wide.
    m_margin = metrics.horizontalAdvance(QLatin1Char(' '));
    // Leading can be negative in some fonts; it is held at 0 so that it cannot make the row lower
    // than the text.
    m_defaultRowHeight = metrics.height() + std::max(0, metrics.leading()) + 2 * m_margin;
    m_defaultColWidth = 2 * (m_margin + 6 * metrics.averageCharWidth());
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Dimensions

GridCell* CGridCtrl::Cell(int row, int col) {
    // The cast is sound because this overload runs only on a grid that is not const; the range
    // check stays in one place.
    return const_cast<GridCell*>(std::as_const(*this).Cell(row, col));
}

// Cells lie row after row in one vector: with 5 columns, row 3 and column 2 are at 3 * 5 + 2 = 17.
// Null for a position outside the grid is the check the item getters and setters rely on. The
// pointer holds only until m_cells is resized or replaced.
const GridCell* CGridCtrl::Cell(int row, int col) const {
    if (row < 0 || row >= m_rowCount || col < 0 || col >= m_colCount) {
        return nullptr;
    }
    return &m_cells[static_cast<std::size_t>(row) * m_colCount + col];
}

std::uint32_t CGridCtrl::FontIndex(const QFont& font) {
    // Equal fonts share one entry, so a cell stores a small index instead of a font of its own.
    const auto known = std::find(m_cellFonts.begin(), m_cellFonts.end(), font);
    if (known != m_cellFonts.end()) {
        return static_cast<std::uint32_t>(known - m_cellFonts.begin());
    }
    if (m_cellFonts.size() > m_cells.size()) {
        // Fonts no cell uses any more make room, so the list stays within the cell count.
        std::vector<std::uint32_t> moved(m_cellFonts.size(), 0);
        for (const GridCell& cell : m_cells) {
            moved[cell.font] = 1;
        }
        std::vector<QFont> kept{m_cellFonts[0]};
        for (std::size_t i = 1; i < m_cellFonts.size(); ++i) {
            if (moved[i] != 0) {
                moved[i] = static_cast<std::uint32_t>(kept.size());
                kept.push_back(m_cellFonts[i]);
            }
        }
        for (GridCell& cell : m_cells) {
            cell.font = moved[cell.font];
        }
        m_cellFonts = std::move(kept);
    }
    m_cellFonts.push_back(font);
    return static_cast<std::uint32_t>(m_cellFonts.size() - 1);
}

// Adds `count` rows of default cells before `row`, each new cell taking the format of the one
// above it. m_rowCount must still be the old count, since it decides whether the rows are
// appended; the caller raises it afterwards and looks after the row heights.
void CGridCtrl::InsertCells(int row, int count) {
    const std::size_t added = static_cast<std::size_t>(count) * m_colCount;
    const auto first = static_cast<std::ptrdiff_t>(row) * m_colCount;
    if (row == m_rowCount) {
        // Appended cells are written once each, format and all.
        if (m_cells.capacity() < m_cells.size() + added) {
            // Reserving only the exact need would copy all cells again for each row appended.
            // Doubling avoids that: with 100 cells in a full vector and 5 to add, room for 200 is
            // reserved.
            m_cells.reserve(std::max(m_cells.size() + added, 2 * m_cells.capacity()));
        }
        for (std::size_t i = 0; i < added; ++i) {
            GridCell& cell = m_cells.emplace_back();
            if (row > 0) {
                // The new cell is already the last one, so counting back m_colCount from it finds
                // the cell above: with 3 columns, new cell 6 copies from cell 3. When several rows
                // are added, the later ones copy from the earlier ones, so the format runs down
                // through all of them.
                cell.format = m_cells[m_cells.size() - 1 - m_colCount].format;
            }
        }
        return;
    }
    m_cells.insert(m_cells.begin() + first, added, GridCell());
    // Row 0 has no row above to copy from, so its cells keep the default format.
    if (row == 0) {
        return;
    }
    // Row by row, each cell copies the one just above it.
    for (auto cell = m_cells.begin() + first; cell != m_cells.begin() + first + added; ++cell) {
        cell->format = (cell - m_colCount)->format;
    }
}

// The upper bounds are exclusive. Only the entries in m_selectedCells go, not the state bits in
// the cells, because the callers discard those cells right afterwards.
void CGridCtrl::ForgetSelected(int firstRow, int lastRow, int firstCol, int lastCol) {
    std::erase_if(m_selectedCells, [&](const CellId& cell) {
        return cell.row >= firstRow && cell.row < lastRow && cell.col >= firstCol &&
               cell.col < lastCol;
    });
}

const std::vector<int>& CGridCtrl::RowOffsets() const {
    // The sums are rebuilt on the first read after a change, so a run of size changes costs one
    // rebuild. Code that writes m_rowHeights directly must set the stale flag itself, or positions
    // come from the old sizes.
    if (m_rowOffsetsStale) {
        RebuildOffsets(m_rowHeights, m_rowOffsets);
        m_rowOffsetsStale = false;
    }
    return m_rowOffsets;
}

const std::vector<int>& CGridCtrl::ColOffsets() const {
    // The same lazy rebuild as for rows; m_colWidths and its stale flag must change together.
    if (m_colOffsetsStale) {
        RebuildOffsets(m_colWidths, m_colOffsets);
        m_colOffsetsStale = false;
    }
    return m_colOffsets;
}

bool CGridCtrl::SetRowCount(int rows) {
    if (rows < 0) {
        return false;
    }
    if (rows == m_rowCount) {
        return true;
    }
    // The fixed rows can never outnumber the rows, as GetHeaderHeight uses the fixed count as an
    // index into the offsets.
    if (rows < m_fixedRowCount) {
        m_fixedRowCount = rows;
    }
    // The focus is dropped while the cell still exists, since SetFocusCell changes the state of
    // the cell it leaves and sends a notification about it.
    if (m_focusCell.row >= rows) {
        SetFocusCell(-1, -1);
    }
    // When the grid grows, the first bound lies past the last one and nothing is forgotten.
    ForgetSelected(rows, m_rowCount, 0, m_colCount);
    if (rows < m_rowCount) {
        // Whole rows sit at the end of the vector, so cutting it short removes exactly the last
        // rows.
        m_cells.resize(static_cast<std::size_t>(rows) * m_colCount);
    } else {
        // m_rowCount still holds the old count here, which makes InsertCells take its appending
        // path.
        InsertCells(m_rowCount, rows - m_rowCount);
    }
    m_rowCount = rows;
    // Only rows that are new get the default height; the others keep theirs.
    m_rowHeights.resize(rows, m_defaultRowHeight);
    m_rowOffsetsStale = true;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

bool CGridCtrl::SetColumnCount(int cols) {
    if (cols < 0) {
        return false;
    }
    if (cols == m_colCount) {
        return true;
    }
    if (cols < m_fixedColCount) {
        m_fixedColCount = cols;
    }
    if (m_focusCell.col >= cols) {
        SetFocusCell(-1, -1);
    }
    ForgetSelected(0, m_rowCount, cols, m_colCount);
    // New columns start with format 0.
    std::vector<GridCell> cells(static_cast<std::size_t>(m_rowCount) * cols);
    // The place of a cell depends on the column count, so each row has to move to a new block.
    // Going from 3 to 5 columns, the cell at row 2, column 1 moves from index 7 to index 11. When
    // the grid narrows, only the columns that stay are moved.
    const int kept = std::min(cols, m_colCount);
    for (int row = 0; row < m_rowCount; ++row) {
        const auto from = m_cells.begin() + static_cast<std::ptrdiff_t>(row) * m_colCount;
        std::move(from, from + kept, cells.begin() + static_cast<std::ptrdiff_t>(row) * cols);
    }
    m_cells = std::move(cells);
    m_colCount = cols;
    m_colWidths.resize(cols, m_defaultColWidth);
    m_colOffsetsStale = true;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

bool CGridCtrl::SetFixedRowCount(int fixedRows) {
    if (fixedRows < 0) {
        return false;
    }
    // Asking for more fixed rows than there are rows enlarges the grid: 3 fixed rows on a grid of
    // one row give three rows, all of them fixed.
    if (fixedRows > m_rowCount) {
        SetRowCount(fixedRows);
    }
    // A focus cell that would become part of the header loses the focus. A grid without a focus
    // cell, at row -1, passes this test too, and SetFocusCell then finds nothing to change.
    if (m_focusCell.row < fixedRows) {
        SetFocusCell(-1, -1);
    }
    m_fixedRowCount = fixedRows;
    viewport()->update();
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int fixedCols) {
    if (fixedCols < 0) {
        return false;
    }
    if (fixedCols > m_colCount) {
        SetColumnCount(fixedCols);
    }
    // As with rows, the focus does not stay on a cell that turns into a heading.
    if (m_focusCell.col < fixedCols) {
        SetFocusCell(-1, -1);
    }
    m_fixedColCount = fixedCols;
    viewport()->update();
    return true;
}

// Height 0 is accepted and leaves a row that hit testing passes over. The scroll bars are not
// adjusted here; a caller does that once its changes are done, as InsertRow and AutoSizeRow do.
bool CGridCtrl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= m_rowCount || height < 0) {
        return false;
    }
    m_rowHeights[row] = height;
    m_rowOffsetsStale = true;
    return true;
}

bool CGridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= m_colCount || width < 0) {
        return false;
    }
    m_colWidths[col] = width;
    m_colOffsetsStale = true;
    return true;
}

// -1 means there is no such row, which keeps it apart from a row of height 0.
int CGridCtrl::GetRowHeight(int row) const {
    return row >= 0 && row < m_rowCount ? m_rowHeights[row] : -1;
}

int CGridCtrl::GetColumnWidth(int col) const {
    return col >= 0 && col < m_colCount ? m_colWidths[col] : -1;
}

// The fixed rows come first, so the offset at the fixed count is the sum of their heights.
int CGridCtrl::GetHeaderHeight() const {
    return RowOffsets()[m_fixedRowCount];
}

int CGridCtrl::GetHeaderWidth() const {
    return ColOffsets()[m_fixedColCount];
}

int CGridCtrl::GetTotalHeight() const {
    return RowOffsets()[m_rowCount];
}

int CGridCtrl::GetTotalWidth() const {
    return ColOffsets()[m_colCount];
}

int CGridCtrl::InsertRow(const QString& heading, int row) {
    // A negative row means append. An index equal to the row count is refused, so in an empty grid
    // only a negative row works.
    if (row >= 0 && row >= m_rowCount) {
        return -1;
    }
    // The focus and the selection are held by row number, so they are let go before the rows move.
    ClearSelection();
    // The heading goes into column 0, so a grid without columns gets one first.
    if (m_colCount <= 0) {
        SetColumnCount(1);
    }
    if (row < 0) {
        row = m_rowCount;
    }
    // The height entry and the cells go in before the count rises: InsertCells compares `row` with
    // the old count, and SetRowHeight afterwards needs an entry to write to. SetRowHeight also
    // marks the offsets stale for this direct insert.
    m_rowHeights.insert(m_rowHeights.begin() + row, 0);
    InsertCells(row, 1);
    ++m_rowCount;
    SetItemText(row, 0, heading);
    SetRowHeight(row, MeasureText(heading, true).height());
    UpdateScrollBars();
    // The rows from the new one down have moved.
    viewport()->update();
    return row;
}

bool CGridCtrl::DeleteAllItems() {
    // This runs while the cells still exist, so that the focus cell can be left with its
    // notification. SelectRange may keep some cells selected, or do nothing when selection is off,
    // so the set is emptied again below.
    ClearSelection();
    m_colWidths.clear();
    m_rowHeights.clear();
    m_selectedCells.clear();
    m_cells.clear();
    m_focusCell = CellId();
    m_rowCount = m_colCount = m_fixedRowCount = m_fixedColCount = 0;
    m_rowOffsetsStale = m_colOffsetsStale = true;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cells

bool CGridCtrl::SetItem(const GridItem& item) {
    // The mask names the fields to copy, and the others keep their values. No repaint is
    // requested, so a change that should show needs one from the caller.
    GridCell* cell = Cell(item.row, item.col);
    if (!cell) {
        return false;
    }
    if (item.mask & GIM_TEXT) {
        cell->text = item.text;
    }
    if (item.mask & GIM_PARAM) {
        cell->param = item.param;
    }
    if (item.mask & GIM_IMAGE) {
        cell->image = item.image;
    }
    if (item.mask & GIM_STATE) {
        cell->state = item.state;
    }
    if (item.mask & GIM_FORMAT) {
        cell->format = item.format;
    }
    if (item.mask & GIM_BKCOLOR) {
        cell->bkColor = item.bkColor;
    }
    if (item.mask & GIM_FGCOLOR) {
        cell->fgColor = item.fgColor;
    }
    if (item.mask & GIM_FONT) {
        cell->font = FontIndex(item.font);
    }
    return true;
}

bool CGridCtrl::GetItem(GridItem& item) const {
    // The caller fills in row, column and mask; only the fields the mask names are written. When
    // the cell does not exist the item stays as it was.
    const GridCell* cell = Cell(item.row, item.col);
    if (!cell) {
        return false;
    }
    if (item.mask & GIM_TEXT) {
        item.text = GetItemText(item.row, item.col);
    }
    if (item.mask & GIM_PARAM) {
        item.param = cell->param;
    }
    if (item.mask & GIM_IMAGE) {
        item.image = cell->image;
    }
    if (item.mask & GIM_STATE) {
        item.state = cell->state;
    }
    if (item.mask & GIM_FORMAT) {
        item.format = cell->format;
    }
    if (item.mask & GIM_BKCOLOR) {
        item.bkColor = cell->bkColor;
    }
    if (item.mask & GIM_FGCOLOR) {
        item.fgColor = cell->fgColor;
    }
    if (item.mask & GIM_FONT) {
        // A cell stores only an index, so the font is looked up here and handed out as a QFont.
        item.font = CellFont(*cell);
    }
    return true;
}

bool CGridCtrl::SetItemText(int row, int col, const QString& text) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->text = text;
    return true;
}

QString CGridCtrl::GetItemText(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->text : QString();
}

bool CGridCtrl::SetItemImage(int row, int col, int image) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->image = image;
    return true;
}

int CGridCtrl::GetItemImage(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->image : -1;
}

// Keeps m_selectedCells in step with the GCS_SELECTED bit. The new state replaces all bits, so a
// caller that wants to change one reads the old state first, as SetFocusCell and SelectRange do.
bool CGridCtrl::SetItemState(int row, int col, unsigned state) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    const bool wasSelected = cell->state & GCS_SELECTED;
    const bool isSelected = state & GCS_SELECTED;
    if (!wasSelected && isSelected) {
        m_selectedCells.insert(CellId(row, col));
    } else if (wasSelected && !isSelected) {
        m_selectedCells.erase(CellId(row, col));
    }
    cell->state = state;
    return true;
}

unsigned CGridCtrl::GetItemState(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->state : 0;
}

unsigned CGridCtrl::GetItemFormat(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->format : 0;
}

bool CGridCtrl::SetItemBkColor(int row, int col, const QColor& color) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->bkColor = color;
    return true;
}

bool CGridCtrl::SetItemFont(int row, int col, const QFont& font) {
    GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    cell->font = FontIndex(font);
    return true;
}

QFont CGridCtrl::GetItemFont(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? CellFont(*cell) : m_font;
}

// Only the pointer is kept, so the list must outlive its use by the grid. With a null list the
// picture extents are 0.
void CGridCtrl::SetImageList(const ImageList* imageList) {
    m_imageList = imageList;
    m_tiles.clear();
}

void CGridCtrl::SetModified(bool modified, int row, int col) {
    // A row and column both above 0 address one cell; any other pair addresses the flag of the
    // whole grid. Clearing one cell leaves the grid's flag set, as other cells may still be
    // modified.
    if (row > 0 && col > 0) {
        if (GridCell* cell = Cell(row, col)) {
            if (modified) {
                cell->state |= GCS_MODIFIED;
                m_modified = true;
            } else {
                cell->state &= ~GCS_MODIFIED;
            }
        }
    } else {
        m_modified = modified;
    }
    // While the grid as a whole counts as unmodified no cell may carry the mark, so resetting the
    // grid's flag clears all cells too.
    if (!m_modified) {
        for (GridCell& cell : m_cells) {
            cell.state &= ~GCS_MODIFIED;
        }
    }
}

void CGridCtrl::SetSelectionEnabled(bool enabled) {
    // SelectRange does nothing while selection is off, so one of the two calls takes effect on the
    // selection: this one when selection is being turned off, the later one when it is being
    // turned on.
    ClearSelection();
    m_selectionEnabled = enabled;
    ClearSelection();
}

// ---------------------------------------------------------------------------------------------
// Focus, selection, visibility, auto-sizing

void CGridCtrl::RedrawFixedOf(int index, int otherIndex, bool column) {
    // When the focus moves along one column, or along one row, the heading they share looks the
    // same before and after, so it is not redrawn.
    if (index == otherIndex) {
        return;
    }
    if (column) {
        for (int row = 0; row < m_fixedRowCount; ++row) {
            RepaintCell(row, index);
        }
    } else {
        for (int col = 0; col < m_fixedColCount; ++col) {
            RepaintCell(index, col);
        }
    }
}

// Returns the cell that had the focus. An invalid cell such as (-1, -1) takes the focus away, and
// the steps for the new cell are then skipped.
CellId CGridCtrl::SetFocusCell(int row, int col) {
    const CellId next(row, col);
    if (next == m_focusCell) {
        return m_focusCell;
    }
    const CellId prev = m_focusCell;
    // The member changes before the first notification: during GN_FOCUSCHANGING it already names
    // the new cell, while the old one still carries GCS_FOCUSED. By GN_FOCUSCHANGED both cells
    // have their new state.
    m_focusCell = next;
    if (IsValid(prev)) {
        Notify(GN_FOCUSCHANGING, prev.row, prev.col);
        SetItemState(prev.row, prev.col, GetItemState(prev.row, prev.col) & ~GCS_FOCUSED);
        RepaintCell(prev.row, prev.col);
        RedrawFixedOf(prev.col, next.col, true);
        RedrawFixedOf(prev.row, next.row, false);
    }
    if (IsValid(next)) {
        SetItemState(next.row, next.col, GetItemState(next.row, next.col) | GCS_FOCUSED);
        RepaintCell(next.row, next.col);
        RedrawFixedOf(next.col, prev.col, true);
        RedrawFixedOf(next.row, prev.row, false);
        Notify(GN_FOCUSCHANGED, next.row, next.col);
    }
    return prev;
}

// Computes where one line step leads without moving the bar. A forward step adds the size of the
// first row or column shown, a backward step takes off the size of the one before it. With rows of
// 20 and pos 40 that gives 60 or 20; a bar maximum of 50 would cut the forward step to 50. At
// either end pos comes back unchanged.
int CGridCtrl::LineScrolled(Qt::Orientation orientation, int pos, bool forward) const {
    const bool vertical = orientation == Qt::Vertical;
    const std::vector<int>& offsets = vertical ? RowOffsets() : ColOffsets();
    const std::vector<int>& sizes = vertical ? m_rowHeights : m_colWidths;
    const int fixed = vertical ? m_fixedRowCount : m_fixedColCount;
    const int count = vertical ? m_rowCount : m_colCount;
    const int scrollMax = vertical ? m_vScrollMax : m_hScrollMax;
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

// Turns a bar position into the start of the row or column shown first. With rows of 20, position
// 25 gives 40. When there is nothing to scroll the origin is 0.
int CGridCtrl::ScrolledOrigin(Qt::Orientation orientation, int pos) const {
    const bool vertical = orientation == Qt::Vertical;
    const std::vector<int>& offsets = vertical ? RowOffsets() : ColOffsets();
    const int fixed = vertical ? m_fixedRowCount : m_fixedColCount;
    const int count = vertical ? m_rowCount : m_colCount;
    const int first = FirstIndexAtOffset(offsets, fixed, count, pos);
    return first < count ? offsets[first] - offsets[fixed] : 0;
}

void CGridCtrl::TakeFocusForScroll() {
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void CGridCtrl::EnsureVisible(int row, int col) {
    if (!IsValid(CellId(row, col))) {
        return;
    }
    // The range includes a last row or column that is only partly shown; the check at the end
    // deals with a cell that is still cut off.
    const CellRange range = GetVisibleScrollRange();
    int hPos = horizontalScrollBar()->value();
    int vPos = verticalScrollBar()->value();
    // Each step passes one column. With columns 2 to 5 shown and column 8 wanted, three steps
    // follow; a negative count runs no step, so only the loop for the needed direction has an
    // effect. The bars are set once, after all steps.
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
    // The focus is taken only if the grid really scrolls; asking for a cell already in the range
    // leaves it where it is.
    if (col - range.maxCol > 0 || range.minCol - col > 0 || row - range.maxRow > 0 ||
        range.minRow - row > 0) {
        TakeFocusForScroll();
        horizontalScrollBar()->setValue(hPos);
        verticalScrollBar()->setValue(vPos);
    }
    QRect rect;
    // The bars have moved by now, so the rectangle reflects the new position. One more line step
    // brings in a cell that crosses the right or bottom edge.
    if (GetCellRect(row, col, &rect)) {
        if (rect.right() > viewport()->width()) {
            OnHScroll(SB_LINERIGHT);
        }
        if (rect.bottom() > viewport()->height()) {
            OnVScroll(SB_LINEDOWN);
        }
    }
}

// The new selection is the range together with m_prevSelectedCells. An invalid range adds nothing,
// which is how ClearSelection uses it.
void CGridCtrl::SelectRange(int minRow, int minCol, int maxRow, int maxCol) {
    if (!m_selectionEnabled) {
        return;
    }
    const CellRange range(minRow, minCol, maxRow, maxCol);
    // SetItemState erases from m_selectedCells, so the loop walks over a copy.
    const std::set<CellId> selected = m_selectedCells;
    for (const CellId& cell : selected) {
        if (IsValid(cell)) {
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GCS_SELECTED);
            // A cell inside the new range is invalidated further down when it is selected again,
            // so it is left out here.
            if (!range.Contains(cell.row, cell.col)) {
                InvalidateCell(cell.row, cell.col);
            }
        }
    }
    for (const CellId& cell : m_prevSelectedCells) {
        if (IsValid(cell)) {
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GCS_SELECTED);
            InvalidateCell(cell.row, cell.col);
        }
    }
    if (IsValid(range)) {
        for (int row = range.minRow; row <= range.maxRow; ++row) {
            for (int col = range.minCol; col <= range.maxCol; ++col) {
                const unsigned state = GetItemState(row, col);
                // Cells already restored from m_prevSelectedCells have been marked and
                // invalidated, so they are skipped.
                if (!(state & GCS_SELECTED)) {
                    SetItemState(row, col, state | GCS_SELECTED);
                    InvalidateCell(row, col);
                }
            }
        }
    }
}

// The focus cell goes as well, even when selection is turned off and SelectRange returns at once.
void CGridCtrl::ClearSelection() {
    SelectRange(-1, -1, -1, -1);
    SetFocusCell(-1, -1);
}

int CGridCtrl::PictureExtentWidth(int image) const {
    // The list reports a picture's rectangle one pixel larger than the picture.
    return m_imageList && m_imageList->HasImage(image) ? m_imageList->GetImageSize().width() + 1
                                                       : 0;
}

int CGridCtrl::PictureExtentHeight(int image) const {
    return m_imageList && m_imageList->HasImage(image) ? m_imageList->GetImageSize().height() + 1
                                                       : 0;
}

QSize CGridCtrl::MeasureCell(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    if (!cell) {
        return QSize(0, 0);
    }
    // Cells in a fixed row or column are measured in semi-bold, whose text can be wider than the
    // regular face.
    const bool fixed = row < m_fixedRowCount || col < m_fixedColCount;
    const QFontMetrics metrics(fixed ? SemiBold(CellFont(*cell)) : CellFont(*cell), viewport());
    const int textWidth = metrics.horizontalAdvance(GetItemText(row, col));
    // With text 50 wide, a margin of 4 and a picture 16 wide, the width is 50 + 16 + 17 = 83. The
    // height is that of the text with its margins or that of the picture, whichever is larger.
    const int width = textWidth + 4 * m_margin + PictureExtentWidth(cell->image);
    const int height = std::max(metrics.height() + 2 * m_margin, PictureExtentHeight(cell->image));
    return QSize(width, height);
}

// Measures text that need not be in a cell: the grid's own font, one margin on each side and no
// picture. The height does not depend on the text, so an empty heading still gives InsertRow a row
// of normal height.
QSize CGridCtrl::MeasureText(const QString& text, bool semiBold) const {
    const QFontMetrics metrics(semiBold ? SemiBold(m_font) : m_font, viewport());
    return QSize(metrics.horizontalAdvance(text) + 2 * m_margin, metrics.height() + 2 * m_margin);
}

int CGridCtrl::PictureColumnWidth() const {
    const int picture = m_imageList ? m_imageList->GetImageSize().width() : 0;
    return picture + 2 * m_margin;
}

bool CGridCtrl::AutoSizeColumn(int col) {
    if (col < 0 || col >= m_colCount) {
        return false;
    }
    // Fixed rows are measured too, so the heading fits as well. A grid without rows gives width 0.
    int width = 0;
    for (int row = 0; row < m_rowCount; ++row) {
        width = std::max(width, MeasureCell(row, col).width());
    }
    SetColumnWidth(col, width);
    UpdateScrollBars();
    return true;
}

bool CGridCtrl::AutoSizeRow(int row) {
    if (row < 0 || row >= m_rowCount) {
        return false;
    }
    int height = 0;
    for (int col = 0; col < m_colCount; ++col) {
        height = std::max(height, MeasureCell(row, col).height());
    }
    SetRowHeight(row, height);
    UpdateScrollBars();
    return true;
}

void CGridCtrl::AutoSize() {
    // Old sizes are cleared first, as the loop only ever raises them. One pass measures each cell
    // once for both its column and its row, where calling AutoSizeColumn and AutoSizeRow for each
    // would measure it twice.
    std::fill(m_colWidths.begin(), m_colWidths.end(), 0);
    std::fill(m_rowHeights.begin(), m_rowHeights.end(), 0);
    for (int col = 0; col < m_colCount; ++col) {
        for (int row = 0; row < m_rowCount; ++row) {
            const QSize size = MeasureCell(row, col);
            m_colWidths[col] = std::max(m_colWidths[col], size.width());
            m_rowHeights[row] = std::max(m_rowHeights[row], size.height());
        }
    }
    m_rowOffsetsStale = m_colOffsetsStale = true;
    UpdateScrollBars();
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Geometry

CellId CGridCtrl::GetFirstScrolledCell() const {
    // Bar positions are pixels, but the scrolled part starts at a whole row and column, so a
    // position in between rounds up to the next one.
    return CellId(
        FirstIndexAtOffset(RowOffsets(), m_fixedRowCount, m_rowCount, verticalScrollBar()->value()),
        FirstIndexAtOffset(ColOffsets(), m_fixedColCount, m_colCount,
                           horizontalScrollBar()->value()));
}

// Adds up sizes from the header on until the edge of the viewport is reached; the cell that
// reaches it counts as visible even if cut. With a header of 20, rows of 20 and a viewport 70
// high, the sums are 40, 60 and 80, so the third row is the last. The sum stays at 80, unclipped,
// which lets GetFullyVisibleScrollRange see that the row is cut.
CGridCtrl::VisibleExtent CGridCtrl::ComputeVisibleExtent() const {
    const CellId topLeft = GetFirstScrolledCell();
    const int clientRight = viewport()->width();
    const int clientBottom = viewport()->height();
    VisibleExtent extent;
    int bottom = GetHeaderHeight();
    int row = topLeft.row;
    for (; row < m_rowCount; ++row) {
        bottom += m_rowHeights[row];
        if (bottom >= clientBottom) {
            break;
        }
    }
    int right = GetHeaderWidth();
    int col = topLeft.col;
    for (; col < m_colCount; ++col) {
        right += m_colWidths[col];
        if (right >= clientRight) {
            break;
        }
    }
    // A loop that runs out of rows or columns ends one past the last, hence the min.
    extent.range = CellRange(topLeft.row, topLeft.col, std::min(row, m_rowCount - 1),
                             std::min(col, m_colCount - 1));
    extent.right = right;
    extent.bottom = bottom;
    return extent;
}

CellRange CGridCtrl::GetVisibleScrollRange(QPoint* reached) const {
    const VisibleExtent extent = ComputeVisibleExtent();
    if (reached) {
        *reached = QPoint(std::min(extent.right, viewport()->width()),
                          std::min(extent.bottom, viewport()->height()));
    }
    return extent.range;
}

CellRange CGridCtrl::GetFullyVisibleScrollRange() const {
    const VisibleExtent extent = ComputeVisibleExtent();
    CellRange range = extent.range;
    // The comparison is strict because a row that ends exactly at the edge is shown whole.
    if (extent.bottom > viewport()->height() && range.maxRow > 0) {
        --range.maxRow;
    }
    if (extent.right > viewport()->width() && range.maxCol > 0) {
        --range.maxCol;
    }
    return range;
}

bool CGridCtrl::GetCellPosition(int row, int col, QPoint* pos) const {
    if (!IsValid(CellId(row, col))) {
        return false;
    }
    const CellId topLeft = GetFirstScrolledCell();
    // Cells scrolled away above or to the left have no position. Cells beyond the right or bottom
    // edge do get one, outside the viewport, and `pos` is written only on success.
    if ((col >= m_fixedColCount && col < topLeft.col) ||
        (row >= m_fixedRowCount && row < topLeft.row)) {
        return false;
    }
    const std::vector<int>& colOffsets = ColOffsets();
    const std::vector<int>& rowOffsets = RowOffsets();
    // Fixed columns stay put; the others shift so that the first scrolled column meets the header.
    // With a fixed column of 30, the others 50 wide and column 3 shown first, column 4 is at 30 +
    // 180 - 130 = 80.
    const int x = col < m_fixedColCount
                      ? colOffsets[col]
                      : colOffsets[m_fixedColCount] + colOffsets[col] - colOffsets[topLeft.col];
    const int y = row < m_fixedRowCount
                      ? rowOffsets[row]
                      : rowOffsets[m_fixedRowCount] + rowOffsets[row] - rowOffsets[topLeft.row];
    *pos = QPoint(x, y);
    return true;
}

bool CGridCtrl::GetCellRect(int row, int col, QRect* rect) const {
    QPoint pos;
    if (!GetCellPosition(row, col, &pos)) {
        return false;
    }
    *rect = QRect(pos, QSize(m_colWidths[col], m_rowHeights[row]));
    return true;
}

bool CGridCtrl::GetCellTextRect(int row, int col, QRect* rect) const {
    if (!GetCellRect(row, col, rect)) {
        return false;
    }
    // Only the left edge moves, past one margin and the picture; the right edge stays that of the
    // cell.
    rect->setLeft(rect->left() + m_margin + PictureExtentWidth(GetItemImage(row, col)));
    return true;
}

bool CGridCtrl::IsCellVisible(int row, int col) const {
    QPoint pos;
    if (!GetCellPosition(row, col, &pos)) {
        return false;
    }
    // Testing the top left corner is enough, so a cell that is partly cut off counts as visible.
    return pos.x() < viewport()->width() && pos.y() < viewport()->height();
}

CellId CGridCtrl::HitTestCell(QPoint point, bool allowFixed) const {
    const CellId topLeft = GetFirstScrolledCell();
    // Each axis is searched separately, so a point can hit a row but no column, and the result
    // then has -1 for the column only.
    const auto hit = [allowFixed](const std::vector<int>& offsets, int fixed, int count, int first,
                                  int coord) {
        if (coord < 0) {
            return -1;
        }
        const int fixedSize = offsets[fixed];
        // The header does not scroll, so its coordinates are compared with the offsets directly.
        // Unless fixed cells are allowed, a point there hits nothing.
        if (coord < fixedSize) {
            return allowFixed ? IndexContaining(offsets, 0, fixed, coord) : -1;
        }
        // Undoes the shift GetCellPosition applies. With a header of 30, columns of 50 and column
        // 3 first at offset 130, x = 85 becomes 185, which lies in column 4 from 180 to 230.
        return IndexContaining(offsets, first, count, coord - fixedSize + offsets[first]);
    };
    const int col = hit(ColOffsets(), m_fixedColCount, m_colCount, topLeft.col, point.x());
    const int row = hit(RowOffsets(), m_fixedRowCount, m_rowCount, topLeft.row, point.y());
    return CellId(row, col);
}

bool CGridCtrl::IsCellEditable(int row, int col) const {
    return m_editable && !(GetItemState(row, col) & GCS_READONLY);
}

bool CGridCtrl::RepaintCell(int row, int col) {
    QRect rect;
    // False tells the caller that the cell is not on screen and no repaint was requested.
    if (!IsCellVisible(row, col) || !GetCellRect(row, col, &rect)) {
        return false;
    }
    viewport()->update(rect);
    return true;
}

void CGridCtrl::InvalidateCell(int row, int col) {
    QRect rect;
    if (IsCellVisible(row, col) && GetCellRect(row, col, &rect)) {
        // The area is one pixel larger to the right and below than the one RepaintCell uses, so it
        // also takes in the first pixels of the neighbouring cells.
        viewport()->update(rect.adjusted(0, 0, 1, 1));
    }
}

// Has to follow a change in counts or sizes, once the stale flags are set, because the header and
// total sizes are read from the offsets.
void CGridCtrl::UpdateScrollBars() {
    const int fixedW = GetHeaderWidth();
    const int fixedH = GetHeaderHeight();
    const int areaWidth = viewport()->width() - fixedW;
    const int areaHeight = viewport()->height() - fixedH;
    // When the header fills the viewport there is no area left to scroll, and the bars keep their
    // present settings.
    if (areaWidth <= 0 || areaHeight <= 0) {
        return;
    }
    if (!IsValid(GetFullyVisibleScrollRange())) {
        return;
    }
    const int scrollHeight = GetTotalHeight() - fixedH;
    const int scrollWidth = GetTotalWidth() - fixedW;
    // These hold the last pixel of the scrolled part, counted from 0, and 0 when everything fits.
    m_vScrollMax = areaHeight < scrollHeight ? scrollHeight - 1 : 0;
    m_hScrollMax = areaWidth < scrollWidth ? scrollWidth - 1 : 0;
    // A bar's range runs to the largest top position: the range less the page, plus one.
    verticalScrollBar()->setPageStep(areaHeight);
    horizontalScrollBar()->setPageStep(areaWidth);
    // For 500 pixels of rows in an area of 200, m_vScrollMax is 499 and the bar runs to 499 - 200
    // + 1 = 300, where the last page ends with the last row. Qt pulls a value beyond the new range
    // back into it.
    verticalScrollBar()->setRange(0, m_vScrollMax > 0 ? m_vScrollMax - areaHeight + 1 : 0);
    horizontalScrollBar()->setRange(0, m_hScrollMax > 0 ? m_hScrollMax - areaWidth + 1 : 0);
}
