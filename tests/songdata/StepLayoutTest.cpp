// The steps of each division among the 48 slots, both ways.
#include "songdata/StepLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(StepLayoutTest, StepsAndSlotsOfEachDivision) {
    const struct {
        std::int32_t division;
        int steps;
        int slotOfStep5;
        int stepOfSlot4; // a slot between two steps belongs to the earlier one
    } cases[] = {{16, 16, 15, 1}, {24, 24, 10, 2}, {48, 48, 5, 4}};
    for (const auto& c : cases) {
        const StepLayout layout(c.division);
        EXPECT_EQ(layout.Steps(), c.steps) << c.division;
        EXPECT_EQ(layout.SlotOfStep(5), c.slotOfStep5) << c.division;
        EXPECT_EQ(layout.StepOfSlot(4), c.stepOfSlot4) << c.division;
        EXPECT_EQ(layout.StepOfSlot(layout.SlotOfStep(layout.Steps() - 1)), layout.Steps() - 1);
    }
}

} // namespace
