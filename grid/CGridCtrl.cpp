#include "grid/CGridCtrl.h"

#include "grid/GridInPlaceEdit.h"
#include "grid/GridListener.h"
#include "grid/ImageList.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kWheelDelta = 120;

// The first index at or after `fixed` whose running offset, counted from the end of the fixed
// part, reaches `pos`; the last index at most. `offsets` holds count + 1 running sums.
int FirstIndexAtOffset(const std::vector<int>& offsets, int fixed, int count, int pos) {
    if (count <= fixed) {
        return fixed;
    }
    const int target = offsets[fixed] + pos;
    const auto first = offsets.begin() + fixed;
    const auto last = offsets.begin() + (count - 1);
    return static_cast<int>(std::lower_bound(first, last, target) - offsets.begin());
}

// The index whose span [offsets[i], offsets[i + 1]) holds `coord`, searched in [from, to);
// -1 when none does.
int IndexContaining(const std::vector<int>& offsets, int from, int to, int coord) {
    if (from >= to) {
        return -1;
    }
    const auto begin = offsets.begin() + from + 1;
    const auto end = offsets.begin() + to + 1;
    const auto it = std::upper_bound(begin, end, coord);
    return it == end ? -1 : static_cast<int>(it - offsets.begin()) - 1;
}

void RebuildOffsets(const std::vector<int>& sizes, std::vector<int>& offsets) {
    offsets.resize(sizes.size() + 1);
    offsets[0] = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        offsets[i + 1] = offsets[i] + sizes[i];
    }
}

QFont SemiBold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

int TextFlags(unsigned format) {
    int flags = 0;
    if (format & DT_CENTER) {
        flags |= Qt::AlignHCenter;
    } else if (format & DT_RIGHT) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER) {
            flags |= Qt::AlignVCenter;
        } else if (format & DT_BOTTOM) {
            flags |= Qt::AlignBottom;
        } else {
            flags |= Qt::AlignTop;
        }
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK) {
            flags |= Qt::TextWordWrap;
        }
    }
    return flags;
}

Qt::Alignment EditAlignment(unsigned format) {
    if (format & DT_RIGHT) {
        return Qt::AlignRight;
    }
    if (format & DT_CENTER) {
        return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}

// A one-pixel rectangle outline on the outermost pixels of `rect`.
void FrameRect(QPainter& painter, const QRect& rect, const QColor& color) {
    painter.fillRect(rect.x(), rect.y(), rect.width(), 1, color);
    painter.fillRect(rect.x(), rect.bottom(), rect.width(), 1, color);
    painter.fillRect(rect.x(), rect.y(), 1, rect.height(), color);
    painter.fillRect(rect.right(), rect.y(), 1, rect.height(), color);
}

bool IsEditChainKey(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// True while any grid of the process handles a resize; a nested resize does nothing.
bool g_inResize = false;

} // namespace

CGridCtrl::CGridCtrl(int rows, int cols, int fixedRows, int fixedCols, QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    // The grid takes the keyboard focus itself, on a left press and after telling the listener;
    // a right press leaves it alone. So the click focus Qt gives before a press arrives goes to
    // whichever widget has the focus already (an open edit, say), which changes nothing.
    viewport()->setFocusPolicy(Qt::ClickFocus);
    FollowFocus(QApplication::focusWidget());
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FollowFocus(now); });
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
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
    if (m_editor) {
        m_editor->Detach();
    }
    SetListener(nullptr);
}

void CGridCtrl::SetListener(GridListener* listener) {
    if (m_listener) {
        std::erase(m_listener->m_grids, this);
    }
    m_listener = listener;
    if (m_listener) {
        m_listener->m_grids.push_back(this);
    }
}

void CGridCtrl::FollowFocus(QWidget* focusWidget) {
    viewport()->setFocusProxy(focusWidget && focusWidget != viewport() ? focusWidget : this);
}

// ---------------------------------------------------------------------------------------------
// Font

void CGridCtrl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        ApplyFont(font());
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

void CGridCtrl::ApplyFont(const QFont& font) {
    m_font = font;
    for (auto& row : m_rows) {
        for (auto& cell : row) {
            cell->font = font;
        }
    }
    const QFontMetrics metrics(m_font, viewport());
    m_margin = metrics.horizontalAdvance(QLatin1Char(' '));
    m_defaultRowHeight = metrics.height() + std::max(0, metrics.leading()) + 2 * m_margin;
    m_defaultColWidth = 2 * (m_margin + 6 * metrics.averageCharWidth());
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Dimensions

GridCell* CGridCtrl::Cell(int row, int col) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        return nullptr;
    }
    const auto& cells = m_rows[row];
    if (col < 0 || col >= static_cast<int>(cells.size())) {
        return nullptr;
    }
    return cells[col].get();
}

const std::vector<int>& CGridCtrl::RowOffsets() const {
    if (m_rowOffsetsStale) {
        RebuildOffsets(m_rowHeights, m_rowOffsets);
        m_rowOffsetsStale = false;
    }
    return m_rowOffsets;
}

const std::vector<int>& CGridCtrl::ColOffsets() const {
    if (m_colOffsetsStale) {
        RebuildOffsets(m_colWidths, m_colOffsets);
        m_colOffsetsStale = false;
    }
    return m_colOffsets;
}

void CGridCtrl::ReleaseAndDeleteRow(int row) {
    for (int col = 0; col < static_cast<int>(m_rows[row].size()); ++col) {
        ReleaseCell(*m_rows[row][col], row, col);
    }
    m_rows[row].clear();
}

bool CGridCtrl::SetRowCount(int rows) {
    if (rows < 0) {
        return false;
    }
    if (rows == m_rowCount) {
        return true;
    }
    if (rows < m_fixedRowCount) {
        m_fixedRowCount = rows;
    }
    if (m_focusCell.row >= rows) {
        SetFocusCell(-1, -1);
    }
    for (int row = rows; row < m_rowCount; ++row) {
        ReleaseAndDeleteRow(row);
    }
    const int oldCount = m_rowCount;
    m_rowCount = rows;
    m_rows.resize(std::min<std::size_t>(m_rows.size(), rows));
    m_rowHeights.resize(rows, m_defaultRowHeight);
    for (int row = oldCount; row < rows; ++row) {
        std::vector<std::unique_ptr<GridCell>> cells;
        cells.reserve(m_colCount);
        m_rows.push_back(std::move(cells));
        for (int col = 0; col < m_colCount; ++col) {
            m_rows[row].push_back(NewCell(row, col));
        }
    }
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
    for (int row = 0; row < m_rowCount; ++row) {
        for (int col = cols; col < m_colCount; ++col) {
            ReleaseCell(*m_rows[row][col], row, col);
        }
    }
    const int oldCount = m_colCount;
    m_colCount = cols;
    m_colWidths.resize(cols, m_defaultColWidth);
    for (int row = 0; row < m_rowCount; ++row) {
        auto& cells = m_rows[row];
        cells.resize(std::min(static_cast<int>(cells.size()), cols));
        for (int col = oldCount; col < cols; ++col) {
            cells.push_back(NewCell(row, col));
        }
    }
    m_colOffsetsStale = true;
    UpdateScrollBars();
    viewport()->update();
    return true;
}

