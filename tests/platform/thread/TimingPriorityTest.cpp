/*
 * Starts a thread that raises its own priority and compares the returned report with what the
 * system says about that same thread. The result depends on the machine, so each reported kind has
 * its own expectations instead of one fixed outcome. A second test checks the Japanese text for
 * each kind without touching real scheduling.
 */
#include "platform/thread/TimingPriority.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Kind = platform::TimingPriority::Kind;

// Which kind a run gets depends on the machine (privilege, limits, rtkit); the report always
// says what the thread has.
TEST(TimingPriorityTest, ReportsTheSchedulingTheThreadHasAfterwards) {
    platform::TimingPriority got;
    int policy = -1;
    sched_param parameter{};
    int nice = 0;
    // A thread of its own keeps the raised priority away from the test runner. Both queries run
    // inside it because they ask about the calling thread, and the join makes the results readable
    // afterwards.
    std::thread([&] {
        got = platform::RaiseTimingPriority();
        pthread_getschedparam(pthread_self(), &policy, &parameter);
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }).join();
    switch (got.kind) {
    case Kind::Realtime:
    case Kind::RealtimeByRtkit:
        EXPECT_EQ(policy, got.roundRobin ? SCHED_RR : SCHED_FIFO);
        EXPECT_EQ(parameter.sched_priority, got.level);
        EXPECT_GE(got.level, 1);
        EXPECT_LE(got.level, platform::kTimingFifoPriority);
        break;
    case Kind::RaisedNice:
        EXPECT_EQ(policy, SCHED_OTHER);
        EXPECT_EQ(nice, got.level);
        EXPECT_LT(got.level, 0);
        break;
    case Kind::Normal:
        EXPECT_EQ(policy, SCHED_OTHER);
        // Not an exact 0, since the whole test run may have been started with a positive nice
        // value.
        EXPECT_GE(nice, 0);
        break;
    }
}

TEST(TimingPriorityTest, DescribesEachKindInTheProgramsWords) {
    const struct {
        platform::TimingPriority priority;
        const char* says;
    } cases[] = {
        {{Kind::Realtime, 10}, "リアルタイム（SCHED_FIFO 10）"},
        {{Kind::RealtimeByRtkit, 5, true}, "リアルタイム（SCHED_RR 5、rtkit による）"},
        {{Kind::RealtimeByRtkit, 10}, "リアルタイム（SCHED_FIFO 10、rtkit による）"},
        {{Kind::RaisedNice, -10}, "高め（nice -10）"},
        {{Kind::Normal, 0}, "通常（リアルタイムも優先度の引き上げも許されていません）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DescribeTimingPriority(c.priority), c.says);
    }
}

} // namespace
