#include "platform/thread/TimingPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kWantedNice = -10;
constexpr rlim_t kRtkitRunTimeMicros = 200000;
constexpr std::uint64_t kRtkitCallTimeoutMicros = 1000000;
constexpr const char* kRtkitService = "org.freedesktop.RealtimeKit1";
constexpr const char* kRtkitPath = "/org/freedesktop/RealtimeKit1";

// The SCHED_FIFO priority to ask for: kTimingFifoPriority, or what RLIMIT_RTPRIO allows when that
// is less (a privileged thread may go beyond the limit).
int WantedFifoPriority() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur >= 1 &&
        limit.rlim_cur < static_cast<rlim_t>(kTimingFifoPriority)) {
        return static_cast<int>(limit.rlim_cur);
    }
    return kTimingFifoPriority;
}

bool SetFifoThroughPthread(int priority) {
    const sched_param parameter{.sched_priority = priority};
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
}

// rtkit grants real time only to processes whose RLIMIT_RTTIME bounds the CPU time a real-time
// thread may use without sleeping. The lowered limit lasts for the run (it cannot be raised
// again); it only concerns real-time threads, which all sleep or wait on their device.
bool LimitRealtimeRunTime() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) {
        return false;
    }
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= kRtkitRunTimeMicros) {
        return true;
    }
    limit.rlim_cur = limit.rlim_max = kRtkitRunTimeMicros;
    return setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// Whether rtkit made the calling thread real-time, at `wanted` or at rtkit's maximum if lower.
bool SetRealtimeThroughRtkit(int wanted) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        return false;
    }
    // A stalled bus costs the play thread's start (and the about box that shows its result)
    // at most this long, not the bus's default of 25 s.
    sd_bus_set_method_call_timeout(bus, kRtkitCallTimeoutMicros);
    bool granted = false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::int32_t maximum = 0;
    if (sd_bus_get_property_trivial(bus, kRtkitService, kRtkitPath, kRtkitService,
                                    "MaxRealtimePriority", &error, 'i', &maximum) >= 0 &&
        maximum >= 1 && LimitRealtimeRunTime()) {
        const std::uint32_t priority = static_cast<std::uint32_t>(std::min(wanted, maximum));
        sd_bus_error_free(&error);
        sd_bus_message* reply = nullptr;
        if (sd_bus_call_method(bus, kRtkitService, kRtkitPath, kRtkitService, "MakeThreadRealtime",
                               &error, &reply, "tu", static_cast<std::uint64_t>(gettid()),
                               priority) >= 0) {
            granted = true;
        }
        sd_bus_message_unref(reply);
    }
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return granted;
}

// The calling thread's nice value after trying to lower it to kWantedNice (or as far as
// RLIMIT_NICE allows: a limit of n allows 20 - n).
int LowerNice() {
    const int current = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    rlimit limit{};
    int floor = kWantedNice;
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < 40) {
        floor = std::max(kWantedNice, 20 - static_cast<int>(limit.rlim_cur));
    }
    // A privileged thread may go beyond the limit.
    for (const int target : {kWantedNice, floor}) {
        if (target < current &&
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), target) == 0) {
            return target;
        }
    }
    return current;
}

} // namespace

TimingPriority RaiseTimingPriority() {
    const int wanted = WantedFifoPriority();
    if (SetFifoThroughPthread(wanted)) {
        return {TimingPriority::Kind::Realtime, wanted};
    }
    if (SetRealtimeThroughRtkit(wanted)) {
        // rtkit picks the policy; the thread reads back what it has.
        int policy = SCHED_OTHER;
        sched_param parameter{};
        pthread_getschedparam(pthread_self(), &policy, &parameter);
        return {TimingPriority::Kind::RealtimeByRtkit, parameter.sched_priority,
                policy == SCHED_RR};
    }
    if (const int nice = LowerNice(); nice < 0) {
        return {TimingPriority::Kind::RaisedNice, nice};
    }
    return {};
}

std::string DescribeTimingPriority(const TimingPriority& priority) {
    const std::string level = std::to_string(priority.level);
    const std::string policy = priority.roundRobin ? "SCHED_RR " : "SCHED_FIFO ";
    switch (priority.kind) {
    case TimingPriority::Kind::Realtime:
        return "リアルタイム（" + policy + level + "）";
    case TimingPriority::Kind::RealtimeByRtkit:
        return "リアルタイム（" + policy + level + "、rtkit による）";
    case TimingPriority::Kind::RaisedNice:
        return "高め（nice " + level + "）";
    case TimingPriority::Kind::Normal:
        break;
    }
    return "通常（リアルタイムも優先度の引き上げも許されていません）";
}

} // namespace platform