bool CGridCtrl::SetFixedRowCount(int fixedRows) {
    if (fixedRows < 0) {
        return false;
    }
    if (fixedRows > m_rowCount) {
        SetRowCount(fixedRows);
    }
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
    if (m_focusCell.col < fixedCols) {
        SetFocusCell(-1, -1);
    }
    m_fixedColCount = fixedCols;
    viewport()->update();
    return true;
}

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

int CGridCtrl::GetRowHeight(int row) const {
    return row >= 0 && row < m_rowCount ? m_rowHeights[row] : -1;
}

int CGridCtrl::GetColumnWidth(int col) const {
    return col >= 0 && col < m_colCount ? m_colWidths[col] : -1;
}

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

std::unique_ptr<GridCell> CGridCtrl::NewCell(int row, int col) const {
    auto cell = std::make_unique<GridCell>();
    if (row > 0 && col >= 0 && col < m_colCount) {
        cell->format = GetItemFormat(row - 1, col);
    }
    cell->font = m_font;
    return cell;
}

void CGridCtrl::ReleaseCell(GridCell& cell, int row, int col) {
    SetItemState(row, col, 0);
    cell.text.clear();
}

int CGridCtrl::InsertRow(const QString& heading, int row) {
    if (row >= 0 && row >= m_rowCount) {
        return -1;
    }
    ClearSelection();
    if (m_colCount <= 0) {
        SetColumnCount(1);
    }
    if (row < 0) {
        row = m_rowCount;
    }
    m_rowHeights.insert(m_rowHeights.begin() + row, 0);
    m_rows.insert(m_rows.begin() + row, std::vector<std::unique_ptr<GridCell>>());
    ++m_rowCount;
    for (int col = 0; col < m_colCount; ++col) {
        m_rows[row].push_back(NewCell(row, col));
    }
    SetItemText(row, 0, heading);
    SetRowHeight(row, MeasureText(heading, true).height());
    UpdateScrollBars();
    // The rows from the new one down have moved.
    viewport()->update();
    return row;
}

bool CGridCtrl::DeleteAllItems() {
    ClearSelection();
    m_colWidths.clear();
    m_rowHeights.clear();
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        ReleaseAndDeleteRow(row);
    }
    m_rows.clear();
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
        cell->font = item.font;
    }
    return true;
}

bool CGridCtrl::GetItem(GridItem& item) const {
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
        item.font = cell->font;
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
    cell->font = font;
    return true;
}

QFont CGridCtrl::GetItemFont(int row, int col) const {
    const GridCell* cell = Cell(row, col);
    return cell ? cell->font : m_font;
}

void CGridCtrl::SetImageList(const ImageList* imageList) {
    m_imageList = imageList;
    m_tiles.clear();
}

void CGridCtrl::SetModified(bool modified, int row, int col) {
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
    if (!m_modified) {
        for (auto& cells : m_rows) {
            for (auto& cell : cells) {
                cell->state &= ~GCS_MODIFIED;
            }
        }
    }
}

void CGridCtrl::SetSelectionEnabled(bool enabled) {
    ClearSelection();
    m_selectionEnabled = enabled;
    ClearSelection();
}

// ---------------------------------------------------------------------------------------------
// Focus, selection, visibility, auto-sizing

void CGridCtrl::RedrawFixedOf(int index, int otherIndex, bool column) {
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

CellId CGridCtrl::SetFocusCell(int row, int col) {
    const CellId next(row, col);
    if (next == m_focusCell) {
        return m_focusCell;
    }
    const CellId prev = m_focusCell;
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

void CGridCtrl::TakeFocusForScroll() {
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void CGridCtrl::EnsureVisible(int row, int col) {
    if (!IsValid(CellId(row, col))) {
        return;
    }
    const CellRange range = GetVisibleScrollRange();
    int hPos = horizontalScrollBar()->value();
    int vPos = verticalScrollBar()->value();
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
    if (GetCellRect(row, col, &rect)) {
        if (rect.right() > viewport()->width()) {
            OnHScroll(SB_LINERIGHT);
        }
        if (rect.bottom() > viewport()->height()) {
            OnVScroll(SB_LINEDOWN);
        }
    }
}

void CGridCtrl::SelectRange(int minRow, int minCol, int maxRow, int maxCol) {
    if (!m_selectionEnabled) {
        return;
    }
    const CellRange range(minRow, minCol, maxRow, maxCol);
    const std::set<CellId> selected = m_selectedCells;
    for (const CellId& cell : selected) {
        if (IsValid(cell)) {
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GCS_SELECTED);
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
                if (!(state & GCS_SELECTED)) {
                    SetItemState(row, col, state | GCS_SELECTED);
                    InvalidateCell(row, col);
                }
            }
        }
    }
}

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
    const bool fixed = row < m_fixedRowCount || col < m_fixedColCount;
    const QFontMetrics metrics(fixed ? SemiBold(cell->font) : cell->font, viewport());
    const int textWidth = metrics.horizontalAdvance(GetItemText(row, col));
    const int width = textWidth + 4 * m_margin + PictureExtentWidth(cell->image);
    const int height = std::max(metrics.height() + 2 * m_margin, PictureExtentHeight(cell->image));
    return QSize(width, height);
}

QSize CGridCtrl::MeasureText(const QString& text, bool semiBold) const {
    const QFontMetrics metrics(semiBold ? SemiBold(m_font) : m_font, viewport());
    return QSize(metrics.horizontalAdvance(text) + 2 * m_margin, metrics.height() + 2 * m_margin);
}

bool CGridCtrl::AutoSizeColumn(int col) {
    if (col < 0 || col >= m_colCount) {
        return false;
    }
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
    return CellId(
        FirstIndexAtOffset(RowOffsets(), m_fixedRowCount, m_rowCount, verticalScrollBar()->value()),
        FirstIndexAtOffset(ColOffsets(), m_fixedColCount, m_colCount,
                           horizontalScrollBar()->value()));
}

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
    if ((col >= m_fixedColCount && col < topLeft.col) ||
        (row >= m_fixedRowCount && row < topLeft.row)) {
        return false;
    }
    const std::vector<int>& colOffsets = ColOffsets();
    const std::vector<int>& rowOffsets = RowOffsets();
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
    rect->setLeft(rect->left() + m_margin + PictureExtentWidth(GetItemImage(row, col)));
    return true;
}

bool CGridCtrl::IsCellVisible(int row, int col) const {
    QPoint pos;
    if (!GetCellPosition(row, col, &pos)) {
        return false;
    }
    return pos.x() < viewport()->width() && pos.y() < viewport()->height();
}

