/*
 * Compares platform::UsableProcessorCount() with the size of the calling thread's affinity mask,
 * first as the test inherited it, then narrowed to one and to two processors.
 */
#include "platform/thread/Processors.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

namespace {

// The count follows the affinity a thread is given (as taskset gives a program), not the
// machine's processors.
TEST(ProcessorsTest, CountsTheProcessorsOfTheAffinity) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), CPU_COUNT(&allowed));
    for (int wanted : {1, 2}) {
        if (wanted > CPU_COUNT(&allowed)) {
            continue;
        }
        int counted = 0;
        // Pid 0 names the calling thread, so a thread of its own takes the narrowed mask and the
        // test keeps its own. The join makes counted ready to read.
        std::thread([&] {
            cpu_set_t narrowed;
            CPU_ZERO(&narrowed);
            for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&narrowed) < wanted; ++cpu) {
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &narrowed);
                }
            }
            sched_setaffinity(0, sizeof narrowed, &narrowed);
            counted = platform::UsableProcessorCount();
        }).join();
        EXPECT_EQ(counted, wanted);
    }
}

} // namespace
