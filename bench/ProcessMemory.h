#pragma once
// The process's own memory figures, for the benchmarks that print peak memory.

#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when it is missing.
inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

} // namespace bench
