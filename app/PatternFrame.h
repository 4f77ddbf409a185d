#pragma once
// Frame of a pattern window.

#include "platform/ui/ChildFrame.h"

class PatternFrame : public platform::ChildFrame {
    Q_OBJECT
public:
    PatternFrame();
};
