#pragma once
// Main window of the document/view layer: menu bar, toolbars, status bar and the MDI area that
// holds the child frames. A close request asks to save modified documents, closes them all and
// ends the event loop. The child frames are kept in the order they were last active, the most
// recent first; Ctrl+Tab and Ctrl+Shift+Tab walk that order.

#include "platform/ui/Command.h"

#include <QMainWindow>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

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

    // Window menu commands. Cascade stacks the windows from the top-left corner, the active
    // one on top, each keeping its own size as far as the area leaves room for it.
    void Cascade();
    void Tile();
    void ArrangeIcons();
    // Ends `menu` with the open windows, each time it is shown: a separator, then one
    // checkable item per child frame in creation order ("&1 title" for the first nine), the
    // active one checked; choosing one activates it.
    void AttachWindowList(QMenu* menu);
    // Child frames in the order they were last active, the active one first.
    std::vector<ChildFrame*> FramesByActivation() const;
    // Ctrl+Tab: the next window of that order becomes active and the active one goes last;
    // Ctrl+Shift+Tab (`forward` false) takes the last one back to the top.
    void ActivateNextFrame(bool forward);

    // The window's place, size and maximized state in the settings file, section "WINDOW"
    // of the application's profile. Restore leaves the window as it is where nothing usable is
    // stored (nothing, a size too small to use, or a place on no screen).
    void SavePlacement() const;
    void RestorePlacement();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Ctrl+Tab and Ctrl+Shift+Tab anywhere in this window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* window);
    void SetActiveFrame(ChildFrame* frame);
    void ForgetFrame(ChildFrame* frame);
    void FillWindowList(QMenu* menu, QAction* separator);

    QMdiArea* mdiArea_;
    ChildFrame* activeFrame_ = nullptr;
    // Every listed frame, most recently active first.
    std::vector<ChildFrame*> activation_;
    // The frame Ctrl+Tab left, which goes last once the next one is active.
    ChildFrame* stackBottom_ = nullptr;
    int cascadeIndex_ = 0;
};

} // namespace platform