CellId CGridCtrl::HitTestCell(QPoint point, bool allowFixed) const {
    const CellId topLeft = GetFirstScrolledCell();
    const auto hit = [allowFixed](const std::vector<int>& offsets, int fixed, int count, int first,
                                  int coord) {
        if (coord < 0) {
            return -1;
        }
        const int fixedSize = offsets[fixed];
        if (coord < fixedSize) {
            return allowFixed ? IndexContaining(offsets, 0, fixed, coord) : -1;
        }
        return IndexContaining(offsets, first, count, coord - fixedSize + offsets[first]);
    };
    const int col = m_colCount > m_fixedColCount || point.x() < GetHeaderWidth()
                        ? hit(ColOffsets(), m_fixedColCount, m_colCount, topLeft.col, point.x())
                        : -1;
    const int row = m_rowCount > m_fixedRowCount || point.y() < GetHeaderHeight()
                        ? hit(RowOffsets(), m_fixedRowCount, m_rowCount, topLeft.row, point.y())
                        : -1;
    return CellId(row, col);
}

bool CGridCtrl::IsCellEditable(int row, int col) const {
    return m_editable && !(GetItemState(row, col) & GCS_READONLY);
}

bool CGridCtrl::RepaintCell(int row, int col) {
    QRect rect;
    if (!IsCellVisible(row, col) || !GetCellRect(row, col, &rect)) {
        return false;
    }
    viewport()->update(rect);
    return true;
}

void CGridCtrl::InvalidateCell(int row, int col) {
    QRect rect;
    if (IsCellVisible(row, col) && GetCellRect(row, col, &rect)) {
        viewport()->update(rect.adjusted(0, 0, 1, 1));
    }
}

void CGridCtrl::UpdateScrollBars() {
    const int fixedW = GetHeaderWidth();
    const int fixedH = GetHeaderHeight();
    const int areaWidth = viewport()->width() - fixedW;
    const int areaHeight = viewport()->height() - fixedH;
    if (areaWidth <= 0 || areaHeight <= 0) {
        return;
    }
    if (!IsValid(GetFullyVisibleScrollRange())) {
        return;
    }
    const int scrollHeight = GetTotalHeight() - fixedH;
    const int scrollWidth = GetTotalWidth() - fixedW;
    m_vScrollMax = areaHeight < scrollHeight ? scrollHeight - 1 : 0;
    m_hScrollMax = areaWidth < scrollWidth ? scrollWidth - 1 : 0;
    // A bar's range runs to the largest top position: the range less the page, plus one.
    verticalScrollBar()->setPageStep(areaHeight);
    horizontalScrollBar()->setPageStep(areaWidth);
    verticalScrollBar()->setRange(0, m_vScrollMax > 0 ? m_vScrollMax - areaHeight + 1 : 0);
    horizontalScrollBar()->setRange(0, m_hScrollMax > 0 ? m_hScrollMax - areaWidth + 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CGridCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    PaintAll(painter, event->rect());
    DrawTrackingLine(painter);
}

void CGridCtrl::PaintAll(QPainter& painter, const QRect& clip) {
    if (clip.isEmpty()) {
        return;
    }
    const int fixedW = GetHeaderWidth();
    const int fixedH = GetHeaderHeight();
    const CellId topLeft = GetFirstScrolledCell();
    QPoint reached;
    const CellRange range = GetVisibleScrollRange(&reached);
    FillBackground(painter, clip, reached);

    const auto rowsInClip = [&](int firstRow, int lastRow, int y, auto&& drawRow) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const int height = m_rowHeights[row];
            if (y > clip.bottom()) {
                break;
            }
            if (y + height - 1 >= clip.top()) {
                drawRow(row, y, height);
            }
            y += height;
        }
    };
    const auto colsInClip = [&](int firstCol, int lastCol, int x, auto&& drawCell) {
        for (int col = firstCol; col <= lastCol; ++col) {
            const int width = m_colWidths[col];
            if (x > clip.right()) {
                break;
            }
            if (x + width - 1 >= clip.left()) {
                drawCell(col, x, width);
            }
            x += width;
        }
    };

    // The fixed corner.
    int y = 0;
    for (int row = 0; row < m_fixedRowCount; ++row) {
        int x = 0;
        for (int col = 0; col < m_fixedColCount; ++col) {
            DrawHeaderCell(painter, row, col, QRect(x, y, m_colWidths[col], m_rowHeights[row]));
            x += m_colWidths[col];
        }
        y += m_rowHeights[row];
    }
    // The fixed columns of the visible rows, the fixed rows of the visible columns.
    rowsInClip(topLeft.row, range.maxRow, fixedH, [&](int row, int top, int height) {
        colsInClip(0, m_fixedColCount - 1, 0, [&](int col, int left, int width) {
            DrawHeaderCell(painter, row, col, QRect(left, top, width, height));
        });
    });
    rowsInClip(0, m_fixedRowCount - 1, 0, [&](int row, int top, int height) {
        colsInClip(topLeft.col, range.maxCol, fixedW, [&](int col, int left, int width) {
            DrawHeaderCell(painter, row, col, QRect(left, top, width, height));
        });
    });
    // The normal cells.
    rowsInClip(topLeft.row, range.maxRow, fixedH, [&](int row, int top, int height) {
        colsInClip(topLeft.col, range.maxCol, fixedW, [&](int col, int left, int width) {
            DrawBodyCell(painter, row, col, QRect(left, top, width, height));
        });
    });
}

void CGridCtrl::FillBackground(QPainter& painter, const QRect& clip, QPoint reached) {
    // The cells cover everything up to the reached edges, each filling its own background;
    // the window background is what lies beyond.
    const QColor windowBk = palette().color(QPalette::Dark);
    const int right = clip.left() + clip.width();
    const int bottom = clip.top() + clip.height();
    if (reached.x() < right) {
        painter.fillRect(QRect(QPoint(reached.x(), clip.top()), QPoint(right - 1, bottom - 1)),
                         windowBk);
    }
    if (reached.y() < bottom && clip.left() < reached.x()) {
        painter.fillRect(
            QRect(QPoint(clip.left(), reached.y()), QPoint(reached.x() - 1, bottom - 1)), windowBk);
    }
}

void CGridCtrl::DrawCellGridLines(QPainter& painter, const QRect& rect) const {
    // The lines lie on the last pixel column and row of the cell.
    const QColor color(0xC0, 0xC0, 0xC0);
    if (m_gridLines & GVL_VERT) {
        painter.fillRect(rect.right(), rect.top(), 1, rect.height(), color);
    }
    if (m_gridLines & GVL_HORZ) {
        painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, color);
    }
}

QPoint CGridCtrl::BodyPictureOrigin(const QRect& rect, int image) const {
    const int y = rect.top() + (rect.bottom() - rect.top()) / 2 - PictureExtentHeight(image) / 2;
    return QPoint(rect.left() + m_margin, y);
}

std::size_t CGridCtrl::TileKeyHash::operator()(const TileKey& key) const noexcept {
    return qHashMulti(0, key.size.width(), key.size.height(), key.image, key.pictureOrigin.x(),
                      key.pictureOrigin.y(), key.background, key.gridLines);
}

