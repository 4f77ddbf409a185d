#include "platform/ui/ChildFrame.h"

#include "platform/ui/Document.h"
#include "platform/ui/MdiFrame.h"
#include "platform/ui/View.h"

#include <QCloseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace platform {

ChildFrame::ChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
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
    return {2 * border, CaptionHeight() + border};
}

void ChildFrame::closeEvent(QCloseEvent* event) {
    Document* document = GetActiveDocument();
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
