#include "platform/sound/OfflineSynth.h"

#include "platform/sound/SoundFont.h"
#include "platform/sound/SoundLibraries.h"
#include "platform/sound/SynthLevel.h"
#include "platform/sound/SynthSchedule.h"

#include <algorithm>
#include <cmath>
#include <fluidsynth.h>
#include <mutex>

namespace platform {

namespace {

// Below this peak (about -66 dBFS) a block counts as silence.
constexpr float kSilencePeak = 0.0005f;
constexpr std::chrono::milliseconds kSilenceBlock{10};
// Frames handed to the sink at a time.
constexpr std::size_t kSinkFrames = 4096;
// Channel 10, where every note is struck.
constexpr int kDrumChannel = 9;
// Frames a ring is measured in.
constexpr std::size_t kRingFrames = 441;

// Synths are made and deleted one at a time: FluidSynth sets up and tears down state its loaders
// share (libinstpatch's) there, unguarded.
std::mutex& LifeMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

class OfflineSynth::Engine {
public:
    Engine(const std::filesystem::path& soundFont, int sampleRate) : schedule(sampleRate) {
        PrepareSoundLibraries();
        {
            std::lock_guard lock(LifeMutex());
            settings_ = new_fluid_settings();
            if (settings_ != nullptr) {
                fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
                fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
                fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
                // Drums have no chorus send: the chorus would only cost time.
                fluid_settings_setint(settings_, "synth.chorus.active", 0);
                synth_ = new_fluid_synth(settings_);
            }
        }
        if (synth_ == nullptr) {
            Free();
            throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                                  "cannot create the synthesizer");
        }
        // Drum samples mostly sound at their own pitch, where linear interpolation gives the same
        // samples as the default fourth-order one, in less time.
        fluid_synth_set_interp_method(synth_, -1, FLUID_INTERP_LINEAR);
        if (!IsSoundFontFile(soundFont) ||
            fluid_synth_sfload(synth_, soundFont.c_str(), 0) == FLUID_FAILED) {
            Free();
            throw MidiOutputError(MidiOutputError::Kind::NoSoundFont, soundFont.string());
        }
        // Only the drum channel plays: its kit is chosen alone, as the font's presets would be
        // for every channel, so that the samples of the other channels' instrument are never
        // loaded (with the sample cache shared by every synth, loading is done one at a time).
        fluid_synth_program_change(synth_, kDrumChannel, 0);
    }
    ~Engine() { Free(); }

    fluid_synth_t* synth() const { return synth_; }

private:
    void Free() {
        std::lock_guard lock(LifeMutex());
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
        }
        if (settings_ != nullptr) {
            delete_fluid_settings(settings_);
        }
        synth_ = nullptr;
        settings_ = nullptr;
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;

public:
    // The notes handed over, on the song's clock; rendered on the song's block grid.
    SynthSchedule schedule;
};

// The notes go through the schedule the built-in synth's do, so each starts where the live synth
// starts it, on the block of its moment. Nothing is rendered but in Sleep, so a note handed over
// at its moment is in time: no lookahead.
class OfflineSynth::Output final : public MidiOutput {
public:
    explicit Output(OfflineSynth& synth) : synth_(synth) {}
    ~Output() override { Withdraw(); }

