/*
 * Computes the limiter's release factor once and applies it frame by frame; the envelope carries
 * over between calls, so block boundaries do not matter.
 */
#include "platform/sound/SynthLevel.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kLimit = 0.891f; // -1 dBFS
constexpr double kHalfLifeSeconds = 0.010;

} // namespace

PeakLimiter::PeakLimiter(int sampleRate)
    : release_(static_cast<float>(std::pow(0.5, 1.0 / (kHalfLifeSeconds * sampleRate)))) {}

void PeakLimiter::Apply(float* left, float* right, int frames, int stride) {
    for (int frame = 0; frame < frames; ++frame) {
        float& l = left[frame * stride];
        float& r = right[frame * stride];
        envelope_ = std::max(std::max(std::abs(l), std::abs(r)), envelope_ * release_);
        if (envelope_ > kLimit) {
            // One gain for both channels keeps the stereo balance: a peak of 1.2 gives 0.7425,
            // bringing it to 0.891.
            const float gain = kLimit / envelope_;
            l *= gain;
            r *= gain;
        }
    }
}

} // namespace platform
