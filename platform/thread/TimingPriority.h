#pragma once
// The scheduling a thread that times notes asks for, so that other work on the machine does not
// delay its wake-ups.

#include <string>

namespace platform {

struct TimingPriority {
    enum class Kind {
        Realtime,        // SCHED_FIFO, set by the thread itself
        RealtimeByRtkit, // real time granted by rtkit (its policy: SCHED_RR unless set up else)
        RaisedNice,      // normal scheduling with a nice value below 0
        Normal,          // none of these was allowed
    };
    Kind kind = Kind::Normal;
    int level = 0;           // the real-time priority, or the nice value
    bool roundRobin = false; // real time: SCHED_RR rather than SCHED_FIFO
};

// The SCHED_FIFO priority asked for: above ordinary threads, below the sound servers' own.
inline constexpr int kTimingFifoPriority = 10;

// Calling thread. Asks, in this order, for SCHED_FIFO through pthread (allowed by RLIMIT_RTPRIO
// or privilege), for real time through rtkit on the system bus when it runs
// (org.freedesktop.RealtimeKit1, MakeThreadRealtime; the process's RLIMIT_RTTIME is lowered to
// the 200 ms rtkit asks for), and for a nice value as far as -10 as RLIMIT_NICE allows; returns
// what the thread got.
TimingPriority RaiseTimingPriority();

// What `priority` is, in the program's words: "リアルタイム（SCHED_FIFO 10）",
// "リアルタイム（SCHED_RR 10、rtkit による）".
std::string DescribeTimingPriority(const TimingPriority& priority);

} // namespace platform
