#include "platform/sound/OfflineSynth.h"

#include "platform/sound/SoundLibraries.h"
#include "platform/sound/SynthLevel.h"
#include "platform/sound/SynthSchedule.h"

#include <algorithm>
#include <cmath>
#include <fluidsynth.h>

namespace platform {

namespace {

// Below this peak (about -66 dBFS) a block counts as silence.
constexpr float kSilencePeak = 0.0005f;
constexpr std::chrono::milliseconds kSilenceBlock{10};
// Frames handed to the sink at a time.
constexpr std::size_t kBlockFrames = 4096;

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
        if (fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
            Free();
            throw MidiOutputError(MidiOutputError::Kind::NoSoundFont, soundFont.string());
        }
    }
    ~Engine() { Free(); }

    fluid_synth_t* synth() const { return synth_; }
    // The notes the outputs handed over, on the synth's clock: microseconds of sound rendered.
    SynthSchedule& schedule() { return schedule_; }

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
    SynthSchedule schedule_{kSampleRate};
};

namespace {

// The notes go through the schedule the built-in synth's do, so they start where the live synth
// starts them, on the block of their moment. Nothing is rendered but in Sleep, so a note handed
// over at its moment is in time: no lookahead.
class OfflineOutput final : public MidiOutput {
public:
    OfflineOutput(SynthSchedule& schedule, Clock& clock) : schedule_(schedule), clock_(clock) {}
    ~OfflineOutput() override { Withdraw(); }

    void Send(std::uint32_t message) override { SendAt(message, clock_.Now()); }
    void SendAt(std::uint32_t message, ClockTime when) override {
        const ClockTime now = clock_.Now();
        const std::int64_t nowMicros = std::int64_t{now.ms} * 1000 + now.us;
        schedule_.Add(nowMicros + MicrosecondsBetween(now, when), message, this);
    }
    void Withdraw() override { schedule_.Withdraw(this); }

private:
    SynthSchedule& schedule_;
    Clock& clock_;
};

} // namespace

OfflineSynth::OfflineSynth(const std::filesystem::path& soundFont, BlockSink sink)
    : engine_(std::make_unique<Engine>(soundFont)),
      limiter_(std::make_unique<PeakLimiter>(kSampleRate)), sink_(std::move(sink)),
      block_(kBlockFrames * kChannels) {}

OfflineSynth::~OfflineSynth() = default;

std::unique_ptr<MidiOutput> OfflineSynth::OpenOutput() {
    return std::make_unique<OfflineOutput>(engine_->schedule(), *this);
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
    const std::uint64_t frames = elapsedMicros_ * kSampleRate / 1000000;
    if (frames > renderedFrames_) {
        Render(frames - renderedFrames_);
    }
}

void OfflineSynth::RenderUntilSilent(std::chrono::milliseconds limit) {
    for (auto rendered = std::chrono::milliseconds{0}; rendered < limit;
         rendered += kSilenceBlock) {
        if (fluid_synth_get_active_voice_count(engine_->synth()) == 0) {
            return;
        }
        const std::uint64_t before = renderedFrames_;
        elapsedMicros_ += std::chrono::microseconds(kSilenceBlock).count();
        const float peak = Render(elapsedMicros_ * kSampleRate / 1000000 - before);
        if (peak < kSilencePeak) {
            return;
        }
    }
}

float OfflineSynth::Render(std::uint64_t frames) {
    float peak = 0;
    while (frames > 0) {
        const auto count = static_cast<int>(std::min<std::uint64_t>(frames, kBlockFrames));
        float* out = block_.data();
        engine_->schedule().Render(engine_->synth(), renderedFrames_, count, 0,
                                   [&](int offset, int frames) {
                                       float* at = out + std::ptrdiff_t{offset} * kChannels;
                                       fluid_synth_write_float(engine_->synth(), frames, at, 0,
                                                               kChannels, at, 1, kChannels);
                                   });
        limiter_->Apply(out, out + 1, count, kChannels);
        for (int i = 0; i < count * kChannels; ++i) {
            peak = std::max(peak, std::abs(out[i]));
        }
        sink_(out, static_cast<std::size_t>(count));
        renderedFrames_ += static_cast<std::uint64_t>(count);
        frames -= static_cast<std::uint64_t>(count);
    }
    return peak;
}

} // namespace platform