bool CGridCtrl::DrawPlainCell(QPainter& painter, const GridCell& cell, const QRect& rect,
                              const QColor& background) {
    // Cells without text look alike in all but colour and picture, so each look is composed
    // once, grid lines included, and copied from then on.
    constexpr int kMaxTileSide = 128;
    constexpr std::size_t kMaxTiles = 64;
    if (background.alpha() != 255 || rect.isEmpty() || rect.width() > kMaxTileSide ||
        rect.height() > kMaxTileSide) {
        return false;
    }
    const bool hasPicture = PictureExtentWidth(cell.image) > 0;
    const QPoint origin =
        hasPicture ? BodyPictureOrigin(rect, cell.image) - rect.topLeft() : QPoint();
    const QRect tileRect(QPoint(0, 0), rect.size());
    if (hasPicture && !tileRect.contains(QRect(origin, m_imageList->GetImageSize()))) {
        return false;
    }
    const TileKey key{rect.size(), hasPicture ? cell.image : -1, origin, background.rgb(),
                      m_gridLines};
    auto it = m_tiles.find(key);
    if (it == m_tiles.end()) {
        if (m_tiles.size() >= kMaxTiles) {
            m_tiles.clear();
        }
        QPixmap tile(rect.size());
        tile.fill(background);
        QPainter composer(&tile);
        if (hasPicture) {
            m_imageList->Draw(composer, cell.image, origin);
        }
        DrawCellGridLines(composer, tileRect);
        composer.end();
        it = m_tiles.emplace(key, std::move(tile)).first;
    }
    painter.drawPixmap(rect.topLeft(), it->second);
    return true;
}

void CGridCtrl::DrawPicture(QPainter& painter, int image, QPoint topLeft, const QRect& filled,
                            const QColor& background) const {
    if (filled.contains(QRect(topLeft, m_imageList->GetImageSize()))) {
        m_imageList->Draw(painter, image, topLeft, background);
    } else {
        m_imageList->Draw(painter, image, topLeft);
    }
}

void CGridCtrl::DrawCellText(QPainter& painter, const GridCell& cell, const QRect& rect) {
    if (cell.text.isEmpty() || rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const int flags = TextFlags(cell.format);
    // A text without line breaks or tabs that is not word-wrapped takes one line either way.
    const bool oneLine = !(flags & Qt::TextWordWrap) && !cell.text.contains(QLatin1Char('\n')) &&
                         !cell.text.contains(QLatin1Char('\r')) &&
                         !cell.text.contains(QLatin1Char('\t'));
    if (oneLine) {
        m_textCache.Draw(painter, rect,
                         Qt::Alignment(flags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)),
                         cell.text);
    } else {
        painter.drawText(rect, flags, cell.text);
    }
}

bool CGridCtrl::DrawHeaderCell(QPainter& painter, int row, int col, QRect rect) {
    const GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    const QPalette& colors = palette();
    const QColor bk = cell->bkColor.isValid() ? cell->bkColor : colors.color(QPalette::Button);
    painter.fillRect(rect, bk);
    const bool headsFocus = row == m_focusCell.row || col == m_focusCell.col;
    if (IsValid(m_focusCell) && headsFocus) {
        // Pressed: a sunken inner edge.
        const QColor dark = colors.color(QPalette::Shadow);
        const QColor light = colors.color(QPalette::Midlight);
        painter.fillRect(rect.left(), rect.top(), rect.width(), 1, dark);
        painter.fillRect(rect.left(), rect.top(), 1, rect.height(), dark);
        painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, light);
        painter.fillRect(rect.right(), rect.top(), 1, rect.height(), light);
    } else if (rect.width() > 1 && rect.height() > 1) {
        // Raised: highlight along the top and left, dark shadow along the right and bottom.
        const QColor light = colors.color(QPalette::Light);
        const QColor dark = colors.color(QPalette::Shadow);
        painter.fillRect(rect.left() + 1, rect.top(), rect.width() - 1, 1, light);
        painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, light);
        painter.fillRect(rect.right(), rect.top(), 1, rect.height() - 1, dark);
        painter.fillRect(rect.left() + 1, rect.bottom(), rect.width() - 1, 1, dark);
    }
    rect.adjust(1, 1, -1, -1);
    const QRect filled = rect;
    rect.adjust(m_margin, 0, -m_margin, 0);
    if (PictureExtentWidth(cell->image) > 0) {
        DrawPicture(painter, cell->image, rect.topLeft(), filled, bk);
        rect.setLeft(rect.left() + PictureExtentWidth(cell->image) + m_margin);
    }
    if (!cell->text.isEmpty()) {
        painter.setPen(cell->fgColor.isValid() ? cell->fgColor
                                               : colors.color(QPalette::ButtonText));
        painter.setFont(headsFocus ? SemiBold(cell->font) : cell->font);
        DrawCellText(painter, *cell, rect);
    }
    return true;
}

bool CGridCtrl::DrawBodyCell(QPainter& painter, int row, int col, QRect rect) {
    const GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    const QPalette& colors = palette();
    const QColor bk = cell->bkColor.isValid() ? cell->bkColor : colors.color(QPalette::Base);
    const unsigned marks = GCS_FOCUSED | GCS_SELECTED | GCS_DROPHILITED;
    if (cell->text.isEmpty() && !(cell->state & marks) && DrawPlainCell(painter, *cell, rect, bk)) {
        return true;
    }
    const QRect cellRect = rect;
    QColor fg = cell->fgColor.isValid() ? cell->fgColor : colors.color(QPalette::Text);
    QColor fill = bk;
    QRect filled = rect;
    if (bk.alpha() != 255) {
        painter.fillRect(rect, colors.color(QPalette::Base));
    }
    if (cell->state & GCS_FOCUSED) {
        painter.fillRect(rect, bk);
        // The frame lies inside the cell's grid lines.
        FrameRect(painter, rect.adjusted(0, 0, -1, -1), Qt::black);
        rect.adjust(1, 1, -1, -1);
        filled = rect.adjusted(0, 0, -1, -1);
    } else if (cell->state & GCS_SELECTED) {
        fill = colors.color(QPalette::Highlight);
        painter.fillRect(rect, fill);
        fg = colors.color(QPalette::HighlightedText);
    } else {
        painter.fillRect(rect, bk);
    }
    if (cell->state & GCS_DROPHILITED) {
        FrameRect(painter, rect.adjusted(0, 0, -1, -1), Qt::black);
        filled = rect.adjusted(1, 1, -2, -2);
    }
    const int pictureWidth = PictureExtentWidth(cell->image);
    if (pictureWidth > 0) {
        DrawPicture(painter, cell->image, BodyPictureOrigin(rect, cell->image), filled, fill);
    }
    rect.adjust(m_margin, 0, -m_margin, 0);
    if (pictureWidth > 0) {
        rect.setLeft(rect.left() + pictureWidth + m_margin);
    }
    if (!cell->text.isEmpty()) {
        painter.setPen(fg);
        if (painter.font() != cell->font) {
            painter.setFont(cell->font);
        }
        DrawCellText(painter, *cell, rect);
    }
    DrawCellGridLines(painter, cellRect);
    return true;
}

