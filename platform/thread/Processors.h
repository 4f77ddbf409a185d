#pragma once

namespace platform {

// Any thread. How many processors the program may run on: those of its CPU affinity (which
// taskset, cgroups and container limits narrow), not the machine's count; at least 1.
int UsableProcessorCount();

} // namespace platform
