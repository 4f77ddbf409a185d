#include "app/SongFrame.h"

#include "res/Resources.h"

namespace {
constexpr int kAppIconId = 128;
}

SongFrame::SongFrame() {
    setWindowIcon(LoadIconResource(kAppIconId));
}

void SongFrame::PreCreateWindow(QRect& geometry) {
    // The song window takes the MDI area's default child size at its top-left corner. The
    // default place cascades at one size, so the size is kept as it is: taking the cascade's
    // offset off it made every new song window a different height.
    geometry.moveTopLeft(QPoint(0, 0));
    platform::ChildFrame::PreCreateWindow(geometry);
}