void CGridCtrl::DrawTrackingLine(QPainter& painter) const {
    if (m_trackingLine < 0) {
        return;
    }
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (m_mouseMode == MOUSE_SIZING_COL) {
        painter.fillRect(m_trackingLine, 0, 2, viewport()->height(), Qt::black);
    } else {
        painter.fillRect(0, m_trackingLine, viewport()->width(), 2, Qt::black);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int CGridCtrl::ScrolledPosition(Qt::Orientation orientation, int code) const {
    const bool vertical = orientation == Qt::Vertical;
    const QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int pos = bar->value();
    const int scrollMax = vertical ? m_vScrollMax : m_hScrollMax;
    const int page = vertical ? viewport()->height() - GetHeaderHeight()
                              : viewport()->width() - GetHeaderWidth();
    switch (code) {
    case SB_LINEUP:
        return LineScrolled(orientation, pos, false);
    case SB_LINEDOWN:
        return LineScrolled(orientation, pos, true);
    case SB_PAGEUP:
        return pos >= 1 ? std::max(pos - page, 0) : pos;
    case SB_PAGEDOWN:
        return pos < scrollMax ? std::min(pos + page, scrollMax) : pos;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return scrollMax;
    default:
        return pos;
    }
}

void CGridCtrl::OnVScroll(int code) {
    TakeFocusForScroll();
    verticalScrollBar()->setValue(ScrolledPosition(Qt::Vertical, code));
}

void CGridCtrl::OnHScroll(int code) {
    TakeFocusForScroll();
    horizontalScrollBar()->setValue(ScrolledPosition(Qt::Horizontal, code));
}

void CGridCtrl::OnScrollBarAction(Qt::Orientation orientation, int action) {
    TakeFocusForScroll();
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    default:
        return; // dragging the thumb: the bar's own position stands
    }
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    bar->setSliderPosition(ScrolledPosition(orientation, code));
}

int CGridCtrl::ScrolledOrigin(Qt::Orientation orientation, int pos) const {
    const bool vertical = orientation == Qt::Vertical;
    const std::vector<int>& offsets = vertical ? RowOffsets() : ColOffsets();
    const int fixed = vertical ? m_fixedRowCount : m_fixedColCount;
    const int count = vertical ? m_rowCount : m_colCount;
    const int first = FirstIndexAtOffset(offsets, fixed, count, pos);
    return first < count ? offsets[first] - offsets[fixed] : 0;
}

void CGridCtrl::scrollContentsBy(int dx, int dy) {
    // The cells shown start with a whole row and column, so the picture moves by the change
    // in the first scrolled cell's offset, not by the change in the scroll position.
    const QRect client = viewport()->rect();
    if (dy != 0) {
        const int pos = verticalScrollBar()->value();
        const int shift =
            ScrolledOrigin(Qt::Vertical, pos + dy) - ScrolledOrigin(Qt::Vertical, pos);
        const int fixedH = GetHeaderHeight();
        if (shift != 0) {
            viewport()->scroll(0, shift,
                               QRect(0, fixedH, client.width(), client.height() - fixedH));
        }
    }
    if (dx != 0) {
        const int pos = horizontalScrollBar()->value();
        const int shift =
            ScrolledOrigin(Qt::Horizontal, pos + dx) - ScrolledOrigin(Qt::Horizontal, pos);
        const int fixedW = GetHeaderWidth();
        if (shift != 0) {
            viewport()->scroll(shift, 0,
                               QRect(fixedW, 0, client.width() - fixedW, client.height()));
        }
    }
}

void CGridCtrl::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta == 0) {
        return;
    }
    // Small steps of fine-grained wheels and touchpads add up to whole notches.
    const bool page = m_wheelLines == -1;
    m_wheelRemainder += page ? delta : delta * m_wheelLines;
    const int steps = m_wheelRemainder / kWheelDelta;
    m_wheelRemainder -= steps * kWheelDelta;
    if (steps == 0) {
        return;
    }
    const int code =
        page ? (steps > 0 ? SB_PAGEUP : SB_PAGEDOWN) : (steps > 0 ? SB_LINEUP : SB_LINEDOWN);
    const int count = std::abs(steps);
    QMetaObject::invokeMethod(
        this,
        [this, code, count] {
            for (int i = 0; i < count; ++i) {
                OnVScroll(code);
            }
        },
        Qt::QueuedConnection);
}

