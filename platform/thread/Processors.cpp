/*
 * Counts the processors in the calling thread's affinity mask, or gives 1 when it cannot be read.
 */
#include "platform/thread/Processors.h"

#include <sched.h>

namespace platform {

int UsableProcessorCount() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&allowed);
    return count > 0 ? count : 1;
}

} // namespace platform
