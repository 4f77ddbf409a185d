#include "platform/thread/TimerSlack.h"

#include <sys/prctl.h>

namespace platform {

void UseMinimalTimerSlack() {
    // One nanosecond is the smallest slack; zero would mean "back to the default".
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

} // namespace platform