void CGridCtrl::resizeEvent(QResizeEvent* event) {
    if (g_inResize) {
        return;
    }
    g_inResize = true;
    // A resize ends an in-place edit.
    if (m_editor) {
        setFocus(Qt::OtherFocusReason);
    }
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    g_inResize = false;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void CGridCtrl::mousePressEvent(QMouseEvent* event) {
    // The second press of a double click arrives again as mouseDoubleClickEvent.
    if (event->flags() & Qt::MouseEventCreatedDoubleClick) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        m_clickDownPoint = point;
        m_clickDownCell = HitTestCell(point, true);
        if (IsValid(m_clickDownCell) && m_listener) {
            m_listener->OnCellRClick(m_clickDownCell.row, m_clickDownCell.col);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_clickDownPoint = point;
    m_clickDownCell = HitTestCell(point, true);
    if (!IsValid(m_clickDownCell)) {
        return;
    }
    // The listener sees the grid as it was before the press.
    if (m_listener) {
        m_listener->OnCellClick(m_clickDownCell.row, m_clickDownCell.col);
    }
    m_selectionStartCell = (event->modifiers() & Qt::ShiftModifier) ? m_focusCell : m_clickDownCell;
    // Taking the focus ends an open edit, which may change the grid.
    setFocus(Qt::MouseFocusReason);
    if (!IsValid(m_clickDownCell)) {
        return;
    }
    if (m_clickDownCell == m_focusCell) {
        m_mouseMode = MOUSE_PREPARE_EDIT;
        return;
    }
    if (m_mouseMode != MOUSE_OVER_COL_DIVIDE && m_mouseMode != MOUSE_OVER_ROW_DIVIDE) {
        SetFocusCell(-1, -1);
        SetFocusCell(std::max(m_clickDownCell.row, m_fixedRowCount),
                     std::max(m_clickDownCell.col, m_fixedColCount));
    }
    if (m_mouseMode == MOUSE_NOTHING) {
        if (m_colResize && IsOverColumnDivider(point)) {
            viewport()->setCursor(Qt::SizeHorCursor);
            m_mouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_rowResize && IsOverRowDivider(point)) {
            viewport()->setCursor(Qt::SizeVerCursor);
            m_mouseMode = MOUSE_OVER_ROW_DIVIDE;
        }
    }
    if (m_mouseMode == MOUSE_OVER_COL_DIVIDE || m_mouseMode == MOUSE_OVER_ROW_DIVIDE) {
        BeginResize(point);
    } else {
        m_prevSelectedCells.clear();
        if (event->modifiers() & Qt::ControlModifier) {
            m_prevSelectedCells = m_selectedCells;
        }
        if (m_clickDownCell.row < m_fixedRowCount) {
            OnHeaderRowPress(m_clickDownCell);
        } else if (m_clickDownCell.col < m_fixedColCount) {
            OnHeaderColumnPress(m_clickDownCell);
        } else {
            m_mouseMode = m_fullRowSelect ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            ExtendSelection(m_clickDownCell);
        }
        m_autoScrollTimer.start(m_timerInterval, this);
    }
    m_lastMousePoint = point;
}

void CGridCtrl::OnHeaderRowPress(CellId cell) {
    if (!IsValid(cell) || m_fullRowSelect) {
        return;
    }
    m_mouseMode = cell.col < m_fixedColCount ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    ExtendSelection(cell);
}

void CGridCtrl::OnHeaderColumnPress(CellId cell) {
    if (!IsValid(cell)) {
        return;
    }
    m_mouseMode = cell.row < m_fixedRowCount ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    ExtendSelection(cell);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (!viewport()->rect().contains(point)) {
        return;
    }
    if (!(event->buttons() & Qt::LeftButton) || m_mouseMode == MOUSE_NOTHING) {
        if (m_colResize && IsOverColumnDivider(point)) {
            if (m_mouseMode != MOUSE_OVER_COL_DIVIDE) {
                viewport()->setCursor(Qt::SizeHorCursor);
                m_mouseMode = MOUSE_OVER_COL_DIVIDE;
            }
        } else if (m_rowResize && IsOverRowDivider(point)) {
            if (m_mouseMode != MOUSE_OVER_ROW_DIVIDE) {
                viewport()->setCursor(Qt::SizeVerCursor);
                m_mouseMode = MOUSE_OVER_ROW_DIVIDE;
            }
        } else if (m_mouseMode != MOUSE_NOTHING) {
            viewport()->unsetCursor();
            m_mouseMode = MOUSE_NOTHING;
        }
    } else if (IsValid(m_clickDownCell)) {
        switch (m_mouseMode) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
            // The focus follows the mouse while the button is held.
            const CellId cell = HitTestCell(point, true);
            if (IsValid(cell) && cell != m_focusCell) {
                ExtendSelection(cell);
                if (cell.row >= m_fixedRowCount && cell.col >= m_fixedColCount) {
                    SetFocusCell(cell);
                }
            }
            break;
        }
        case MOUSE_SIZING_ROW:
        case MOUSE_SIZING_COL:
            UpdateTrackingLine(point);
            break;
        default:
            break;
        }
    }
    m_lastMousePoint = point;
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    StopAutoScroll();
    const QPoint point = event->position().toPoint();
    switch (m_mouseMode) {
    case MOUSE_PREPARE_EDIT:
        m_mouseMode = MOUSE_NOTHING;
        BeginCellEdit(m_focusCell.row, m_focusCell.col, kEditByMouse);
        break;
    case MOUSE_SIZING_COL:
    case MOUSE_SIZING_ROW:
        EndResize(point);
        break;
    default:
        break;
    }
    m_mouseMode = MOUSE_NOTHING;
    viewport()->unsetCursor();
    if (IsValid(m_clickDownCell)) {
        const CellId cell = m_clickDownCell;
        QMetaObject::invokeMethod(
            this, [this, cell] { Notify(GN_CLICKED, cell.row, cell.col); }, Qt::QueuedConnection);
    }
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = event->position().toPoint();
    switch (m_mouseMode) {
    case MOUSE_OVER_COL_DIVIDE: {
        const CellId cell = HitTestCell(point, true);
        QPoint origin;
        if (!GetCellPosition(0, cell.col, &origin)) {
            return;
        }
        const int col = point.x() - origin.x() <= m_resizeCaptureRange ? cell.col - 1 : cell.col;
        AutoSizeColumn(col);
        viewport()->update();
        break;
    }
    case MOUSE_OVER_ROW_DIVIDE: {
        const CellId cell = HitTestCell(point, true);
        QPoint origin;
        if (!GetCellPosition(cell.row, 0, &origin)) {
            return;
        }
        const int row = point.y() - origin.y() <= m_resizeCaptureRange ? cell.row - 1 : cell.row;
        AutoSizeRow(row);
        viewport()->update();
        break;
    }
    case MOUSE_NOTHING:
        if (IsValid(m_clickDownCell) && m_clickDownCell.row >= m_fixedRowCount &&
            m_clickDownCell.col >= m_fixedColCount) {
            BeginCellEdit(m_focusCell.row, m_focusCell.col, kEditByMouse);
        } else if (m_fullRowSelect) {
            const CellId cell = HitTestCell(point, true);
            if (IsValid(cell) && cell.row >= m_fixedRowCount && cell.col < m_fixedColCount) {
                BeginCellEdit(cell.row, cell.col, kEditByMouse);
            }
        }
        break;
    default:
        break;
    }
}

bool CGridCtrl::IsOverRowDivider(QPoint point) const {
    if (point.x() >= GetHeaderWidth()) {
        return false;
    }
    const CellId cell = HitTestCell(point, true);
    QPoint origin;
    if (!GetCellPosition(cell.row, cell.col, &origin)) {
        return false;
    }
    return (point.y() - origin.y() <= m_resizeCaptureRange && cell.row != 0) ||
           origin.y() + m_rowHeights[cell.row] - point.y() <= m_resizeCaptureRange;
}

bool CGridCtrl::IsOverColumnDivider(QPoint point) const {
    if (point.y() >= GetHeaderHeight()) {
        return false;
    }
    const CellId cell = HitTestCell(point, true);
    QPoint origin;
    if (!GetCellPosition(cell.row, cell.col, &origin)) {
        return false;
    }
    return (point.x() - origin.x() <= m_resizeCaptureRange && cell.col != 0) ||
           origin.x() + m_colWidths[cell.col] - point.x() <= m_resizeCaptureRange;
}

void CGridCtrl::BeginResize(QPoint point) {
    QPoint origin;
    if (m_mouseMode == MOUSE_OVER_COL_DIVIDE) {
        m_mouseMode = MOUSE_SIZING_COL;
        if (!GetCellPosition(0, m_clickDownCell.col, &origin)) {
            return;
        }
        // Near the left edge, the divider belongs to the previous column.
        if (point.x() - origin.x() <= m_resizeCaptureRange) {
            --m_clickDownCell.col;
            if (!GetCellPosition(0, m_clickDownCell.col, &origin)) {
                return;
            }
        }
        m_resizeOrigin = origin.x();
    } else {
        m_mouseMode = MOUSE_SIZING_ROW;
        if (!GetCellPosition(m_clickDownCell.row, m_clickDownCell.col, &origin)) {
            return;
        }
        if (point.y() - origin.y() <= m_resizeCaptureRange) {
            --m_clickDownCell.row;
            if (!GetCellPosition(m_clickDownCell.row, 0, &origin)) {
                return;
            }
        }
        m_resizeOrigin = origin.y();
    }
    UpdateTrackingLine(point);
}

