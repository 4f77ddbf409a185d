#pragma once
// Frame of the song window: created at the top-left corner of the MDI area.

#include "platform/ui/ChildFrame.h"

class SongFrame : public platform::ChildFrame {
    Q_OBJECT
public:
    SongFrame();

    void PreCreateWindow(QRect& geometry) override;
};
