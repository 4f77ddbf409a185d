#pragma once
// Frame of a pattern window.

#include "platform/ui/ChildFrame.h"

class CChildFrame : public platform::ChildFrame {
    Q_OBJECT
public:
    CChildFrame();
};
