/*
 * Gives the frame of a pattern window the icon with resource id 128 as it is built.
 */
#include "app/PatternFrame.h"

#include "res/Resources.h"

namespace {
constexpr int kAppIconId = 128;
}

PatternFrame::PatternFrame() {
    setWindowIcon(LoadIconResource(kAppIconId));
}
