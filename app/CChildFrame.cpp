/*
 * Sets the icon of resource 128 on the frame as it is built.
 */
#include "app/CChildFrame.h"

#include "res/Resources.h"

namespace {
constexpr int kAppIconId = 128;
}

CChildFrame::CChildFrame() {
    setWindowIcon(LoadIconResource(kAppIconId));
}