int CGridCtrl::TrackedPosition(QPoint point) const {
    // The sizing line stays between the divider's cell and the viewport's far edge.
    if (m_mouseMode == MOUSE_SIZING_COL) {
        return std::clamp(point.x(), m_resizeOrigin,
                          std::max(m_resizeOrigin, viewport()->width() - 1));
    }
    return std::clamp(point.y(), m_resizeOrigin,
                      std::max(m_resizeOrigin, viewport()->height() - 1));
}

QRect CGridCtrl::TrackingLineRect(int pos) const {
    return m_mouseMode == MOUSE_SIZING_COL ? QRect(pos, 0, 2, viewport()->height())
                                           : QRect(0, pos, viewport()->width(), 2);
}

void CGridCtrl::UpdateTrackingLine(QPoint point) {
    if (m_trackingLine >= 0) {
        viewport()->update(TrackingLineRect(m_trackingLine));
    }
    m_trackingLine = TrackedPosition(point);
    viewport()->update(TrackingLineRect(m_trackingLine));
}

void CGridCtrl::EndResize(QPoint point) {
    if (m_trackingLine >= 0) {
        viewport()->update(TrackingLineRect(m_trackingLine));
        m_trackingLine = -1;
    }
    if (point == m_clickDownPoint) {
        return;
    }
    QPoint origin;
    if (!GetCellPosition(m_clickDownCell.row, m_clickDownCell.col, &origin)) {
        return;
    }
    const int pos = TrackedPosition(point);
    if (m_mouseMode == MOUSE_SIZING_COL) {
        SetColumnWidth(m_clickDownCell.col, pos - origin.x());
    } else {
        SetRowHeight(m_clickDownCell.row, pos - origin.y());
    }
    UpdateScrollBars();
    viewport()->update();
}

void CGridCtrl::StopAutoScroll() {
    m_autoScrollTimer.stop();
}

void CGridCtrl::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_autoScrollTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // The button may have been released where the grid did not see it.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        StopAutoScroll();
        return;
    }
    AutoScroll();
}

void CGridCtrl::AutoScroll() {
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    const QRect client = viewport()->rect();
    const int fixedW = GetHeaderWidth();
    const int fixedH = GetHeaderHeight();
    int y = -1;
    if (cursor.y() > client.bottom()) {
        HandleKey(Qt::Key_Down, Qt::NoModifier);
        y = client.bottom();
    } else if (cursor.y() < fixedH) {
        HandleKey(Qt::Key_Up, Qt::NoModifier);
        y = fixedH + 1;
    }
    if (y >= 0) {
        ExtendSelection(
            HitTestCell(QPoint(std::clamp(cursor.x(), client.left(), client.right()), y), true));
    }
    int x;
    if (cursor.x() > client.right()) {
        HandleKey(Qt::Key_Right, Qt::NoModifier);
        x = client.right();
    } else if (cursor.x() < fixedW) {
        HandleKey(Qt::Key_Left, Qt::NoModifier);
        x = fixedW + 1;
    } else {
        return;
    }
    ExtendSelection(
        HitTestCell(QPoint(x, std::clamp(cursor.y(), client.top(), client.bottom())), true));
}

void CGridCtrl::ExtendSelection(CellId cell) {
    if (!m_selectionEnabled || !IsValid(cell)) {
        return;
    }
    const CellId start = m_selectionStartCell;
    const int lastRow = m_rowCount - 1;
    const int lastCol = m_colCount - 1;
    switch (m_mouseMode) {
    case MOUSE_SELECT_ALL:
        SelectRange(m_fixedRowCount, m_fixedColCount, lastRow, lastCol);
        break;
    case MOUSE_SELECT_COL:
        if (cell.col >= m_fixedColCount && start.col >= m_fixedColCount) {
            SelectRange(m_fixedRowCount, std::min(start.col, cell.col), lastRow,
                        std::max(start.col, cell.col));
        }
        break;
    case MOUSE_SELECT_ROW:
        if (cell.row >= m_fixedRowCount && start.row >= m_fixedRowCount) {
            SelectRange(std::min(start.row, cell.row), m_fixedColCount,
                        std::max(start.row, cell.row), lastCol);
        }
        break;
    case MOUSE_SELECT_CELLS:
        if (cell.row >= m_fixedRowCount && cell.col >= m_fixedColCount &&
            start.row >= m_fixedRowCount && start.col >= m_fixedColCount) {
            SelectRange(std::min(start.row, cell.row), std::min(start.col, cell.col),
                        std::max(start.row, cell.row), std::max(start.col, cell.col));
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Keyboard

bool CGridCtrl::WantsKey(const QKeyEvent& event) const {
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ControlModifier) {
        return key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X ||
               IsEditChainKey(key);
    }
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    return IsEditChainKey(key) || key == Qt::Key_Delete || key == Qt::Key_Return ||
           key == Qt::Key_Enter || key == Qt::Key_Backspace ||
           (!event.text().isEmpty() && event.text().at(0).isPrint());
}

bool CGridCtrl::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The grid keeps Tab for moving between cells; Ctrl+Tab goes on to the next control.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride:
        // The keys the grid acts on reach it before any shortcut of the window.
        if (WantsKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

void CGridCtrl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (HandleKey(key, modifiers)) {
        return;
    }
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        m_mouseMode != MOUSE_NOTHING) {
        event->ignore();
        return;
    }
    // Typing starts an edit of the focus cell.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        BeginCellEdit(m_focusCell.row, m_focusCell.col, Qt::Key_Return);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Space:
        BeginCellEdit(m_focusCell.row, m_focusCell.col, key);
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        BeginCellEdit(m_focusCell.row, m_focusCell.col, key, text);
        return;
    }
    event->ignore();
}

