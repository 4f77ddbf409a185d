#include "app/CChildFrame.h"

CChildFrame::CChildFrame() = default;
