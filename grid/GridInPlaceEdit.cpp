/*
 * Runs one in-place edit of a cell, from the key that opens it to the report back to the grid. The
 * constructor lays the edit over the cell and applies the first key; later keys either go on to
 * QLineEdit or leave through LeaveWithKey. Leaving by key and losing the focus both end in
 * EndEdit, which ended_ lets act only once: it hides the edit, gives the grid the text and the
 * last key, and schedules the deletion.
 */
#include "grid/GridInPlaceEdit.h"

#include "grid/GridControl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace {

bool IsArrowOrPageKey(int key) {
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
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

GridInPlaceEdit::GridInPlaceEdit(GridControl* grid, const QRect& rect, Qt::Alignment alignment,
                                 int row, int col, const QString& text, int firstKey,
                                 const QString& typed)
    : QLineEdit(grid->viewport()), grid_(grid), row_(row), col_(col), initialText_(text),
      exitOnArrows_(firstKey != GridControl::kEditByMouse) {
    // The edit covers the cell up to, not including, its grid lines.
    setGeometry(rect.x(), rect.y(), std::max(rect.width() - 1, 1), std::max(rect.height() - 1, 1));
    setFrame(false);
    setTextMargins(1, 0, 1, 0);
    setAlignment(alignment | Qt::AlignVCenter);
    setFont(grid->GetFont());
    setText(text);
    connect(this, &QLineEdit::textEdited, this, &GridInPlaceEdit::WidenToText);
    show();
    setFocus(Qt::OtherFocusReason);
    // Comes last because it selects or changes the text set above, and WidenToText measures with
    // the font and geometry set above.
    ApplyFirstKey(firstKey, typed);
}

void GridInPlaceEdit::Detach() {
    // With ended_ set, EndEdit returns at once, without report, hiding or deleteLater; the edit's
    // lifetime then rests with its parent widget.
    grid_ = nullptr;
    ended_ = true;
}

void GridInPlaceEdit::Leave() {
    // Key 0 is also what lastKey_ starts with, so the grid is told the same as after a mere loss
    // of focus.
    LeaveWithKey(0, Qt::NoModifier);
}

// For a cell showing "12", Backspace leaves "1", a typed 5 leaves "5", an arrow key selects "12",
// and Enter or the mouse puts the caret behind it.
void GridInPlaceEdit::ApplyFirstKey(int firstKey, const QString& typed) {
    switch (firstKey) {
    case GridControl::kEditByMouse:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        end(false);
        break;
    case Qt::Key_Backspace:
        end(false);
        backspace();
        WidenToText();
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Space:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        selectAll();
        break;
    default:
        // The typed character replaces the text.
        selectAll();
        insert(typed);
        WidenToText();
        break;
    }
}

bool GridInPlaceEdit::event(QEvent* event) {
    // Tab ends the edit instead of moving the focus along the form.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    // Accepting the override makes Qt deliver the key as a normal key press, so a shortcut on
    // Escape or an arrow elsewhere in the window does not take it first.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
            IsArrowOrPageKey(key)) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void GridInPlaceEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (IsArrowOrPageKey(key)) {
        // In an edit opened by the mouse, plain arrows fall through to QLineEdit and move the
        // caret; with Ctrl they leave the cell.
        if (exitOnArrows_ || (modifiers & Qt::ControlModifier)) {
            LeaveWithKey(key, modifiers);
            return;
        }
    } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
               key == Qt::Key_Enter) {
        LeaveWithKey(key == Qt::Key_Enter ? Qt::Key_Return : key, modifiers);
        return;
    } else if (key == Qt::Key_Escape) {
        // EndEdit hands over whatever text() holds, so cancelling means putting the old text back
        // first.
        setText(initialText_);
        LeaveWithKey(key, modifiers);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void GridInPlaceEdit::LeaveWithKey(int key, Qt::KeyboardModifiers modifiers) {
    // Stored before the focus moves: setFocus can run focusOutEvent, and with it EndEdit, before
    // it returns.
    lastKey_ = key;
    lastModifiers_ = modifiers;
    if (grid_) {
        grid_->setFocus(Qt::OtherFocusReason);
    }
    // Without a grid, or when the focus could not move, the edit still ends here.
    EndEdit();
}

void GridInPlaceEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The edit's own context menu takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason) {
        EndEdit();
    }
}

void GridInPlaceEdit::EndEdit() {
    if (ended_) {
        return;
    }
    // Set before hide(), which can take the focus away and so call EndEdit again.
    ended_ = true;
    GridControl* grid = grid_;
    grid_ = nullptr;
    hide();
    if (grid) {
        grid->OnEditEnded(this, row_, col_, text(), lastKey_, lastModifiers_);
    }
    // Not a plain delete, since one of this object's own event handlers may still be running.
    deleteLater();
}

// Only ever widens, and no further than the parent's right edge. At x 300 in a parent 400 wide, an
// edit 80 wide whose text needs 150 becomes 100 wide.
void GridInPlaceEdit::WidenToText() {
    const int needed = fontMetrics().horizontalAdvance(text() + QStringLiteral("  "));
    if (needed <= width()) {
        return;
    }
    const int limit = parentWidget()->width() - x();
    const int widened = std::min(needed, limit);
    if (widened > width()) {
        resize(widened, height());
    }
}

void GridInPlaceEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom lines one pixel beyond the rectangle's size, so
    // without the adjustment they would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
