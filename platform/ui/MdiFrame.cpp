/*
 * Keeps track of which child frame is active and tells views, caption and commands when that
 * changes. Activation arrives either from the MDI area's signal or from MDIActivate, and both end
 * in SetActiveFrame, which ignores repeats. A closing frame is marked and forgotten before it is
 * deleted, so it drops out of the lists early. Closing the main window saves everything first,
 * then closes the documents and quits the event loop.
 */
#include "platform/ui/MdiFrame.h"

#include "platform/ui/Application.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMdiArea>
#include <QStyle>

namespace platform {

MdiFrame::MdiFrame(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
    // An accepted close deletes the window, so it must be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MdiFrame::OnSubWindowActivated);
}

MdiFrame::~MdiFrame() {
    // The children go after this object: they must not call back into it.
    // Closing frames waiting for deletion are no longer listed by the area, but are children.
    for (ChildFrame* frame : mdiArea_->findChildren<ChildFrame*>()) {
        // Otherwise a frame's destroyed signal would run ForgetFrame on a partly destroyed main
        // window.
        disconnect(frame, nullptr, this, nullptr);
    }
    disconnect(mdiArea_, nullptr, this, nullptr);
    activeFrame_ = nullptr;
}

ChildFrame* MdiFrame::GetActiveFrame() const {
    return activeFrame_;
}

View* MdiFrame::GetActiveView() const {
    ChildFrame* frame = GetActiveFrame();
    return frame == nullptr ? nullptr : frame->GetActiveView();
}

std::vector<ChildFrame*> MdiFrame::ChildFrames() const {
    std::vector<ChildFrame*> frames;
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<ChildFrame*>(window);
        // A closing frame may still be in the area's list while it waits for deletion, so it is
        // filtered out here.
        if (frame != nullptr && !frame->closing_) {
            frames.push_back(frame);
        }
    }
    return frames;
}

void MdiFrame::MDIActivate(ChildFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    if (!frame->isVisible()) {
        frame->show();
    }
    mdiArea_->setActiveSubWindow(frame);
    // The area does not report an activation while the main window is inactive.
    SetActiveFrame(frame);
}

QRect MdiFrame::NextChildGeometry() {
    // A hidden window lays its children out only when shown; the area's size is needed now.
    if (!isVisible()) {
        layout()->setGeometry(rect());
    }
    const QSize area = mdiArea_->contentsRect().size();
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                     style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
    // Counts the cascade positions that keep a frame inside the area. For an 800 x 600 area and a
    // step of 30, the frame is 600 x 450, the smaller spare room is 150, and 150 / 30 + 1 gives 6
    // positions. The bounds of 1 prevent division by zero here and in the modulo below.
    const int fitting =
        std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) /
                            std::max(1, step) +
                        1);
    // Wraps back to the corner after the last position: with 6 positions, the seventh frame gets
    // index 0 again.
    const int index = cascadeIndex_++ % fitting;
    return {QPoint(index * step, index * step), size};
}

void MdiFrame::AddChildFrame(ChildFrame* frame) {
    mdiArea_->addSubWindow(frame);
    // When this signal arrives the ChildFrame part is already gone, so ForgetFrame may compare the
    // pointer but not use the object.
    connect(frame, &QObject::destroyed, this, [this, frame] { ForgetFrame(frame); });
}

void MdiFrame::FrameClosing(ChildFrame* frame) {
    // Set before ForgetFrame, which searches ChildFrames() for a successor and must not find this
    // frame.
    frame->closing_ = true;
    ForgetFrame(frame);
}

void MdiFrame::UpdateFrameTitle() {
    const QString title = QCoreApplication::applicationName();
    const ChildFrame* frame = GetActiveFrame();
    const Document* document = frame == nullptr ? nullptr : frame->GetActiveDocument();
    setWindowTitle(document == nullptr ? title
                                       : title + QStringLiteral(" - ") + document->GetTitle());
}

void MdiFrame::Cascade() {
    mdiArea_->cascadeSubWindows();
}

void MdiFrame::Tile() {
    mdiArea_->tileSubWindows();
}

void MdiFrame::ArrangeIcons() {
    // Minimised windows in a row along the bottom edge of the area.
    int x = 0;
    for (ChildFrame* frame : ChildFrames()) {
        if (frame->isMinimized()) {
            frame->move(x, mdiArea_->viewport()->height() - frame->height());
            x += frame->width();
        }
    }
}

void MdiFrame::closeEvent(QCloseEvent* event) {
    Application* app = Application::Instance();
    if (app != nullptr) {
        // All documents are asked about before any is closed, so one cancelled question leaves
        // every document open.
        if (!app->SaveAllModified()) {
            event->ignore();
            return;
        }
        app->CloseAllDocuments();
    }
    event->accept();
    QCoreApplication::quit();
}

void MdiFrame::OnSubWindowActivated(QMdiSubWindow* window) {
    auto* frame = qobject_cast<ChildFrame*>(window);
    if (frame == nullptr) {
        // Another top-level window took the focus: the child frame stays active unless it went.
        if (activeFrame_ != nullptr && !activeFrame_->closing_) {
            return;
        }
    } else if (frame->closing_) {
        // A late activation must not bring a closing frame back as the active one.
        return;
    }
    // The frame is null here when no window is active and the previous one is closing or already
    // forgotten.
    SetActiveFrame(frame);
}

void MdiFrame::SetActiveFrame(ChildFrame* frame) {
    if (frame == activeFrame_) {
        return;
    }
    View* oldView = activeFrame_ == nullptr ? nullptr : activeFrame_->GetActiveView();
    // Changed before the views are notified, so a view that asks for the active frame during the
    // call gets the new one.
    activeFrame_ = frame;
    View* newView = frame == nullptr ? nullptr : frame->GetActiveView();
    // The old view is told first, then the new one; both calls receive the same pair of views.
    if (oldView != nullptr) {
        oldView->OnActivateView(false, newView, oldView);
    }
    if (newView != nullptr) {
        newView->OnActivateView(true, newView, oldView);
    }
    UpdateFrameTitle();
    if (Application* app = Application::Instance()) {
        app->Commands().RequestUpdate();
    }
}

void MdiFrame::ForgetFrame(ChildFrame* frame) {
    if (activeFrame_ != frame) {
        return;
    }
    // The next frame the area activates takes over; until then there is none.
    activeFrame_ = nullptr;
    for (ChildFrame* other : ChildFrames()) {
        // The area's current window can take over at once, without waiting for an activation
        // signal. As activeFrame_ is already null, the departing view gets no deactivation call.
        if (other != frame && mdiArea_->currentSubWindow() == other) {
            SetActiveFrame(other);
            return;
        }
    }
    // With no successor, the caption falls back to the application name alone.
    UpdateFrameTitle();
    if (Application* app = Application::Instance()) {
        app->Commands().RequestUpdate();
    }
}

} // namespace platform
