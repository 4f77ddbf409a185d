#pragma once
// FluidSynth without an audio device, for rendering to a file. It is its own clock: the time is
// the length of sound rendered so far, and sleeping renders sound. A player driven by it thus
// puts every note exactly where its timeline says, however fast the machine renders.

#include "platform/io/SaveResult.h"
#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

class OfflineSynth final : public Clock {
public:
    static constexpr int kSampleRate = 44100;

    // Loads `soundFont`; throws MidiOutputError (NoDevice when the font cannot be loaded).
    explicit OfflineSynth(const std::filesystem::path& soundFont);
    ~OfflineSynth() override;

    // An output that sends into this synth; note-ons and note-offs.
    std::unique_ptr<MidiOutput> OpenOutput();

    ClockTime Now() override;
    // Renders `duration` of sound.
    void Sleep(std::chrono::microseconds duration) override;
    // Renders until every voice has ended or fallen silent, at most `limit` longer.
    void RenderUntilSilent(std::chrono::milliseconds limit);

    // 16-bit stereo, left and right interleaved.
    const std::vector<std::int16_t>& Samples() const { return samples_; }
    // Writes the samples as a WAV file (see SaveFileAtomically); on failure the result says
    // why.
    SaveResult WriteWav(const std::filesystem::path& path) const;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
    std::uint64_t elapsedMicros_ = 0;
    std::vector<std::int16_t> samples_;
};

} // namespace platform
