#include "app/CDrumMainFrame.h"

#include "res/Resources.h"

namespace {
constexpr int kAppIconId = 128;
}

CDrumMainFrame::CDrumMainFrame() {
    setWindowIcon(LoadIconResource(kAppIconId));
}

void CDrumMainFrame::PreCreateWindow(QRect& geometry) {
    // The song window moves to the top-left corner of the MDI area and is made smaller by the
    // offset of the default place.
    geometry = QRect(0, 0, geometry.width() - geometry.x(), geometry.height() - geometry.y());
    platform::ChildFrame::PreCreateWindow(geometry);
}
