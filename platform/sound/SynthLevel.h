#pragma once
// The level both synths sound at, the one that plays live and the one that renders to a file:
// FluidSynth's own gain of 0.2 leaves a dense groove of the GM drum kit at default velocities
// some 12 dB below full scale; kSynthGain brings most grooves' peaks to -4 to -2 dBFS, and the
// limiter holds the loudest (many instruments at once) at -1 dBFS.

namespace platform {

inline constexpr double kSynthGain = 0.85;

// Keeps the peaks of stereo sound at -1 dBFS without look-ahead: the envelope jumps to every
// louder frame and lets go by half every 10 ms, and a frame is scaled by the limit over the
// envelope while that is above the limit, so no frame ever goes beyond it and quieter sound
// passes untouched. Threads: any one thread at a time.
class PeakLimiter {
public:
    // The envelope's release suits `sampleRate` frames a second.
    explicit PeakLimiter(int sampleRate);

    // `frames` frames of the two channels, `stride` samples from one frame to the next in each
    // (2 for interleaved stereo, 1 for channels in buffers of their own).
    void Apply(float* left, float* right, int frames, int stride);

private:
    float release_;
    float envelope_ = 0;
};

} // namespace platform
