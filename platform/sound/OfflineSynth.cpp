#include "platform/sound/OfflineSynth.h"

#include "platform/sound/SoundFont.h"
#include "platform/sound/SoundLibraries.h"
#include "platform/sound/SynthLevel.h"

#include <algorithm>
#include <cmath>
#include <fluidsynth.h>

namespace platform {

namespace {

// Below this peak (about -66 dBFS) a block counts as silence.
constexpr float kSilencePeak = 0.0005f;
constexpr std::chrono::milliseconds kSilenceBlock{10};
// Frames handed to the sink at a time.
constexpr std::size_t kSinkFrames = 4096;
// Frames a ring is measured in.
constexpr int kRingFrames = 441;

} // namespace

class OfflineSynth::Engine {
public:
    explicit Engine(const std::filesystem::path& soundFont) {
        PrepareSoundLibraries();
        settings_ = new_fluid_settings();
        if (settings_ != nullptr) {
            fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
            fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
            fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
            // Drums have no chorus send: the chorus would only cost time.
            fluid_settings_setint(settings_, "synth.chorus.active", 0);
            synth_ = new_fluid_synth(settings_);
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
            fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
            Free();
            throw MidiOutputError(MidiOutputError::Kind::NoSoundFont, soundFont.string());
        }
    }
    ~Engine() { Free(); }

    fluid_synth_t* synth() const { return synth_; }

private:
    void Free() {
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
};

class OfflineSynth::Output final : public MidiOutput {
public:
    explicit Output(OfflineSynth& synth) : synth_(synth) {}

    void Send(std::uint32_t message) override {
        if (!synth_.Hears()) {
            return;
        }
        fluid_synth_t* synth = synth_.engine_->synth();
        const int status = message & 0xFF;
        const int key = (message >> 8) & 0x7F;
        const int velocity = (message >> 16) & 0x7F;
        if ((status & 0xF0) == 0x90) {
            fluid_synth_noteon(synth, status & 0x0F, key, velocity);
        } else if ((status & 0xF0) == 0x80) {
            fluid_synth_noteoff(synth, status & 0x0F, key);
        }
    }

private:
    OfflineSynth& synth_;
};

OfflineSynth::OfflineSynth(const std::filesystem::path& soundFont, BlockSink sink)
    : soundFont_(soundFont), engine_(std::make_unique<Engine>(soundFont)),
      limiter_(std::make_unique<PeakLimiter>(kSampleRate)), sink_(std::move(sink)),
      block_(kSinkFrames * kChannels) {}

OfflineSynth::~OfflineSynth() = default;

std::unique_ptr<MidiOutput> OfflineSynth::OpenOutput() {
    return std::make_unique<Output>(*this);
}

void OfflineSynth::Restart(FrameWindow window) {
    window.renderFrom -= window.renderFrom % kGridFrames;
    const std::uint64_t start = window.renderFrom - window.renderFrom % kCycleFrames;
    if (start == 0 && engineFrames_ > 0) {
        engine_ = std::make_unique<Engine>(soundFont_);
        engineFrames_ = 0;
    } else {
        fluid_synth_all_sounds_off(engine_->synth(), -1);
        for (std::uint64_t rest = (kCycleFrames - engineFrames_ % kCycleFrames) % kCycleFrames;
             rest > 0;) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(rest, kSinkFrames));
            RenderBlock(count, false);
            rest -= count;
        }
    }
    window_ = window;
    startFrom_ = start;
    limiter_ = std::make_unique<PeakLimiter>(kSampleRate);
    elapsedMicros_ = 0;
    songFrames_ = 0;
}

ClockTime OfflineSynth::Now() {
    return {static_cast<std::uint32_t>(elapsedMicros_ / 1000),
            static_cast<std::uint32_t>(elapsedMicros_ % 1000)};
}

void OfflineSynth::Sleep(std::chrono::microseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    elapsedMicros_ += static_cast<std::uint64_t>(duration.count());
    const std::uint64_t frames = FrameAt(std::chrono::microseconds(elapsedMicros_));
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
        const float peak = Render(FrameAt(std::chrono::microseconds(elapsedMicros_)) - before);
        if (peak < kSilencePeak) {
            return;
        }
    }
}

std::chrono::microseconds OfflineSynth::LongestRing(const std::filesystem::path& soundFont,
                                                    std::span<const Strike> strikes,
                                                    std::chrono::microseconds limit) {
    Engine engine(soundFont);
    std::vector<float> block(static_cast<std::size_t>(kRingFrames) * kChannels);
    const std::uint64_t limitFrames = FrameAt(limit);
    std::uint64_t longest = 0;
    for (const Strike& strike : strikes) {
        fluid_synth_noteon(engine.synth(), 9, strike.note, strike.velocity);
        std::uint64_t frames = 0;
        do {
            float* out = block.data();
            fluid_synth_write_float(engine.synth(), kRingFrames, out, 0, kChannels, out, 1,
                                    kChannels);
            frames += kRingFrames;
        } while (fluid_synth_get_active_voice_count(engine.synth()) > 0 && frames < limitFrames);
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
    fluid_synth_write_float(engine_->synth(), count, out, 0, kChannels, out, 1, kChannels);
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
