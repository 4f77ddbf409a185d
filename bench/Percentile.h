#pragma once
// The percentiles the timing benchmarks print.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

// The value at `fraction` (0 to 1) of the sorted values; 0 for none.
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

} // namespace bench
