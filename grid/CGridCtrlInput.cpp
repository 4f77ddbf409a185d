// CGridCtrl: mouse, keyboard, clipboard and in-place editing.

#include "grid/CGridCtrl.h"
#include "grid/GridInPlaceEdit.h"
#include "grid/GridListener.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringList>
#include <QTimerEvent>
#include <algorithm>

namespace {

// The in-place edit's alignment for a cell format.
Qt::Alignment EditAlignment(unsigned format) {
    // The right flag is tested first, so a format with both bits set aligns right. A format with
    // neither bit falls through to left.
    if (format & DT_RIGHT) {
        return Qt::AlignRight;
    }
    if (format & DT_CENTER) {
        return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}

// The keys that end an in-place edit and go on editing in the cell they move to.
bool IsEditChainKey(int key) {
    // Two callers depend on this list: OnEditEnded reopens the editor after these keys, and
    // WantsKey claims them from window shortcuts, even with Ctrl held. A key added here changes
    // both. Return is absent, so it ends an edit without opening the next one.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Mouse

bool CGridCtrl::DoubleClickActs() const {
    // The divider modes count even in a grid that is not editable, because a double click there
    // auto-sizes the column or row.
    return m_editable || m_mouseMode == MOUSE_OVER_COL_DIVIDE ||
           m_mouseMode == MOUSE_OVER_ROW_DIVIDE;
}

// A left press ends in one of three ways: it arms an edit of the focus cell, starts a resize, or
// starts a selection drag with the auto-scroll timer running. The mode chosen here decides what
// mouseMoveEvent, AutoScroll and mouseReleaseEvent do until the button comes up.
void CGridCtrl::mousePressEvent(QMouseEvent* event) {
    // The second press of a double click arrives again as mouseDoubleClickEvent.
    if (event->flags() & Qt::MouseEventCreatedDoubleClick) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right press records where it landed and tells the listener, but leaves the focus cell,
        // the selection and the mouse mode as they are.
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
    // The anchor has to be taken before SetFocusCell below moves the focus. With the focus on
    // (2,2), a Shift press on (5,4) anchors at (2,2) and selects rows 2 to 5 and columns 2 to 4,
    // if none of these are fixed and full-row selection is off. Taken later, the anchor would be
    // the pressed cell.
    m_selectionStartCell = (event->modifiers() & Qt::ShiftModifier) ? m_focusCell : m_clickDownCell;
    // Taking the focus ends an open edit, which may change the grid.
    setFocus(Qt::MouseFocusReason);
    // The listener call and the end of an edit both run code that may remove rows or columns, so
    // the earlier check no longer proves that the cell exists.
    if (!IsValid(m_clickDownCell)) {
        return;
    }
    // The edit opens on release, not here. While MOUSE_PREPARE_EDIT is set, mouseMoveEvent does
    // nothing for a held button, so a drag that starts on the focus cell selects nothing.
    if (m_clickDownCell == m_focusCell) {
        m_mouseMode = MOUSE_PREPARE_EDIT;
        return;
    }
    // A press made while the pointer already showed a divider leaves the focus alone. Otherwise
    // the focus is pushed out of the fixed cells: with one fixed row, a press on header cell (0,3)
    // focuses (1,3).
    if (m_mouseMode != MOUSE_OVER_COL_DIVIDE && m_mouseMode != MOUSE_OVER_ROW_DIVIDE) {
        SetFocusCell(-1, -1);
        SetFocusCell(std::max(m_clickDownCell.row, m_fixedRowCount),
                     std::max(m_clickDownCell.col, m_fixedColCount));
    }
    // The divider modes are normally set by a hover move. A press that no such move preceded is
    // tested here, so that it can still start a resize.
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
        // With Ctrl, the selection as it stands is set aside before ExtendSelection replaces it;
        // without Ctrl, nothing of it is kept. The copy has to come before the three branches
        // below, since each can call ExtendSelection.
        m_prevSelectedCells.clear();
        if (event->modifiers() & Qt::ControlModifier) {
            m_prevSelectedCells = m_selectedCells;
        }
        // Rows are tested before columns, so the corner where fixed rows and fixed columns meet
        // goes to OnHeaderRowPress.
        if (m_clickDownCell.row < m_fixedRowCount) {
            OnHeaderRowPress(m_clickDownCell);
        } else if (m_clickDownCell.col < m_fixedColCount) {
            OnHeaderColumnPress(m_clickDownCell);
        } else {
            m_mouseMode = m_fullRowSelect ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            ExtendSelection(m_clickDownCell);
        }
        // The timer runs from the press on, whether or not the mouse moves, because moves outside
        // the viewport are dropped by mouseMoveEvent and the timer has to take over there.
        m_autoScrollTimer.start(m_timerInterval, this);
    }
}

void CGridCtrl::OnHeaderRowPress(CellId cell) {
    // With full-row selection, a press on the header row selects nothing and leaves the mode
    // unchanged, as a column selection would contradict whole rows.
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
    // Unlike the header row, this also runs with full-row selection, since picking whole rows fits
    // that mode.
    m_mouseMode = cell.row < m_fixedRowCount ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    ExtendSelection(cell);
}

void CGridCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Positions outside the viewport are left to AutoScroll, which moves the focus and the
    // selection on a timer.
    if (!viewport()->rect().contains(point)) {
        return;
    }
    // With no button held this is hover tracking: the mode is prepared for the next press or
    // double click, and the cursor is touched only when the mode changes. It also clears a drag
    // mode left over when the release did not reach the grid.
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
            // Comparing with the focus cell skips the work while the mouse stays inside that cell.
            // Header cells may extend the selection, for example when dragging along the column
            // headers, but they do not take the focus.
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
}

void CGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    StopAutoScroll();
    const QPoint point = event->position().toPoint();
    switch (m_mouseMode) {
    case MOUSE_PREPARE_EDIT:
        // The mode is cleared first, so that handlers notified by BeginCellEdit already find the
        // grid idle.
        m_mouseMode = MOUSE_NOTHING;
        BeginCellEdit(m_focusCell.row, m_focusCell.col, kEditByMouse);
        break;
    case MOUSE_SIZING_COL:
    case MOUSE_SIZING_ROW:
        // This has to run before the mode is reset below, because EndResize and its helpers read
        // the mode to tell columns from rows.
        EndResize(point);
        break;
    default:
        break;
    }
    m_mouseMode = MOUSE_NOTHING;
    viewport()->unsetCursor();
    if (IsValid(m_clickDownCell)) {
        // The notification is queued, so it goes out after this handler has returned. The cell is
        // copied because another press may change m_clickDownCell before then. With the grid as
        // context object, Qt drops the call if the grid is destroyed first.
        const CellId cell = m_clickDownCell;
        QMetaObject::invokeMethod(
            this, [this, cell] { Notify(GN_CLICKED, cell.row, cell.col); }, Qt::QueuedConnection);
    }
}

void CGridCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click with nothing to do here is one more press, so fast clicks all count.
    if (!DoubleClickActs()) {
        mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = event->position().toPoint();
    // The mode comes from the last hover or release, because the second press of a double click
    // returns early from mousePressEvent and sets nothing.
    switch (m_mouseMode) {
    case MOUSE_OVER_COL_DIVIDE: {
        const CellId cell = HitTestCell(point, true);
        QPoint origin;
        if (!GetCellPosition(0, cell.col, &origin)) {
            return;
        }
        // A divider can be hit from either side. With a column starting at x 100 and a capture
        // range of 3, a double click at x 102 is on that column's left edge and sizes the column
        // before it; one near its right edge sizes the column itself.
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
        // m_clickDownCell still holds the first press. If that was an ordinary cell, the focus
        // cell is edited. With full-row selection, a fixed-column cell beside an ordinary row can
        // be edited too, although it cannot get the focus through a press.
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
    // Returning on failure also keeps an invalid row from being used as an index into m_rowHeights
    // below.
    if (!GetCellPosition(cell.row, cell.col, &origin)) {
        return false;
    }
    // Either edge of the row counts, except the top of row 0, which has no row above it. For a row
    // at y 40 with height 20 and a capture range of 3, y 42 and y 58 are hits and y 50 is not.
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
    // Same test as for rows, turned sideways: the left edge of column 0 is left out because no
    // column before it could be resized.
    return (point.x() - origin.x() <= m_resizeCaptureRange && cell.col != 0) ||
           origin.x() + m_colWidths[cell.col] - point.x() <= m_resizeCaptureRange;
}

// Turns a divider mode into the matching sizing mode and leaves m_clickDownCell on the cell whose
// size will change, with m_resizeOrigin at its left or top edge. EndResize relies on both. Any
// mode other than the column divider is taken as a row resize.
void CGridCtrl::BeginResize(QPoint point) {
    QPoint origin;
    if (m_mouseMode == MOUSE_OVER_COL_DIVIDE) {
        m_mouseMode = MOUSE_SIZING_COL;
        if (!GetCellPosition(0, m_clickDownCell.col, &origin)) {
            return;
        }
        // Near the left edge, the divider belongs to the previous column.
        if (point.x() - origin.x() <= m_resizeCaptureRange) {
            // With column 3 starting at x 200, column 2 at x 120 and a capture range of 3, a press
            // at x 201 makes column 2 the resized one and 120 the origin.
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
    // The sizing mode and origin must be set by now, as the line's direction and limits are
    // computed from them.
    UpdateTrackingLine(point);
}

int CGridCtrl::TrackedPosition(QPoint point) const {
    // The sizing line stays between the divider's cell and the viewport's far edge.
    if (m_mouseMode == MOUSE_SIZING_COL) {
        // std::clamp needs its upper bound to be no less than the lower one, hence the inner max
        // for an origin beyond the viewport. With an origin of 120 and a viewport 300 wide, x 90
        // becomes 120 and x 350 becomes 299.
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
    // A negative m_trackingLine means no line is shown. The old strip is repainted before the
    // position is overwritten, otherwise the previous line would stay on screen.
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
    // A click on a divider without movement must not change the size. The line has already been
    // erased above, so returning here leaves nothing behind.
    if (point == m_clickDownPoint) {
        return;
    }
    QPoint origin;
    if (!GetCellPosition(m_clickDownCell.row, m_clickDownCell.col, &origin)) {
        return;
    }
    // The new size is the distance from the cell's edge to the line. With the edge at 120, a
    // release at x 180 gives a width of 60, and one at x 90 is clamped to 120 and gives 0.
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
    // Other timers belong to the base class and have to be passed on.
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

// Each tick moves at most one row and one column, so a cursor beyond a corner scrolls diagonally.
// Between the fixed cells and the far edges, a tick does nothing.
void CGridCtrl::AutoScroll() {
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    const QRect client = viewport()->rect();
    const int fixedW = GetHeaderWidth();
    const int fixedH = GetHeaderHeight();
    int y = -1;
    if (cursor.y() > client.bottom()) {
        // During a selection drag the mode is not MOUSE_NOTHING, so HandleKey moves the focus and
        // scrolls but leaves the selection and its anchor alone. The ExtendSelection call below
        // then grows the range from the original start.
        HandleKey(Qt::Key_Down, Qt::NoModifier);
        y = client.bottom();
    } else if (cursor.y() < fixedH) {
        HandleKey(Qt::Key_Up, Qt::NoModifier);
        // One pixel below the header, so the hit test finds the first scrolled row instead of a
        // fixed one.
        y = fixedH + 1;
    }
    if (y >= 0) {
        // The cursor may be outside the viewport on the other axis as well, so that coordinate is
        // pulled back inside before the hit test.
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
    // The range is rebuilt from the anchor each time, which lets a drag shrink as well as grow.
    // The min and max calls allow any direction: from (5,4) to (2,6) selects rows 2 to 5 and
    // columns 4 to 6.
    const CellId start = m_selectionStartCell;
    const int lastRow = m_rowCount - 1;
    const int lastCol = m_colCount - 1;
    switch (m_mouseMode) {
    case MOUSE_SELECT_ALL:
        SelectRange(m_fixedRowCount, m_fixedColCount, lastRow, lastCol);
        break;
    case MOUSE_SELECT_COL:
        // Only columns are checked here, since a column drag normally starts in the header row. An
        // anchor or target in a fixed column leaves the selection as it was.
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
    // With Ctrl, only the clipboard keys, select-all and the navigation keys are claimed, so other
    // Ctrl shortcuts of the window keep working.
    if (modifiers & Qt::ControlModifier) {
        return key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X ||
               IsEditChainKey(key);
    }
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    // This list has to match what keyPressEvent and HandleKey act on. A key missing here can be
    // taken by a window shortcut before the grid sees it.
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
            // Called directly because the base class would turn a plain Tab into a focus change
            // before keyPressEvent could see it.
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

void CGridCtrl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Reached with Tab and no cell in focus, the keys get the top-left cell shown to work on.
    const bool byKeyboard =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    const CellId first = GetFirstScrolledCell();
    // Focus gained by mouse is left out, since mousePressEvent chooses the focus cell itself.
    if (byKeyboard && !IsValid(m_focusCell) && IsValid(first)) {
        SetFocusCell(first);
    }
}

void CGridCtrl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Movement, clipboard and Delete come first. What HandleKey declines, such as a letter or Tab
    // on the last cell, continues below.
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
        if (m_editable) {
            // Both Enter keys are passed on as Key_Return, so the editor gets the same first key
            // for either.
            BeginCellEdit(m_focusCell.row, m_focusCell.col, Qt::Key_Return);
        } else if (m_listener && IsValid(m_focusCell)) {
            // A grid without edits takes Enter as a left press on the focus cell.
            m_listener->OnCellClick(m_focusCell.row, m_focusCell.col);
        }
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Space:
        // These two start the edit with the key alone. Space has to be caught here because it is
        // printable and would otherwise be passed on as typed text.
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

// Returns true when the key is used up, even if the focus could not move, and false when the
// caller may try something else. It takes a bare key because AutoScroll and OnEditEnded call it
// without a key event.
bool CGridCtrl::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!IsValid(m_focusCell)) {
        return false;
    }
    // Ctrl with a key that is not a clipboard key falls through, so Ctrl+Home acts like Home.
    if ((modifiers & Qt::ControlModifier) && HandleClipboardKey(key)) {
        return true;
    }
    bool shift = modifiers & Qt::ShiftModifier;
    // Qt reports Shift+Tab as a key of its own. Folding it into Tab with shift leaves one case to
    // handle.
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
        // Tab runs through the rows like text. With one fixed row and column and a last column of
        // 3, Tab on (2,3) goes to (3,1), and Shift+Tab there goes back. At either end of the grid
        // the key is declined.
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
        // The focus moves by as many rows as the view did: if the first scrolled row goes from 1
        // to 11, a focus on row 4 lands on 14. If the view could not scroll, the focus jumps to
        // the first or last row instead.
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
            // Copied because a notified handler may move the focus, and all the calls below must
            // refer to the same cell.
            const CellId cell = m_focusCell;
            Notify(GN_BEGINLABELEDIT, cell.row, cell.col);
            SetItemText(cell.row, cell.col, QString());
            SetModified(true, cell.row, cell.col);
            Notify(GN_ENDLABELEDIT, cell.row, cell.col);
            RepaintCell(cell.row, cell.col);
        } else if (!m_editable && m_listener && IsValid(m_focusCell)) {
            // A grid without text to clear takes Delete as a right press on the focus cell.
            m_listener->OnCellRClick(m_focusCell.row, m_focusCell.col);
        }
        return true;
    default:
        return false;
    }
    if (next == m_focusCell) {
        return true;
    }
    // ExtendSelection picks its behaviour from the mouse mode, so a selection mode is set just for
    // this call. When a mouse action already owns the mode, this block is skipped and the mode
    // stays untouched.
    if (m_mouseMode == MOUSE_NOTHING) {
        m_prevSelectedCells.clear();
        m_mouseMode = m_fullRowSelect ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
        // Shift with a navigation key keeps the anchor and so grows the range. Tab moves the
        // anchor even with shift, because shift there only means backwards.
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
        // A wrap lands at the opposite end of a row: going forward shows the first column, so the
        // bar goes to 0, and going backward shows the last, so it goes to its maximum.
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
        // Without a selection the focus cell is copied, as a line of its own.
        if (IsValid(m_focusCell)) {
            QGuiApplication::clipboard()->setText(GetItemText(m_focusCell.row, m_focusCell.col) +
                                                  QLatin1Char('\n'));
        }
        return;
    }
    // The bounds start inside out, minimums at the grid's size and maximums at -1, so the first
    // cell sets all four.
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
            // Unselected cells within the bounds become empty fields, which keeps the columns
            // aligned. With (1,1) holding a and (2,2) holding b selected, the text is a, tab,
            // newline, tab, b, newline.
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
    // The loop runs over a copy, because handlers called for each cell may change the selection
    // and invalidate the iterators. They may also remove cells, hence the validity check.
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
    // CopySelection ends its text with a newline. Left in place, it would split off an extra empty
    // line and clear the cell below the pasted block.
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    if (text.isEmpty()) {
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    Notify(GN_BEGINPASTE, start.row, start.col);
    // What does not fit is cut off at the last row and column; the grid does not grow. The counts
    // are read again on each pass, since handlers may change them.
    for (int i = 0; i < lines.size() && start.row + i < m_rowCount; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < fields.size() && start.col + j < m_colCount; ++j) {
            const int row = start.row + i;
            const int col = start.col + j;
            // A cell that cannot be edited still uses up its field, so the fields after it stay in
            // their own columns.
            if (IsCellEditable(row, col)) {
                ReplaceCellText(row, col, fields[j]);
            }
        }
    }
    Notify(GN_ENDPASTE, start.row, start.col);
}

// ---------------------------------------------------------------------------------------------
// In-place editing

void CGridCtrl::BeginCellEdit(int row, int col, int firstKey, const QString& typed) {
    // Scrolling comes first, since it can make the cell visible and changes the rectangle the
    // editor is placed in. The begin notification goes out only once the checks below have passed.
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

void CGridCtrl::EndEditing() {
    if (m_editor) {
        m_editor->Leave();
    }
}

void CGridCtrl::OnEditEnded(GridInPlaceEdit* editor, int row, int col, const QString& text,
                            int lastKey, Qt::KeyboardModifiers lastModifiers) {
    // An editor that ends late must not clear the pointer to a newer one. Clearing comes before
    // the calls below, so a handler that calls EndEditing does not reach the editor that is just
    // ending.
    if (m_editor == editor) {
        m_editor = nullptr;
    }
    FinishCellEdit(row, col, text);
    InvalidateCell(row, col);
    Notify(GN_ENDLABELEDIT, row, col);
    // Tab and the navigation keys go on editing in the cell they move to.
    if (IsEditChainKey(lastKey)) {
        // The saved modifiers make Shift+Tab go backwards. If the key cannot move the focus, as
        // with Left in the first column, the edit opens again on the same cell.
        HandleKey(lastKey, lastModifiers);
        BeginCellEdit(m_focusCell.row, m_focusCell.col, lastKey);
    }
}

void CGridCtrl::FinishCellEdit(int row, int col, const QString& text) {
    // Unchanged text sets no modified flag and does not reach the listener. The cell is checked
    // because the grid may have changed while the editor was open.
    if (!IsValid(CellId(row, col)) || text == GetItemText(row, col)) {
        return;
    }
    SetModified(true, row, col);
    SetItemText(row, col, text);
    // Called after the text is stored, so a listener that reads the cell back gets the new value.
    if (m_listener) {
        m_listener->OnCellEdited(row, col, text);
    }
}
