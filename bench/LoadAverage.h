#pragma once
// The machine's load average, printed beside timing figures: they mean little on a busy machine.

#include <cstdio>

namespace bench {

// Over the last minute; -1 when it cannot be read.
inline double LoadAverage() {
    double load = -1;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = -1;
        }
        std::fclose(file);
    }
    return load;
}

} // namespace bench
