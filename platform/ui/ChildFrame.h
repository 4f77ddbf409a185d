#pragma once
// Child frame of the MDI area: holds one view, shows its document's title as caption, and on a
// close request closes its document (asking to save it when modified).

#include "platform/ui/Command.h"

#include <QMdiSubWindow>
#include <QRect>

namespace platform {

class Document;
class View;

class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit ChildFrame(QWidget* parent = nullptr);
    ~ChildFrame() override;

    View* GetActiveView() const { return view_; }
    Document* GetActiveDocument() const;

    // Adjusts the geometry the frame is created with; `geometry` holds the MDI area's default
    // (cascading) place and size on entry.
    virtual void PreCreateWindow(QRect& geometry);

    // Height of the caption bar, and the size the frame adds around its view (borders and
    // caption), in pixels.
    int CaptionHeight() const;
    QSize DecorationSize() const;

    // Widens the frame so that its view is `viewWidth` pixels wide, as far as the MDI area
    // allows; an area too narrow first grows with the main window, within its screen. The frame
    // never narrows, moves left only to stay inside the area, and stays as it is while
    // maximized. Returns the view's new width.
    int WidenViewTo(int viewWidth);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class DocTemplate;
    friend class Document;
    friend class MdiFrame;
    void SetView(View* view);
    View* view_ = nullptr;
    bool closedByDocument_ = false;
    bool closing_ = false;
};

} // namespace platform