    void Send(std::uint32_t message) override { SendAt(message, synth_.Now()); }
    void SendAt(std::uint32_t message, ClockTime when) override {
        if (synth_.Hears()) {
            synth_.engine_->schedule.Add(static_cast<std::int64_t>(synth_.elapsedMicros_) +
                                             MicrosecondsBetween(synth_.Now(), when),
                                         message, this);
        }
    }
    void Withdraw() override { synth_.engine_->schedule.Withdraw(this); }

private:
    OfflineSynth& synth_;
};

OfflineSynth::OfflineSynth(const std::filesystem::path& soundFont, BlockSink sink, int sampleRate)
    : soundFont_(soundFont), sampleRate_(sampleRate),
      engine_(std::make_unique<Engine>(soundFont, sampleRate)),
      limiter_(std::make_unique<PeakLimiter>(sampleRate)), sink_(std::move(sink)),
      block_(kSinkFrames * kChannels) {}

// Defined here because unique_ptr needs the complete Engine and PeakLimiter types to delete them.
OfflineSynth::~OfflineSynth() = default;

std::unique_ptr<MidiOutput> OfflineSynth::OpenOutput() {
    return std::make_unique<Output>(*this);
}

void OfflineSynth::Restart(FrameWindow window) {
    window.renderFrom -= window.renderFrom % kGridFrames;
    std::uint64_t start = window.renderFrom - window.renderFrom % kCycleFrames;
    if (start == 0 && engineFrames_ > 0) {
        engine_ = std::make_unique<Engine>(soundFont_, sampleRate_);
        engineFrames_ = 0;
    } else if (start > 0) {
        // The last frame at or before the window's start that is where the engine is in its
        // cycle: from there on the engine hears the song as the one-pass engine does.
        fluid_synth_all_sounds_off(engine_->synth(), -1);
        start =
            window.renderFrom - (window.renderFrom - engineFrames_ % kCycleFrames) % kCycleFrames;
    }
    window_ = window;
    startFrom_ = start;
    limiter_ = std::make_unique<PeakLimiter>(sampleRate_);
    elapsedMicros_ = 0;
    songFrames_ = 0;
}

// Splits the count into whole milliseconds and the microseconds left over: 1234567 gives 1234 and
// 567. It reads the requested time, not the rendered frames, so frame rounding does not show.
ClockTime OfflineSynth::Now() {
    return {static_cast<std::uint32_t>(elapsedMicros_ / 1000),
            static_cast<std::uint32_t>(elapsedMicros_ % 1000)};
}

void OfflineSynth::Sleep(std::chrono::microseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    elapsedMicros_ += static_cast<std::uint64_t>(duration.count());
    const std::uint64_t frames = FrameAt(std::chrono::microseconds(elapsedMicros_), sampleRate_);
    if (frames > songFrames_) {
        Render(frames - songFrames_);
    }
}

void OfflineSynth::RenderUntilSilent(std::chrono::milliseconds limit) {
    for (auto rendered = std::chrono::milliseconds{0}; rendered < limit;
         rendered += kSilenceBlock) {
        if (fluid_synth_get_active_voice_count(engine_->synth()) == 0) {
            return;
        }
        const std::uint64_t before = songFrames_;
        elapsedMicros_ += std::chrono::microseconds(kSilenceBlock).count();
        const float peak =
            Render(FrameAt(std::chrono::microseconds(elapsedMicros_), sampleRate_) - before);
        if (peak < kSilencePeak) {
            return;
        }
    }
}

std::chrono::microseconds OfflineSynth::LongestRing(std::span<const Strike> strikes,
                                                    std::chrono::microseconds limit) {
    const std::uint64_t limitFrames = FrameAt(limit);
    std::uint64_t longest = 0;
    for (const Strike& strike : strikes) {
        fluid_synth_noteon(engine_->synth(), kDrumChannel, strike.note, strike.velocity);
        std::uint64_t frames = 0;
        do {
            RenderBlock(kRingFrames, false);
            frames += kRingFrames;
        } while (fluid_synth_get_active_voice_count(engine_->synth()) > 0 && frames < limitFrames);
        longest = std::max(longest, frames);
        if (longest >= limitFrames) {
            return limit;
        }
    }
    return std::chrono::microseconds(
        static_cast<std::int64_t>((longest * 1000000 + kSampleRate - 1) / kSampleRate));
}

bool OfflineSynth::Hears() const {
    return songFrames_ + kGridFrames > window_.renderFrom && songFrames_ < window_.end;
}

float OfflineSynth::Render(std::uint64_t frames) {
    const std::uint64_t target = songFrames_ + frames;
    songFrames_ = std::max(songFrames_, std::min(target, startFrom_));
    const std::uint64_t last = std::min(target, window_.end);
    float peak = 0;
    while (songFrames_ < last) {
        const bool kept = songFrames_ >= window_.keepFrom;
        const std::uint64_t until = kept ? last : std::min(last, window_.keepFrom);
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(until - songFrames_, kSinkFrames));
        peak = std::max(peak, RenderBlock(count, kept));
        songFrames_ += count;
    }
    songFrames_ = target;
    return peak;
}

float OfflineSynth::RenderBlock(std::size_t frames, bool kept) {
    const auto count = static_cast<int>(frames);
    float* out = block_.data();
    engine_->schedule.Render(engine_->synth(), songFrames_, count, 0, [&](int offset, int span) {
        float* at = out + std::ptrdiff_t{offset} * kChannels;
        fluid_synth_write_float(engine_->synth(), span, at, 0, kChannels, at, 1, kChannels);
    });
    limiter_->Apply(out, out + 1, count, kChannels);
    float peak = 0;
    for (int i = 0; i < count * kChannels; ++i) {
        peak = std::max(peak, std::abs(out[i]));
    }
    if (kept) {
        sink_(out, frames);
    }
    engineFrames_ += frames;
    return peak;
}

} // namespace platform