bool CGridCtrl::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!IsValid(m_focusCell)) {
        return false;
    }
    if ((modifiers & Qt::ControlModifier) && HandleClipboardKey(key)) {
        return true;
    }
    bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift = true;
    }
    const int firstRow = m_fixedRowCount;
    const int firstCol = m_fixedColCount;
    const int lastRow = m_rowCount - 1;
    const int lastCol = m_colCount - 1;
    CellId next = m_focusCell;
    bool wrapped = false;
    switch (key) {
    case Qt::Key_Tab:
        if (!shift) {
            if (next.col < lastCol) {
                ++next.col;
            } else if (next.row < lastRow) {
                ++next.row;
                next.col = firstCol;
                wrapped = true;
            } else {
                return false;
            }
        } else if (next.col > firstCol) {
            --next.col;
        } else if (next.row > firstRow) {
            --next.row;
            next.col = lastCol;
            wrapped = true;
        } else {
            return false;
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool up = key == Qt::Key_PageUp;
        const CellId before = GetFirstScrolledCell();
        OnVScroll(up ? SB_PAGEUP : SB_PAGEDOWN);
        const CellId after = GetFirstScrolledCell();
        if (after == before) {
            next.row = up ? firstRow : lastRow;
        } else {
            next.row = std::clamp(next.row + after.row - before.row, firstRow, lastRow);
        }
        break;
    }
    case Qt::Key_End:
        OnVScroll(SB_BOTTOM);
        next.row = lastRow;
        break;
    case Qt::Key_Home:
        OnVScroll(SB_TOP);
        next.row = firstRow;
        break;
    case Qt::Key_Left:
        if (next.col > firstCol) {
            --next.col;
        }
        break;
    case Qt::Key_Right:
        if (next.col < lastCol) {
            ++next.col;
        }
        break;
    case Qt::Key_Up:
        if (next.row > firstRow) {
            --next.row;
        }
        break;
    case Qt::Key_Down:
        if (next.row < lastRow) {
            ++next.row;
        }
        break;
    case Qt::Key_Delete:
        if (IsCellEditable(m_focusCell.row, m_focusCell.col)) {
            const CellId cell = m_focusCell;
            Notify(GN_BEGINLABELEDIT, cell.row, cell.col);
            SetItemText(cell.row, cell.col, QString());
            SetModified(true, cell.row, cell.col);
            Notify(GN_ENDLABELEDIT, cell.row, cell.col);
            RepaintCell(cell.row, cell.col);
        }
        return true;
    default:
        return false;
    }
    if (next == m_focusCell) {
        return true;
    }
    if (m_mouseMode == MOUSE_NOTHING) {
        m_prevSelectedCells.clear();
        m_mouseMode = m_fullRowSelect ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
        if (!shift || key == Qt::Key_Tab) {
            m_selectionStartCell = next;
        }
        ExtendSelection(next);
        m_mouseMode = MOUSE_NOTHING;
    }
    SetFocusCell(next);
    if (IsCellVisible(next.row, next.col)) {
        return true;
    }
    EnsureVisible(next);
    if (key == Qt::Key_Tab && wrapped) {
        OnVScroll(shift ? SB_LINEUP : SB_LINEDOWN);
        horizontalScrollBar()->setValue(shift ? m_hScrollMax : 0);
    } else if (key == Qt::Key_Tab) {
        OnHScroll(shift ? SB_LINELEFT : SB_LINERIGHT);
    } else if (key == Qt::Key_Right) {
        OnHScroll(SB_LINERIGHT);
    } else if (key == Qt::Key_Left) {
        OnHScroll(SB_LINELEFT);
    } else if (key == Qt::Key_Up) {
        OnVScroll(SB_LINEUP);
    } else if (key == Qt::Key_Down) {
        OnVScroll(SB_LINEDOWN);
    }
    viewport()->update();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool CGridCtrl::HandleClipboardKey(int key) {
    switch (key) {
    case Qt::Key_A:
        SelectRange(m_fixedRowCount, m_fixedColCount, m_rowCount - 1, m_colCount - 1);
        return true;
    case Qt::Key_C:
        CopySelection();
        return true;
    case Qt::Key_X:
        CutSelection();
        return true;
    case Qt::Key_V:
        Paste();
        return true;
    default:
        return false;
    }
}

void CGridCtrl::CopySelection() const {
    if (m_selectedCells.empty()) {
        return;
    }
    CellRange bounds(m_rowCount, m_colCount, -1, -1);
    for (const CellId& cell : m_selectedCells) {
        bounds.minRow = std::min(bounds.minRow, cell.row);
        bounds.minCol = std::min(bounds.minCol, cell.col);
        bounds.maxRow = std::max(bounds.maxRow, cell.row);
        bounds.maxCol = std::max(bounds.maxCol, cell.col);
    }
    QStringList lines;
    for (int row = bounds.minRow; row <= bounds.maxRow; ++row) {
        QStringList fields;
        for (int col = bounds.minCol; col <= bounds.maxCol; ++col) {
            fields << (m_selectedCells.count(CellId(row, col)) ? GetItemText(row, col) : QString());
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void CGridCtrl::ReplaceCellText(int row, int col, const QString& text) {
    // Each changed cell goes through FinishCellEdit, so the owner's rules apply to it.
    Notify(GN_BEGINLABELEDIT, row, col);
    FinishCellEdit(row, col, text);
    InvalidateCell(row, col);
    Notify(GN_ENDLABELEDIT, row, col);
}

void CGridCtrl::CutSelection() {
    if (m_selectedCells.empty()) {
        return;
    }
    CopySelection();
    const std::set<CellId> cells = m_selectedCells;
    for (const CellId& cell : cells) {
        if (IsValid(cell) && IsCellEditable(cell.row, cell.col)) {
            ReplaceCellText(cell.row, cell.col, QString());
        }
    }
}

void CGridCtrl::Paste() {
    const CellId start = m_focusCell;
    if (!IsValid(start) || !IsCellEditable(start.row, start.col)) {
        return;
    }
    QString text = QGuiApplication::clipboard()->text();
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    if (text.isEmpty()) {
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size() && start.row + i < m_rowCount; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < fields.size() && start.col + j < m_colCount; ++j) {
            const int row = start.row + i;
            const int col = start.col + j;
            if (IsCellEditable(row, col)) {
                ReplaceCellText(row, col, fields[j]);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// In-place editing

void CGridCtrl::BeginCellEdit(int row, int col, int firstKey, const QString& typed) {
    EnsureVisible(row, col);
    QRect rect;
    if (!IsValid(CellId(row, col)) || !IsCellEditable(row, col) || !IsCellVisible(row, col) ||
        !GetCellRect(row, col, &rect)) {
        return;
    }
    Notify(GN_BEGINLABELEDIT, row, col);
    CreateCellEditor(rect, EditAlignment(GetItemFormat(row, col)), row, col, GetItemText(row, col),
                     firstKey, typed);
}

void CGridCtrl::CreateCellEditor(const QRect& rect, Qt::Alignment alignment, int row, int col,
                                 const QString& text, int firstKey, const QString& typed) {
    m_editor = new GridInPlaceEdit(this, rect, alignment, row, col, text, firstKey, typed);
}

void CGridCtrl::OnEditEnded(GridInPlaceEdit* editor, int row, int col, const QString& text,
                            int lastKey, Qt::KeyboardModifiers lastModifiers) {
    if (m_editor == editor) {
        m_editor = nullptr;
    }
    FinishCellEdit(row, col, text);
    InvalidateCell(row, col);
    Notify(GN_ENDLABELEDIT, row, col);
    // Tab and the navigation keys go on editing in the cell they move to.
    if (IsEditChainKey(lastKey)) {
        HandleKey(lastKey, lastModifiers);
        BeginCellEdit(m_focusCell.row, m_focusCell.col, lastKey);
    }
}

void CGridCtrl::FinishCellEdit(int row, int col, const QString& text) {
    if (!IsValid(CellId(row, col)) || text == GetItemText(row, col)) {
        return;
    }
    SetModified(true, row, col);
    SetItemText(row, col, text);
    if (m_listener) {
        m_listener->OnCellEdited(row, col, text);
    }
}
