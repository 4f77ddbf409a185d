/*
 * Ties a widget to its document and to the frame around it: attaching registers the view with the
 * document, destroying it unregisters it.
 */
#include "platform/ui/View.h"

#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"

namespace platform {

View::View(QWidget* parent) : QWidget(parent) {}

View::~View() {
    // The pointer is already null when the document was destroyed first; there is nothing to
    // unregister from then.
    if (document_) {
        document_->RemoveView(this);
    }
}

ChildFrame* View::GetParentFrame() const {
    for (QWidget* widget = parentWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (auto* frame = qobject_cast<ChildFrame*>(widget)) {
            return frame;
        }
    }
    return nullptr;
}

void View::OnInitialUpdate() {}

void View::OnActivateView(bool, View*, View*) {}

void View::EndPendingEdit() {}

void View::ResizeParentToFit(bool shrinkOnly) {
    ChildFrame* frame = GetParentFrame();
    if (frame == nullptr || formSize_.isEmpty()) {
        return;
    }
    const QSize decoration = frame->DecorationSize();
    QSize wanted = formSize_ + decoration;
    if (shrinkOnly) {
        // Each dimension is capped on its own: a wanted 310 x 230 in a 280 x 400 frame gives 280 x
        // 230.
        wanted = wanted.boundedTo(frame->size());
    }
    frame->resize(wanted);
}

void View::AttachDocument(Document* document) {
    document_ = document;
    document->AddView(this);
}

} // namespace platform
