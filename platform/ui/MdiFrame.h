#pragma once
// Main window of the document/view layer: menu bar, toolbars, status bar and the MDI area that
// holds the child frames. A close request asks to save modified documents, closes them all and
// ends the event loop.

#include "platform/ui/Command.h"

#include <QMainWindow>
#include <vector>

class QMdiArea;
class QMdiSubWindow;

namespace platform {

class ChildFrame;
class View;

class MdiFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MdiFrame(QWidget* parent = nullptr);
    ~MdiFrame() override;

    QMdiArea* MdiArea() const { return mdiArea_; }
    // The active child frame (it stays active while another top-level window has the focus).
    ChildFrame* GetActiveFrame() const;
    View* GetActiveView() const;
    // Child frames in creation order.
    std::vector<ChildFrame*> ChildFrames() const;
    void MDIActivate(ChildFrame* frame);
    // Default place and size of the next child frame: cascading from the top-left corner.
    QRect NextChildGeometry();
    void AddChildFrame(ChildFrame* frame);
    // A frame that is closing is no longer active nor listed.
    void FrameClosing(ChildFrame* frame);

    // "Vorrel - title of the active document", or "Vorrel".
    void UpdateFrameTitle();

    // Window menu commands.
    void Cascade();
    void Tile();
    void ArrangeIcons();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* window);
    void SetActiveFrame(ChildFrame* frame);
    void ForgetFrame(ChildFrame* frame);

    QMdiArea* mdiArea_;
    ChildFrame* activeFrame_ = nullptr;
    int cascadeIndex_ = 0;
};

} // namespace platform
