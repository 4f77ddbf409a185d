// GridControl: mouse, keyboard, clipboard and in-place editing.

#include "grid/GridControl.h"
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
Qt::Alignment EditAlignment(TextFormats format) {
    // Right is tested before Centre, so a format that carries both flags is aligned right; with
    // neither flag the edit is left-aligned.
    if (format & TextFormat::Right) {
        return Qt::AlignRight;
    }
    if (format & TextFormat::Centre) {
        return Qt::AlignHCenter;
    }
    return Qt::AlignLeft;
}

// The keys that end an in-place edit and go on editing in the cell they move to.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Mouse

bool GridControl::DoubleClickActs() const {
    // False means that a double click has no effect of its own, and mouseDoubleClickEvent then
    // hands it on to mousePressEvent.
    return editable_ || mouseMode_ == MOUSE_OVER_COL_DIVIDE || mouseMode_ == MOUSE_OVER_ROW_DIVIDE;
}

// A left press takes one of three paths: it arms an edit, begins a resize or starts a selection.
// mouseMode_ records which, and the move, timer and release handlers act on that mode until the
// button comes up.
void GridControl::mousePressEvent(QMouseEvent* event) {
    // The second press of a double click arrives again as mouseDoubleClickEvent.
    if (event->flags() & Qt::MouseEventCreatedDoubleClick) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        clickDownPoint_ = point;
        clickDownCell_ = HitTestCell(point, true);
        if (IsValid(clickDownCell_) && listener_) {
            listener_->OnCellRClick(clickDownCell_.row, clickDownCell_.col);
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    clickDownPoint_ = point;
    clickDownCell_ = HitTestCell(point, true);
    if (!IsValid(clickDownCell_)) {
        return;
    }
    // The listener sees the grid as it was before the press.
    if (listener_) {
        listener_->OnCellClick(clickDownCell_.row, clickDownCell_.col);
    }
    // With Shift the selection is anchored at the old focus cell, so this has to be read before
    // SetFocusCell moves the focus further down.
    selectionStartCell_ = (event->modifiers() & Qt::ShiftModifier) ? focusCell_ : clickDownCell_;
    // Taking the focus ends an open edit, which may change the grid.
    setFocus(Qt::MouseFocusReason);
    // The cell is tested again because ending the edit may have removed the row or column that was
    // hit.
    if (!IsValid(clickDownCell_)) {
        return;
    }
    // A press on the cell already in focus just arms the edit; mouseReleaseEvent opens it. The
    // selection and the auto-scroll timer are left alone on this path.
    if (clickDownCell_ == focusCell_) {
        mouseMode_ = MOUSE_PREPARE_EDIT;
        return;
    }
    if (mouseMode_ != MOUSE_OVER_COL_DIVIDE && mouseMode_ != MOUSE_OVER_ROW_DIVIDE) {
        SetFocusCell(-1, -1);
        // The focus is kept out of the fixed cells. With one fixed row and one fixed column, a
        // press on header cell (0, 3) puts the focus on (1, 3).
        SetFocusCell(std::max(clickDownCell_.row, fixedRowCount_),
                     std::max(clickDownCell_.col, fixedColCount_));
    }
    // The divider modes normally come from hovering in mouseMoveEvent. This covers a press that
    // arrives on a divider without such a move before it.
    if (mouseMode_ == MOUSE_NOTHING) {
        if (colResize_ && IsOverColumnDivider(point)) {
            viewport()->setCursor(Qt::SizeHorCursor);
            mouseMode_ = MOUSE_OVER_COL_DIVIDE;
        } else if (rowResize_ && IsOverRowDivider(point)) {
            viewport()->setCursor(Qt::SizeVerCursor);
            mouseMode_ = MOUSE_OVER_ROW_DIVIDE;
        }
    }
    if (mouseMode_ == MOUSE_OVER_COL_DIVIDE || mouseMode_ == MOUSE_OVER_ROW_DIVIDE) {
        BeginResize(point);
    } else {
        prevSelectedCells_.clear();
        // Ctrl saves the selection as it stood before this press in prevSelectedCells_; without
        // Ctrl that set stays empty. This must happen before ExtendSelection changes
        // selectedCells_.
        if (event->modifiers() & Qt::ControlModifier) {
            prevSelectedCells_ = selectedCells_;
        }
        // The fixed rows are tested first, so a press on the corner, which is both a fixed row and
        // a fixed column, goes to OnHeaderRowPress.
        if (clickDownCell_.row < fixedRowCount_) {
            OnHeaderRowPress(clickDownCell_);
        } else if (clickDownCell_.col < fixedColCount_) {
            OnHeaderColumnPress(clickDownCell_);
        } else {
            mouseMode_ = fullRowSelect_ ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            ExtendSelection(clickDownCell_);
        }
        autoScrollTimer_.start(timerInterval_, this);
    }
}

void GridControl::OnHeaderRowPress(CellId cell) {
    if (!IsValid(cell) || fullRowSelect_) {
        return;
    }
    // The mode has to be set before ExtendSelection, which picks the shape of the range from it.
    // The corner selects the whole grid, another header cell its column.
    mouseMode_ = cell.col < fixedColCount_ ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    ExtendSelection(cell);
}

void GridControl::OnHeaderColumnPress(CellId cell) {
    if (!IsValid(cell)) {
        return;
    }
    // mousePressEvent sends cells in the fixed rows to OnHeaderRowPress, so a press that comes
    // from there ends up in MOUSE_SELECT_ROW.
    mouseMode_ = cell.row < fixedRowCount_ ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    ExtendSelection(cell);
}

void GridControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Moves outside the viewport are dropped here; while a selection is dragged past the edge, the
    // timer and AutoScroll carry it on.
    if (!viewport()->rect().contains(point)) {
        return;
    }
    // This is the hover branch. It keeps mouseMode_ and the cursor in step with the divider under
    // the mouse, and changes them just when the mouse enters or leaves one. The press and
    // double-click handlers rely on that mode. Where both kinds of divider are in reach, the
    // column divider wins.
    if (!(event->buttons() & Qt::LeftButton) || mouseMode_ == MOUSE_NOTHING) {
        if (colResize_ && IsOverColumnDivider(point)) {
            if (mouseMode_ != MOUSE_OVER_COL_DIVIDE) {
                viewport()->setCursor(Qt::SizeHorCursor);
                mouseMode_ = MOUSE_OVER_COL_DIVIDE;
            }
        } else if (rowResize_ && IsOverRowDivider(point)) {
            if (mouseMode_ != MOUSE_OVER_ROW_DIVIDE) {
                viewport()->setCursor(Qt::SizeVerCursor);
                mouseMode_ = MOUSE_OVER_ROW_DIVIDE;
            }
        } else if (mouseMode_ != MOUSE_NOTHING) {
            viewport()->unsetCursor();
            mouseMode_ = MOUSE_NOTHING;
        }
    } else if (IsValid(clickDownCell_)) {
        switch (mouseMode_) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
            // The focus follows the mouse while the button is held.
            const CellId cell = HitTestCell(point, true);
            if (IsValid(cell) && cell != focusCell_) {
                ExtendSelection(cell);
                // Header cells can extend a selection, for instance when dragging along the column
                // headers, but they do not take the focus.
                if (cell.row >= fixedRowCount_ && cell.col >= fixedColCount_) {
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

void GridControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    StopAutoScroll();
    const QPoint point = event->position().toPoint();
    switch (mouseMode_) {
    case MOUSE_PREPARE_EDIT:
        // The mode is reset before the edit opens, so code that runs from BeginCellEdit does not
        // see a mouse action still in progress.
        mouseMode_ = MOUSE_NOTHING;
        BeginCellEdit(focusCell_.row, focusCell_.col, kEditByMouse);
        break;
    case MOUSE_SIZING_COL:
    case MOUSE_SIZING_ROW:
        // EndResize needs the sizing mode, because TrackedPosition and TrackingLineRect choose
        // their axis by it. That is why the mode is reset after the switch and not before it.
        EndResize(point);
        break;
    default:
        break;
    }
    mouseMode_ = MOUSE_NOTHING;
    viewport()->unsetCursor();
    if (IsValid(clickDownCell_)) {
        const CellId cell = clickDownCell_;
        // The notice is queued, so it runs from the event loop after this handler has returned.
        // The cell is captured by value because another press could change clickDownCell_ before
        // then, and with this as the context object the call is dropped if the grid is destroyed
        // first.
        QMetaObject::invokeMethod(
            this, [this, cell] { Notify(Notice::Clicked, cell.row, cell.col); },
            Qt::QueuedConnection);
    }
}

void GridControl::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click with nothing to do here is one more press, so fast clicks all count.
    if (!DoubleClickActs()) {
        mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint point = event->position().toPoint();
    switch (mouseMode_) {
    case MOUSE_OVER_COL_DIVIDE: {
        const CellId cell = HitTestCell(point, true);
        QPoint origin;
        // Row 0 will do here, since the x position alone is used.
        if (!GetCellPosition(0, cell.col, &origin)) {
            return;
        }
        // A divider can be hit from either side. If the capture range were 3 and column 4 began at
        // x = 200, a double click at 202 would size column 3, while one close to the right edge of
        // column 4 would size column 4 itself.
        const int col = point.x() - origin.x() <= resizeCaptureRange_ ? cell.col - 1 : cell.col;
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
        const int row = point.y() - origin.y() <= resizeCaptureRange_ ? cell.row - 1 : cell.row;
        AutoSizeRow(row);
        viewport()->update();
        break;
    }
    case MOUSE_NOTHING:
        // The first click of the pair has already moved the focus, so the focus cell is the one to
        // edit. With full-row selection, a fixed-column cell beside a normal row is edited
        // directly, as the focus cannot be on it.
        if (IsValid(clickDownCell_) && clickDownCell_.row >= fixedRowCount_ &&
            clickDownCell_.col >= fixedColCount_) {
            BeginCellEdit(focusCell_.row, focusCell_.col, kEditByMouse);
        } else if (fullRowSelect_) {
            const CellId cell = HitTestCell(point, true);
            if (IsValid(cell) && cell.row >= fixedRowCount_ && cell.col < fixedColCount_) {
                BeginCellEdit(cell.row, cell.col, kEditByMouse);
            }
        }
        break;
    default:
        break;
    }
}

// Row dividers react within the fixed columns. Both sides of a divider count: for a row from y =
// 40 with height 20 and a capture range of 3, y = 42 and y = 58 are hits and y = 50 is not. The
// top edge of row 0 is left out, since no row above it could be resized.
bool GridControl::IsOverRowDivider(QPoint point) const {
    if (point.x() >= GetHeaderWidth()) {
        return false;
    }
    const CellId cell = HitTestCell(point, true);
    QPoint origin;
    if (!GetCellPosition(cell.row, cell.col, &origin)) {
        return false;
    }
    return (point.y() - origin.y() <= resizeCaptureRange_ && cell.row != 0) ||
           origin.y() + rowHeights_[cell.row] - point.y() <= resizeCaptureRange_;
}

// This mirrors IsOverRowDivider for columns: it reacts within the fixed rows, and the left edge of
// column 0 does not count.
bool GridControl::IsOverColumnDivider(QPoint point) const {
    if (point.y() >= GetHeaderHeight()) {
        return false;
    }
    const CellId cell = HitTestCell(point, true);
    QPoint origin;
    if (!GetCellPosition(cell.row, cell.col, &origin)) {
        return false;
    }
    return (point.x() - origin.x() <= resizeCaptureRange_ && cell.col != 0) ||
           origin.x() + colWidths_[cell.col] - point.x() <= resizeCaptureRange_;
}

// Turns the hover mode into the matching sizing mode and settles which cell is resized.
// resizeOrigin_ becomes that cell's near edge, which is the lower limit for the sizing line in
// TrackedPosition.
void GridControl::BeginResize(QPoint point) {
    QPoint origin;
    if (mouseMode_ == MOUSE_OVER_COL_DIVIDE) {
        mouseMode_ = MOUSE_SIZING_COL;
        if (!GetCellPosition(0, clickDownCell_.col, &origin)) {
            return;
        }
        // Near the left edge, the divider belongs to the previous column.
        if (point.x() - origin.x() <= resizeCaptureRange_) {
            // clickDownCell_ itself is moved, because EndResize reads it to know which column gets
            // the new width. The origin must then be fetched again for that column.
            --clickDownCell_.col;
            if (!GetCellPosition(0, clickDownCell_.col, &origin)) {
                return;
            }
        }
        resizeOrigin_ = origin.x();
    } else {
        mouseMode_ = MOUSE_SIZING_ROW;
        if (!GetCellPosition(clickDownCell_.row, clickDownCell_.col, &origin)) {
            return;
        }
        // The same rule applies to rows: near the top edge, the row above is the one to resize.
        if (point.y() - origin.y() <= resizeCaptureRange_) {
            --clickDownCell_.row;
            if (!GetCellPosition(clickDownCell_.row, 0, &origin)) {
                return;
            }
        }
        resizeOrigin_ = origin.y();
    }
    UpdateTrackingLine(point);
}

int GridControl::TrackedPosition(QPoint point) const {
    // The sizing line stays between the divider's cell and the viewport's far edge.
    if (mouseMode_ == MOUSE_SIZING_COL) {
        // The inner max keeps the upper bound from falling below the lower one, for which
        // std::clamp is undefined. With an origin of 500 in a viewport 400 wide, both bounds
        // become 500.
        return std::clamp(point.x(), resizeOrigin_,
                          std::max(resizeOrigin_, viewport()->width() - 1));
    }
    return std::clamp(point.y(), resizeOrigin_, std::max(resizeOrigin_, viewport()->height() - 1));
}

QRect GridControl::TrackingLineRect(int pos) const {
    return mouseMode_ == MOUSE_SIZING_COL ? QRect(pos, 0, 2, viewport()->height())
                                          : QRect(0, pos, viewport()->width(), 2);
}

void GridControl::UpdateTrackingLine(QPoint point) {
    // A negative trackingLine_ means that no line is shown. Otherwise the old strip is repainted
    // as well as the new one, or the line would leave a trail behind it.
    if (trackingLine_ >= 0) {
        viewport()->update(TrackingLineRect(trackingLine_));
    }
    trackingLine_ = TrackedPosition(point);
    viewport()->update(TrackingLineRect(trackingLine_));
}

void GridControl::EndResize(QPoint point) {
    // The line is removed before the early returns below, so it disappears even when no size
    // changes.
    if (trackingLine_ >= 0) {
        viewport()->update(TrackingLineRect(trackingLine_));
        trackingLine_ = -1;
    }
    // A release at the exact point of the press is a plain click on the divider and leaves the
    // size as it was.
    if (point == clickDownPoint_) {
        return;
    }
    QPoint origin;
    if (!GetCellPosition(clickDownCell_.row, clickDownCell_.col, &origin)) {
        return;
    }
    // The size is the distance from the cell's near edge to the line. With an edge at 100, a
    // release at 180 gives 80, and a release at 60 is clamped to 100 and gives 0.
    const int pos = TrackedPosition(point);
    if (mouseMode_ == MOUSE_SIZING_COL) {
        SetColumnWidth(clickDownCell_.col, pos - origin.x());
    } else {
        SetRowHeight(clickDownCell_.row, pos - origin.y());
    }
    UpdateScrollBars();
    viewport()->update();
}

void GridControl::StopAutoScroll() {
    autoScrollTimer_.stop();
}

void GridControl::timerEvent(QTimerEvent* event) {
    // Timers other than the auto-scroll one belong to the base class.
    if (event->timerId() != autoScrollTimer_.timerId()) {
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

// Scrolls by feeding arrow keys to HandleKey, which moves the focus one cell and scrolls to it.
// During a mouse selection HandleKey leaves the selection alone, so it is extended here to the
// cell at the viewport edge nearest the cursor.
void GridControl::AutoScroll() {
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
        // One pixel past the header, so that the hit test looks below the fixed rows.
        y = fixedH + 1;
    }
    if (y >= 0) {
        ExtendSelection(
            HitTestCell(QPoint(std::clamp(cursor.x(), client.left(), client.right()), y), true));
    }
    // The two directions are handled one after the other, so a cursor beyond a corner moves the
    // focus both down or up and sideways in one tick.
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

// Selects from selectionStartCell_ to the given cell, in the shape that mouseMode_ asks for.
// Callers must set both beforehand; in modes that select nothing, such as the divider modes, the
// call has no effect.
void GridControl::ExtendSelection(CellId cell) {
    if (!selectionEnabled_ || !IsValid(cell)) {
        return;
    }
    const CellId start = selectionStartCell_;
    const int lastRow = rowCount_ - 1;
    const int lastCol = colCount_ - 1;
    switch (mouseMode_) {
    case MOUSE_SELECT_ALL:
        SelectRange(fixedRowCount_, fixedColCount_, lastRow, lastCol);
        break;
    case MOUSE_SELECT_COL:
        if (cell.col >= fixedColCount_ && start.col >= fixedColCount_) {
            SelectRange(fixedRowCount_, std::min(start.col, cell.col), lastRow,
                        std::max(start.col, cell.col));
        }
        break;
    case MOUSE_SELECT_ROW:
        // Just the rows matter here, so the start or the cell may lie in a fixed column. A start
        // in row 5 and a cell in row 2 select rows 2 to 5 across the columns that are not fixed.
        if (cell.row >= fixedRowCount_ && start.row >= fixedRowCount_) {
            SelectRange(std::min(start.row, cell.row), fixedColCount_,
                        std::max(start.row, cell.row), lastCol);
        }
        break;
    case MOUSE_SELECT_CELLS:
        // Both ends must lie outside the fixed cells. A start of (-1, -1), as left by a Shift
        // press with no focus cell, therefore selects nothing.
        if (cell.row >= fixedRowCount_ && cell.col >= fixedColCount_ &&
            start.row >= fixedRowCount_ && start.col >= fixedColCount_) {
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

bool GridControl::WantsKey(const QKeyEvent& event) const {
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Ctrl is tested first, so that Ctrl with some other letter is not claimed as typing and stays
    // free for shortcuts.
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

bool GridControl::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The grid keeps Tab for moving between cells; Ctrl+Tab goes on to the next control.
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget's own event handling would use Tab to move the focus to another widget before
        // keyPressEvent saw it, so it is caught here.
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
            // Accepting the override makes Qt deliver the key as a normal KeyPress instead of
            // triggering a shortcut.
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

void GridControl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Reached with Tab and no cell in focus, the keys get the top-left cell shown to work on.
    const bool byKeyboard =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // Focus gained by a click is left out, because mousePressEvent chooses the focus cell itself.
    const CellId first = GetFirstScrolledCell();
    if (byKeyboard && !IsValid(focusCell_) && IsValid(first)) {
        SetFocusCell(first);
    }
}

void GridControl::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Navigation, clipboard keys and Delete come first; what HandleKey refuses may still start an
    // edit below.
    if (HandleKey(key, modifiers)) {
        return;
    }
    // Shift is not in this list, so capital letters can start an edit. A mouse action in progress
    // blocks typing.
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        mouseMode_ != MOUSE_NOTHING) {
        event->ignore();
        return;
    }
    // Typing starts an edit of the focus cell.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (editable_) {
            // Both Enter keys are passed on as Key_Return, so the editor has one code to deal
            // with.
            BeginCellEdit(focusCell_.row, focusCell_.col, Qt::Key_Return);
        } else if (listener_ && IsValid(focusCell_)) {
            // A grid without edits takes Enter as a left press on the focus cell.
            listener_->OnCellClick(focusCell_.row, focusCell_.col);
        }
        return;
    case Qt::Key_Backspace:
    // Space has printable text, so it must be caught here to be passed on as a key rather than as
    // typed text.
    case Qt::Key_Space:
        BeginCellEdit(focusCell_.row, focusCell_.col, key);
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        BeginCellEdit(focusCell_.row, focusCell_.col, key, text);
        return;
    }
    event->ignore();
}

// Returns true when the key is used up, even if nothing moves. It works out the next cell, then
// extends the selection, moves the focus and scrolls. Besides keyPressEvent, AutoScroll calls it
// during a drag and OnEditEnded after an edit. Without a focus cell it refuses the key, Ctrl+A
// included.
bool GridControl::HandleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!IsValid(focusCell_)) {
        return false;
    }
    if ((modifiers & Qt::ControlModifier) && HandleClipboardKey(key)) {
        return true;
    }
    bool shift = modifiers & Qt::ShiftModifier;
    // Qt reports Shift+Tab as Key_Backtab; folding it into Tab with shift leaves one case to
    // handle.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift = true;
    }
    const int firstRow = fixedRowCount_;
    const int firstCol = fixedColCount_;
    const int lastRow = rowCount_ - 1;
    const int lastCol = colCount_ - 1;
    CellId next = focusCell_;
    bool wrapped = false;
    switch (key) {
    // Tab runs through the cells row by row and wraps at the ends. With columns 0 to 4, of which
    // column 0 is fixed, it goes from (2, 4) to (3, 1), and Shift+Tab goes back. At the very last
    // or first cell the key is refused, and keyPressEvent ignores the event.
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
        // The view scrolls first, and the focus then moves by as many rows as the view did, which
        // keeps its place on screen. If the top row goes from 10 to 25, a focus in row 12 goes to
        // 27. When the view cannot move, the focus jumps to the first or last row.
        OnVScroll(up ? ScrollStep::PageBack : ScrollStep::PageForward);
        const CellId after = GetFirstScrolledCell();
        if (after == before) {
            next.row = up ? firstRow : lastRow;
        } else {
            next.row = std::clamp(next.row + after.row - before.row, firstRow, lastRow);
        }
        break;
    }
    case Qt::Key_End:
        OnVScroll(ScrollStep::ToEnd);
        next.row = lastRow;
        break;
    case Qt::Key_Home:
        OnVScroll(ScrollStep::ToStart);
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
        if (IsCellEditable(focusCell_.row, focusCell_.col)) {
            // The cell is copied so that the steps below keep to one cell even if the focus
            // changes between them. This path sets the text directly and does not go through
            // FinishCellEdit, so OnCellEdited is not called for it.
            const CellId cell = focusCell_;
            Notify(Notice::EditStarting, cell.row, cell.col);
            SetItemText(cell.row, cell.col, QString());
            SetModified(true, cell.row, cell.col);
            Notify(Notice::EditEnded, cell.row, cell.col);
            RepaintCell(cell.row, cell.col);
        } else if (!editable_ && listener_ && IsValid(focusCell_)) {
            // A grid without text to clear takes Delete as a right press on the focus cell.
            listener_->OnCellRClick(focusCell_.row, focusCell_.col);
        }
        return true;
    default:
        return false;
    }
    // An arrow key at the edge of the grid is used up here without touching the selection.
    if (next == focusCell_) {
        return true;
    }
    // ExtendSelection works by mouseMode_, so a selection mode is borrowed for the call and put
    // back after it. If a mouse action is under way the mode is in use, and the selection is left
    // to the mouse handlers.
    if (mouseMode_ == MOUSE_NOTHING) {
        prevSelectedCells_.clear();
        mouseMode_ = fullRowSelect_ ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
        // Shift with an arrow keeps the anchor, so Shift+Down from (2, 2) selects (2, 2) to (3,
        // 2). For Tab, shift just gives the direction, and the selection restarts at the new cell.
        if (!shift || key == Qt::Key_Tab) {
            selectionStartCell_ = next;
        }
        ExtendSelection(next);
        mouseMode_ = MOUSE_NOTHING;
    }
    SetFocusCell(next);
    if (IsCellVisible(next.row, next.col)) {
        return true;
    }
    EnsureVisible(next);
    // After a wrap the column has jumped from one end of the grid to the other, so the horizontal
    // bar goes straight to that end. The page keys, Home and End have no branch here because they
    // scrolled in the switch above.
    if (key == Qt::Key_Tab && wrapped) {
        OnVScroll(shift ? ScrollStep::LineBack : ScrollStep::LineForward);
        horizontalScrollBar()->setValue(shift ? hScrollMax_ : 0);
    } else if (key == Qt::Key_Tab) {
        OnHScroll(shift ? ScrollStep::LineBack : ScrollStep::LineForward);
    } else if (key == Qt::Key_Right) {
        OnHScroll(ScrollStep::LineForward);
    } else if (key == Qt::Key_Left) {
        OnHScroll(ScrollStep::LineBack);
    } else if (key == Qt::Key_Up) {
        OnVScroll(ScrollStep::LineBack);
    } else if (key == Qt::Key_Down) {
        OnVScroll(ScrollStep::LineForward);
    }
    viewport()->update();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool GridControl::HandleClipboardKey(int key) {
    switch (key) {
    case Qt::Key_A:
        SelectRange(fixedRowCount_, fixedColCount_, rowCount_ - 1, colCount_ - 1);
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

void GridControl::CopySelection() const {
    if (selectedCells_.empty()) {
        // Without a selection the focus cell is copied, as a line of its own.
        if (IsValid(focusCell_)) {
            QGuiApplication::clipboard()->setText(GetItemText(focusCell_.row, focusCell_.col) +
                                                  QLatin1Char('\n'));
        }
        return;
    }
    // The bounds start inside out, so the first cell replaces all four values. The set is known
    // not to be empty here.
    CellRange bounds(rowCount_, colCount_, -1, -1);
    for (const CellId& cell : selectedCells_) {
        bounds.minRow = std::min(bounds.minRow, cell.row);
        bounds.minCol = std::min(bounds.minCol, cell.col);
        bounds.maxRow = std::max(bounds.maxRow, cell.row);
        bounds.maxCol = std::max(bounds.maxCol, cell.col);
    }
    QStringList lines;
    for (int row = bounds.minRow; row <= bounds.maxRow; ++row) {
        QStringList fields;
        for (int col = bounds.minCol; col <= bounds.maxCol; ++col) {
            // The copied block is the rectangle around the selection, and cells in it that are not
            // selected become empty fields. With (1, 2) and (3, 4) selected, the result is three
            // lines of three fields with text in two of them. Pasting such a block writes the
            // empty fields too.
            fields << (selectedCells_.count(CellId(row, col)) ? GetItemText(row, col) : QString());
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// Both notices are sent even when the text is the same as before; FinishCellEdit then changes
// nothing between them.
void GridControl::ReplaceCellText(int row, int col, const QString& text) {
    // Each changed cell goes through FinishCellEdit, so the owner's rules apply to it.
    Notify(Notice::EditStarting, row, col);
    FinishCellEdit(row, col, text);
    InvalidateCell(row, col);
    Notify(Notice::EditEnded, row, col);
}

void GridControl::CutSelection() {
    if (selectedCells_.empty()) {
        return;
    }
    // The copy must come before the cells are cleared, as it reads their text.
    CopySelection();
    // The loop runs over its own copy, because replacing text calls the listener, and a change to
    // selectedCells_ from there would upset the iteration. For the same reason IsValid is tested
    // per cell. Cells that cannot be edited are copied but keep their text.
    const std::set<CellId> cells = selectedCells_;
    for (const CellId& cell : cells) {
        if (IsValid(cell) && IsCellEditable(cell.row, cell.col)) {
            ReplaceCellText(cell.row, cell.col, QString());
        }
    }
}

void GridControl::Paste() {
    const CellId start = focusCell_;
    if (!IsValid(start) || !IsCellEditable(start.row, start.col)) {
        return;
    }
    QString text = QGuiApplication::clipboard()->text();
    // Dropping the carriage returns makes CRLF text split like LF text. One final newline, as
    // CopySelection writes it, is removed as well; otherwise it would count as an extra empty line
    // and clear the cell below the block.
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    if (text.isEmpty()) {
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    Notify(Notice::PasteStarting, start.row, start.col);
    // The text fills the grid right and down from the focus cell, and what runs past the last row
    // or column is cut off. Pasting "a", tab, "b", newline, "c" at (2, 1) sets (2, 1), (2, 2) and
    // (3, 1).
    for (int i = 0; i < lines.size() && start.row + i < rowCount_; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < fields.size() && start.col + j < colCount_; ++j) {
            const int row = start.row + i;
            const int col = start.col + j;
            // The field for a cell that cannot be edited is dropped, not moved along, so the later
            // fields keep their columns.
            if (IsCellEditable(row, col)) {
                ReplaceCellText(row, col, fields[j]);
            }
        }
    }
    Notify(Notice::PasteEnded, start.row, start.col);
}

// ---------------------------------------------------------------------------------------------
// In-place editing

void GridControl::BeginCellEdit(int row, int col, int firstKey, const QString& typed) {
    // The cell is scrolled into view first, because the editor is placed by the cell's rectangle
    // and a cell that is not visible is refused below. A refusal sends no EditStarting, so no
    // EditEnded is owed for it.
    EnsureVisible(row, col);
    QRect rect;
    if (!IsValid(CellId(row, col)) || !IsCellEditable(row, col) || !IsCellVisible(row, col) ||
        !GetCellRect(row, col, &rect)) {
        return;
    }
    Notify(Notice::EditStarting, row, col);
    // The text is read after EditStarting has gone out, so a change made in answer to that notice
    // shows in the editor.
    CreateCellEditor(rect, EditAlignment(GetItemFormat(row, col)), row, col, GetItemText(row, col),
                     firstKey, typed);
}

void GridControl::CreateCellEditor(const QRect& rect, Qt::Alignment alignment, int row, int col,
                                   const QString& text, int firstKey, const QString& typed) {
    editor_ = new GridInPlaceEdit(this, rect, alignment, row, col, text, firstKey, typed);
}

void GridControl::EndEditing() {
    if (editor_) {
        editor_->Leave();
    }
}

void GridControl::OnEditEnded(GridInPlaceEdit* editor, int row, int col, const QString& text,
                              int lastKey, Qt::KeyboardModifiers lastModifiers) {
    // The pointer is cleared just if it still belongs to the editor that ended, so a newer one is
    // not lost. It has to happen before BeginCellEdit below, which stores the next editor in it.
    if (editor_ == editor) {
        editor_ = nullptr;
    }
    FinishCellEdit(row, col, text);
    InvalidateCell(row, col);
    Notify(Notice::EditEnded, row, col);
    // Tab and the navigation keys go on editing in the cell they move to.
    if (IsEditChainKey(lastKey)) {
        // The result is not needed: if the key cannot move the focus, as with Tab in the last
        // cell, the edit opens again in the same cell.
        HandleKey(lastKey, lastModifiers);
        BeginCellEdit(focusCell_.row, focusCell_.col, lastKey);
    }
}

void GridControl::FinishCellEdit(int row, int col, const QString& text) {
    // The cell may be gone by the time its edit ends. Unchanged text counts as no edit, so the
    // cell is not marked as modified and the listener is not called.
    if (!IsValid(CellId(row, col)) || text == GetItemText(row, col)) {
        return;
    }
    SetModified(true, row, col);
    SetItemText(row, col, text);
    // The listener comes last, so the grid already holds the new text when it is called.
    if (listener_) {
        listener_->OnCellEdited(row, col, text);
    }
}
