#pragma once
// FluidSynth without an audio device, for rendering to a file. It is its own clock: the time is
// the length of sound rendered so far, and sleeping renders sound. A player driven by it thus
// puts every note where its timeline says (FluidSynth starts notes on its 64-frame blocks),
// however fast the machine renders. The sound goes block by block to a sink, so memory does not
// grow with the length rendered. It sounds at the built-in synth's level (SynthLevel.h).
//
// A synth may render a window of the song instead of all of it (a bar range of a render split
// over several synths): the player still plays the song from its start, time passes in silence
// up to the window, and the synth renders from a frame on the song's block grid early enough
// that notes still ringing and the reverb are what they are in the whole song's render where
// the window's own sound begins.
//
// Threads: any one thread at a time.

#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class PeakLimiter;

// The stretch of a song's sound a synth renders, in frames from the song's start.
struct FrameWindow {
    // The first frame notes sound from, rounded down to the song's 64-frame block grid; notes
    // that would sound before it are dropped. The synth renders silence from the last frame
    // before it that is at the synth's own place in its cycle (kCycleFrames), and up to there
    // time passes without rendering.
    std::uint64_t renderFrom = 0;
    // The first frame that goes to the sink; the sound before it only settles the synth.
    std::uint64_t keepFrom = 0;
    // The frame after the last one rendered; later notes are dropped.
    std::uint64_t end = UINT64_MAX;
};

// A note struck on channel 10.
struct Strike {
    int note = 0;
    int velocity = 0;
};

class OfflineSynth final : public Clock {
public:
    // The sample rate when none is asked for, and the only one a song's window is rendered at:
    // the block and cycle grid of a split render is counted at it.
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    // FluidSynth renders in blocks of this many frames and starts a note on the next block.
    static constexpr std::uint64_t kGridFrames = 64;
    // Its reverb modulates its delays once a second: what the synth makes of the same notes
    // depends on the time since it was loaded, modulo the least common multiple of the two,
    // 16 s. A synth that starts rendering a song's window on this cycle sounds as one that has
    // rendered the song from its start.
    static constexpr std::uint64_t kCycleFrames = 705600;
    // Takes `frames` frames of interleaved stereo samples in -1..1, valid during the call.
    using BlockSink = std::function<void(const float* samples, std::size_t frames)>;

    // The frame that sounds `time` after the song's start (the clock's reading then).
    static constexpr std::uint64_t FrameAt(std::chrono::microseconds time,
                                           int sampleRate = kSampleRate) {
        return static_cast<std::uint64_t>(time.count()) * sampleRate / 1000000;
    }

    // Loads `soundFont` (its samples as the notes need them; FluidSynth keeps one copy of a
    // font's samples for every synth of the process that loads it); renders the whole song.
    // Throws MidiOutputError (NoSoundFont when the font cannot be loaded). `sampleRate`: 8000 to
    // 96000; a synth at another rate than kSampleRate renders the whole song, never a window.
    OfflineSynth(const std::filesystem::path& soundFont, BlockSink sink,
                 int sampleRate = kSampleRate);
    ~OfflineSynth() override;

    // An output that sends into this synth; note-ons and note-offs.
    std::unique_ptr<MidiOutput> OpenOutput();

    // Starts over at the song's start to render `window`: the clock reads 0 again and nothing
    // sounds. A window whose rendering starts in the song's first cycle gets a freshly loaded
    // synth, as the whole song's render has; a later one lets what is left of the last sound
    // die away in its silence and settling part.
    void Restart(FrameWindow window);

    ClockTime Now() override;
    // Renders `duration` of sound into the sink.
    void Sleep(std::chrono::microseconds duration) override;
    // Renders until every voice has ended or fallen silent, at most `limit` longer.
    void RenderUntilSilent(std::chrono::milliseconds limit);

    // How long the longest of `strikes` sounds, each struck alone once the one before has rung
    // out: from its note-on until its last voice has ended, at most `limit`. For a synth that
    // has sounded nothing yet; renders nothing into the sink, and the synth is to be restarted
    // after it.
    std::chrono::microseconds LongestRing(std::span<const Strike> strikes,
                                          std::chrono::microseconds limit);

private:
    class Engine;
    class Output;

    // Renders the next `frames` frames of the song, those in the window into the sink; returns
    // the peak of what was rendered.
    float Render(std::uint64_t frames);
    // Renders `frames` frames on the engine, into the sink when `kept`; returns their peak.
    float RenderBlock(std::size_t frames, bool kept);
    // Whether a note sent now sounds inside the window.
    bool Hears() const;

    std::filesystem::path soundFont_;
    int sampleRate_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<PeakLimiter> limiter_;
    BlockSink sink_;
    std::vector<float> block_;
    FrameWindow window_;
    // Where rendering starts: at or before window_.renderFrom, where the engine is in its cycle.
    std::uint64_t startFrom_ = 0;
    std::uint64_t elapsedMicros_ = 0;
    // Frames of the song passed, rendered or not.
    std::uint64_t songFrames_ = 0;
    // Frames the engine has rendered since it was loaded.
    std::uint64_t engineFrames_ = 0;
};

} // namespace platform
