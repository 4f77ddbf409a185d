/*
 * Holds one view in an MDI subwindow and ties closing it to the document. closeEvent lets the
 * document refuse before its last frame goes, then reports an accepted close to the enclosing
 * MdiFrame. WidenViewTo calculates in whole-frame widths, adding the decoration to the view's
 * width and taking it off again for the result.
 */
#include "platform/ui/ChildFrame.h"

#include "platform/ui/Document.h"
#include "platform/ui/MdiFrame.h"
#include "platform/ui/View.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <algorithm>

namespace platform {

ChildFrame::ChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
    // An accepted close deletes the frame, so pointers to it must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
}

ChildFrame::~ChildFrame() = default;

Document* ChildFrame::GetActiveDocument() const {
    return view_ == nullptr ? nullptr : view_->GetDocument();
}

void ChildFrame::PreCreateWindow(QRect&) {}

int ChildFrame::CaptionHeight() const {
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.titleBarFlags = windowFlags();
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this);
}

QSize ChildFrame::DecorationSize() const {
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    // The caption takes the place of the top border: border 4 and caption 20 give 8 x 24.
    return {2 * border, CaptionHeight() + border};
}

namespace {

// Widens the main window `window` by up to `extra` pixels inside its screen's available area,
// moving it left when its right edge would leave it. Returns the pixels it grew by.
int GrowWindowOnScreen(QWidget& window, int extra) {
    const QScreen* screen = window.screen();
    if (screen == nullptr || window.isMaximized() || window.isFullScreen()) {
        return 0;
    }
    const QRect available = screen->availableGeometry();
    const QRect outer = window.frameGeometry();
    const int growth = std::clamp(available.width() - outer.width(), 0, extra);
    if (growth == 0) {
        return 0;
    }
    // On a 1920-pixel screen, a 1000-wide window at 800 that grows by 300 moves to 620. Growth
    // never exceeds the free width, so the bounds cannot cross.
    const int left =
        std::clamp(outer.left(), available.left(), available.right() + 1 - outer.width() - growth);
    window.move(window.pos() + QPoint(left - outer.left(), 0));
    window.resize(window.width() + growth, window.height());
    return growth;
}

} // namespace

int ChildFrame::WidenViewTo(int viewWidth) {
    const int decoration = DecorationSize().width();
    const int wanted = viewWidth + decoration;
    if (wanted <= width() || isMaximized()) {
        return width() - decoration;
    }
    QMdiArea* area = mdiArea();
    if (area == nullptr) {
        resize(wanted, height());
        return viewWidth;
    }
    int room = area->viewport()->width();
    if (wanted > room) {
        room += GrowWindowOnScreen(*area->window(), wanted - room);
    }
    // With 800 pixels of room, 900 wanted and 60 gained, a narrower frame becomes 860 wide and
    // moves to x 0. The outer max keeps a frame already wider than the area from shrinking.
    const int frameWidth = std::max(width(), std::min(wanted, room));
    setGeometry(std::min(x(), std::max(0, room - frameWidth)), y(), frameWidth, height());
    return frameWidth - decoration;
}

void ChildFrame::closeEvent(QCloseEvent* event) {
    Document* document = GetActiveDocument();
    // With closedByDocument_ set, the document is neither asked nor closed from here.
    if (!closedByDocument_ && document != nullptr) {
        // The last frame of a document closes the document, asking first when it is modified.
        if (document->Views().size() <= 1) {
            if (!document->SaveModified()) {
                event->ignore();
                return;
            }
            document->OnCloseDocument();
        }
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted()) {
        // The direct parent is the MDI area's viewport, so the main frame is found by climbing.
        for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
            if (auto* main = qobject_cast<MdiFrame*>(widget)) {
                main->FrameClosing(this);
                break;
            }
        }
    }
}

void ChildFrame::SetView(View* view) {
    view_ = view;
    setWidget(view);
}

} // namespace platform
