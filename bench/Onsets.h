#pragma once
// Onsets found in recorded sound, for the benchmarks that measure when notes are heard.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

// The frames at which sound starts after at least 60 ms below a quarter of the loudest sample.
inline std::vector<long> Onsets(const std::vector<float>& samples, int rate) {
    float peak = 0;
    for (const float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    const float threshold = peak / 4;
    const long quiet = rate * 60L / 1000;
    std::vector<long> onsets;
    long lastLoud = -quiet - 1;
    for (long frame = 0; frame < static_cast<long>(samples.size()); ++frame) {
        if (std::abs(samples[static_cast<std::size_t>(frame)]) > threshold) {
            if (frame - lastLoud > quiet) {
                onsets.push_back(frame);
            }
            lastLoud = frame;
        }
    }
    return onsets;
}

// The intervals between consecutive onsets, in ms.
inline std::vector<double> IntervalsMs(const std::vector<long>& onsets, int rate) {
    std::vector<double> intervals;
    for (std::size_t k = 1; k < onsets.size(); ++k) {
        intervals.push_back(static_cast<double>(onsets[k] - onsets[k - 1]) * 1000.0 / rate);
    }
    return intervals;
}

// The standard deviation of `values`; 0 for none.
inline double StandardDeviation(const std::vector<double>& values) {
    if (values.empty()) {
        return 0;
    }
    double mean = 0;
    for (const double value : values) {
        mean += value / static_cast<double>(values.size());
    }
    double variance = 0;
    for (const double value : values) {
        variance += (value - mean) * (value - mean) / static_cast<double>(values.size());
    }
    return std::sqrt(variance);
}

} // namespace bench
