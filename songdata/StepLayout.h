#pragma once
// Where the steps of a pattern's division lie among the 48 slots of its measure: step s
// (0-based) is slot s * SlotStep(division), and a slot belongs to the step that starts at or
// before it. The one owner of the conversions between steps and slots. Any thread.

#include "songdata/Pattern.h"

#include <cstdint>

class StepLayout {
public:
    explicit StepLayout(std::int32_t division) : stride_(SlotStep(division)) {}

    // 16, 24 or 48.
    int Steps() const { return kSlotCount / stride_; }
    int SlotOfStep(int step) const { return step * stride_; }
    int StepOfSlot(int slot) const { return slot / stride_; }

private:
    int stride_;
};
