#pragma once
// FluidSynth without an audio device, for rendering to a file. It is its own clock: the time is
// the length of sound rendered so far, and sleeping renders sound. A player driven by it thus
// puts every note where its timeline says (FluidSynth starts notes on its 64-frame blocks),
// however fast the machine renders. The sound goes block by block to a sink, so memory does not
// grow with the length rendered. It sounds at the built-in synth's level (SynthLevel.h).
//
// Threads: any one thread at a time.

#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class PeakLimiter;

class OfflineSynth final : public Clock {
public:
    // The sample rate when none is asked for.
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // Takes `frames` frames of interleaved stereo samples in -1..1, valid during the call.
    using BlockSink = std::function<void(const float* samples, std::size_t frames)>;

    // Loads `soundFont` (its samples as the notes need them) to render at `sampleRate` (8000 to
    // 96000); throws MidiOutputError (NoSoundFont when the font cannot be loaded).
    OfflineSynth(const std::filesystem::path& soundFont, BlockSink sink,
                 int sampleRate = kSampleRate);
    ~OfflineSynth() override;

    // An output that sends into this synth; note-ons and note-offs.
    std::unique_ptr<MidiOutput> OpenOutput();

    ClockTime Now() override;
    // Renders `duration` of sound into the sink.
    void Sleep(std::chrono::microseconds duration) override;
    // Renders until every voice has ended or fallen silent, at most `limit` longer.
    void RenderUntilSilent(std::chrono::milliseconds limit);

private:
    // Renders `frames` frames into the sink; returns their peak.
    float Render(std::uint64_t frames);

    class Engine;
    int sampleRate_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<PeakLimiter> limiter_;
    BlockSink sink_;
    std::vector<float> block_;
    std::uint64_t elapsedMicros_ = 0;
    std::uint64_t renderedFrames_ = 0;
};

} // namespace platform
