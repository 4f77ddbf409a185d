#include "platform/sound/BuiltInSynth.h"

#include "platform/sound/PulseAudioStream.h"
#include "platform/sound/SoundFont.h"
#include "platform/sound/SoundLibraries.h"
#include "platform/sound/SynthLevel.h"
#include "platform/sound/SynthSchedule.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fluidsynth.h>
#include <jack/jack.h>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

// The audio back ends a choice tries, in order. Automatic tries the desktop's sound server first
// (PipeWire answers as PulseAudio), then the sound card directly. SDL2 is not used: FluidSynth's
// SDL2 driver needs the program to have initialised SDL's audio itself.
std::vector<const char*> DriversOf(MidiSettings::Audio audio) {
    switch (audio) {
    case MidiSettings::Audio::PulseAudio:
        return {"pulseaudio"};
    case MidiSettings::Audio::Alsa:
        return {"alsa"};
    case MidiSettings::Audio::Jack:
        return {"jack"};
    case MidiSettings::Audio::Automatic:
        break;
    }
    return {"pulseaudio", "alsa"};
}

// Microseconds of the steady clock the system clock reads.
std::int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The steady clock's time of the system clock's reading `when`.
std::int64_t SteadyMicrosOf(ClockTime when) {
    const ClockTime now = SystemClock().Now();
    return SteadyMicros() + MicrosecondsBetween(now, when);
}

// A player that wakes this much late still hands its notes over before the audio callback that
// renders them: the sample clock is placed that much short of the lookahead.
constexpr std::int64_t kWakeMarginMicros = 8000;
// How fast the sample clock's place may move later against the steady clock beyond the drift
// measured: more than two crystals differ.
constexpr std::int64_t kDriftPerMillion = 200;
// The drift of the device's clock against the steady clock is measured over windows this long.
constexpr std::int64_t kDriftWindowMicros = 250000;
// A device slower than this (a JACK dummy driver sleeps a little more than its period) is
// followed no faster: a slope beyond it is taken for jitter.
constexpr std::int64_t kMaxDriftPerMillion = 50000;

// A stream whose callback has not run for this long has lost its server. A PulseAudio stream
// may pause over half a second while it starts, more on a busy machine.
constexpr std::int64_t kLostAfterMicros = 2000000;
// A stream with nothing to sound and no output open for this long is closed, so an idle program
// costs no processor time; the next open starts it again.
constexpr std::int64_t kIdleAfterMicros = 3000000;

// The most buffers of each kind a driver hands the audio callback.
constexpr int kMaxBuffers = 8;

// A stream of FluidSynth's own drivers.
class FluidStream final : public AudioStream {
public:
    explicit FluidStream(fluid_audio_driver_t* driver) : driver_(driver) {}
    ~FluidStream() override { delete_fluid_audio_driver(driver_); }
    FluidStream(const FluidStream&) = delete;
    FluidStream& operator=(const FluidStream&) = delete;

private:
    fluid_audio_driver_t* driver_;
};

// The frames an audio stream opened with `settings` holds in all.
int BufferFrames(fluid_settings_t* settings) {
    int periodSize = 0;
    int periods = 0;
    fluid_settings_getint(settings, "audio.period-size", &periodSize);
    fluid_settings_getint(settings, "audio.periods", &periods);
    return periodSize * periods;
}

// A stream through the back end `name` at `sampleRate`, buffered as `settings` say: PulseAudio
// through a stream of our own, which carries the program's name; the others through
// FluidSynth's drivers. Nothing when it does not open.
std::unique_ptr<AudioStream> OpenDriverStream(fluid_settings_t* settings, const char* name,
                                              int sampleRate, AudioProcess process, void* data) {
    if (std::string_view(name) == "pulseaudio") {
        return OpenPulseAudioStream(sampleRate, BufferFrames(settings), process, data);
    }
    fluid_settings_setstr(settings, "audio.driver", name);
    fluid_audio_driver_t* driver = new_fluid_audio_driver2(settings, process, data);
    return driver != nullptr ? std::make_unique<FluidStream>(driver) : nullptr;
}

// The audio thread of a stream that only tries a back end: the zeroed buffers stay silent.
int Silence(void*, int, int, float*[], int, float*[]) {
    return 0;
}

// Hands the notes to the synth's schedule, stamped on the steady clock.
class SynthOutput final : public MidiOutput {
public:
    SynthOutput(SynthSchedule& schedule, std::chrono::microseconds latency,
                std::atomic<int>& openCount)
        : schedule_(schedule), latency_(latency), openCount_(openCount) {
        ++openCount_;
    }
    ~SynthOutput() override {
        Withdraw();
        --openCount_;
    }

    void Send(std::uint32_t message) override { SendAt(message, SystemClock().Now()); }
    void SendAt(std::uint32_t message, ClockTime when) override {
        schedule_.Add(SteadyMicrosOf(when), message, this);
    }
    std::chrono::microseconds Lookahead() const override { return kScheduledLookahead; }
    std::chrono::microseconds Latency() const override { return latency_; }
    void Withdraw() override { schedule_.Withdraw(this); }

private:
    SynthSchedule& schedule_;
    const std::chrono::microseconds latency_;
    std::atomic<int>& openCount_;
};

} // namespace

class BuiltInSynth::Engine {
public:
    // `openStream` empty: the back ends' own streams (OpenDriverStream).
    explicit Engine(AudioStreamOpener openStream) : openStream_(std::move(openStream)) {}
    ~Engine() {
        stream_.reset();
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
        }
        if (settings_ != nullptr) {
            delete_fluid_settings(settings_);
        }
    }

    // Caller holds engineMutex_. What the user is to be told (empty: nothing): a stream that
    // comes back after it was lost.
    std::string Ready(const std::filesystem::path& soundFont, MidiSettings::Audio audio) {
        CreateSynth();
        LoadSoundFont(soundFont);
        StartAudio(audio);
        return TellBack();
    }

    // Caller holds engineMutex_, after Ready.
    std::unique_ptr<MidiOutput> OpenOutput() {
        return std::make_unique<SynthOutput>(*schedule_, OutputLatency(), openOutputs_);
    }

    // Caller holds engineMutex_; every half second. Closes a stream that has lost its server
    // (and tells so once) or that has been silent a while with no output open; reopens a lost
    // one while an output is open (a play goes on sounding once the server is back). Returns
    // what the user is to be told, empty for nothing.
    std::string Watch() {
        const std::int64_t now = SteadyMicros();
        if (stream_) {
            if (now - std::max(lastPeriodMicros_.load(), startedMicros_) > kLostAfterMicros) {
                CloseAudio();
                lost_ = true;
                return "オーディオ出力（" + driverName_ +
                       "）が止まりました。戻りしだい開き直します。";
            }
            if (openOutputs_ == 0 && !schedule_->HasPending() &&
                now - std::max(lastSoundMicros_.load(), startedMicros_) > kIdleAfterMicros) {
                CloseAudio();
            }
        } else if (lost_ && openOutputs_ > 0) {
            try {
                StartAudio(driverAudio_);
            } catch (const MidiOutputError&) {
                return {}; // not back yet
            }
            return TellBack();
        }
        return {};
    }

    // Caller holds engineMutex_. Whether the back end `audio` opens: the one playing now does.
    bool Opens(MidiSettings::Audio audio) {
        if (stream_ && audio == driverAudio_) {
            return true;
        }
        PrepareSoundLibraries();
        fluid_settings_t* settings = new_fluid_settings();
        if (settings == nullptr) {
            return false;
        }
        double sampleRate = 0;
        fluid_settings_getnum(settings, "synth.sample-rate", &sampleRate);
        bool opened = false;
        for (const char* name : DriversOf(audio)) {
            opened = opened || OpenDriverStream(settings, name, static_cast<int>(sampleRate),
                                                &Silence, nullptr) != nullptr;
        }
        delete_fluid_settings(settings);
        return opened;
    }

private:
    void CreateSynth() {
        if (synth_ != nullptr) {
            return;
        }
        PrepareSoundLibraries();
        if (settings_ == nullptr) {
            settings_ = new_fluid_settings();
        }
        if (settings_ != nullptr) {
            // Only the samples of the presets in use are read (for drums, the kit's), not the
            // whole font: the first note sounds a fraction of a second after start-up.
            fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
            fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
            // Through JACK the synth's ports are named after the program and connected to the
            // system's playback ports, as the other back ends play at once too.
            fluid_settings_setstr(settings_, "audio.jack.id", "Vorrel");
            fluid_settings_setint(settings_, "audio.jack.autoconnect", 1);
            synth_ = new_fluid_synth(settings_);
        }
        if (synth_ == nullptr) {
            throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                                  "cannot create the synthesizer");
        }
        double sampleRate = 0;
        fluid_settings_getnum(settings_, "synth.sample-rate", &sampleRate);
        sampleRate_ = static_cast<int>(sampleRate);
        schedule_ = std::make_unique<SynthSchedule>(sampleRate_);
    }

    // Another font replaces the one loaded once it has loaded; a font that does not load leaves
    // the old one.
    void LoadSoundFont(const std::filesystem::path& soundFont) {
        if (soundFontId_ != FLUID_FAILED && soundFont == soundFont_) {
            return;
        }
        const int id = IsSoundFontFile(soundFont) ? fluid_synth_sfload(synth_, soundFont.c_str(), 1)
                                                  : FLUID_FAILED;
        if (id == FLUID_FAILED) {
            throw MidiOutputError(MidiOutputError::Kind::NoSoundFont, soundFont.string());
        }
        if (soundFontId_ != FLUID_FAILED) {
            fluid_synth_sfunload(synth_, soundFontId_, 1);
        }
        soundFontId_ = id;
        soundFont_ = soundFont;
    }

    // FluidSynth's JACK driver plays at the server's rate but does not tell a synth it did not
    // make (the audio callback's synth), so the synth follows the server itself: else it would
    // sound out of tune and its notes would fall off their times.
    void FollowJackSampleRate() {
        jack_status_t status{};
        jack_client_t* probe = jack_client_open("Vorrel", JackNoStartServer, &status);
        if (probe == nullptr) {
            return;
        }
        const auto rate = static_cast<int>(jack_get_sample_rate(probe));
        // The driver ignores these; they tell OutputLatency the server's buffering.
        fluid_settings_setint(settings_, "audio.period-size",
                              static_cast<int>(jack_get_buffer_size(probe)));
        fluid_settings_setint(settings_, "audio.periods", 2);
        jack_client_close(probe);
        if (rate <= 0 || rate == sampleRate_) {
            return;
        }
        fluid_settings_setnum(settings_, "synth.sample-rate", rate);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        fluid_synth_set_sample_rate(synth_, static_cast<float>(rate)); // no stream is open
#pragma GCC diagnostic pop
        sampleRate_ = rate;
        schedule_->SetSampleRate(rate);
    }

    std::string TellBack() {
        if (!lost_ || !stream_) {
            return {};
        }
        lost_ = false;
        return "オーディオ出力（" + driverName_ + "）を開き直しました。";
    }

    void CloseAudio() {
        stream_.reset();
    }

    // Another choice of back end closes the one playing and opens the new one.
    void StartAudio(MidiSettings::Audio audio) {
        if (stream_ && audio == driverAudio_) {
            return;
        }
        CloseAudio();
        const std::vector<const char*> names = DriversOf(audio);
        for (const char* name : names) {
            if (std::string_view(name) == "jack" && !openStream_) {
                FollowJackSampleRate();
            }
            limiter_ = std::make_unique<PeakLimiter>(sampleRate_);
            placed_ = false; // the new stream's first period places the sample clock anew
            startedMicros_ = SteadyMicros();
            stream_ = openStream_
                          ? openStream_(name, sampleRate_, &Engine::Process, this)
                          : OpenDriverStream(settings_, name, sampleRate_, &Engine::Process, this);
            if (stream_) {
                driverAudio_ = audio;
                driverName_ = name;
                return;
            }
        }
        std::string tried;
        for (const char* name : names) {
            tried += (tried.empty() ? "" : ", ") + std::string(name);
        }
        throw MidiOutputError(MidiOutputError::Kind::NoAudioOutput, tried);
    }

    // How long after its moment a note is heard: the sample clock's place behind the moment
    // when a period is longer than the lookahead allows, and the stream's buffer.
    std::chrono::microseconds OutputLatency() const {
        int periodSize = 0;
        fluid_settings_getint(settings_, "audio.period-size", &periodSize);
        const std::int64_t rate = std::max(sampleRate_, 1);
        return std::chrono::microseconds(PeriodShortfallMicros(periodSize) +
                                         std::int64_t{BufferFrames(settings_)} * 1000000 / rate);
    }

    // How much earlier than the lookahead a period of `frames` needs its notes.
    std::int64_t PeriodShortfallMicros(int frames) const {
        const std::int64_t period = std::int64_t{frames} * 1000000 / std::max(sampleRate_, 1);
        return std::max<std::int64_t>(0,
                                      period - (kScheduledLookahead.count() - kWakeMarginMicros));
    }

    // Audio thread: where on the steady clock the synth's frame 0 lies, so that a note stamped
    // for a moment is rendered by the period that starts at that moment (or one a little earlier,
    // when a period is longer than the lookahead allows). The earliest start seen is kept, moved
    // on only as far as the device's clock drifts (the rise of the earliest start from one
    // window to the next), so the place follows the device but not the periods' jitter.
    std::int64_t PlaceSampleClock(std::int64_t now, int frames) {
        const std::int64_t start =
            now - static_cast<std::int64_t>(renderedFrames_ * 1000000 /
                                            static_cast<std::uint64_t>(sampleRate_));
        if (!placed_) {
            placed_ = true;
            earliestStart_ = windowEarliest_ = previousWindowEarliest_ = start;
            windowStarted_ = now;
            driftPerMillion_ = 0;
        }
        const std::int64_t period = std::int64_t{frames} * 1000000 / sampleRate_;
        earliestStart_ = std::min(
            start, earliestStart_ + period * (driftPerMillion_ + kDriftPerMillion) / 1000000);
        windowEarliest_ = std::min(windowEarliest_, start);
        if (now - windowStarted_ >= kDriftWindowMicros) {
            const std::int64_t rise = windowEarliest_ - previousWindowEarliest_;
            driftPerMillion_ = std::clamp<std::int64_t>(rise * 1000000 / (now - windowStarted_), 0,
                                                        kMaxDriftPerMillion);
            previousWindowEarliest_ = windowEarliest_;
            windowEarliest_ = start;
            windowStarted_ = now;
        }
        return earliestStart_ - PeriodShortfallMicros(frames);
    }

    // Audio thread: renders the next `frames` frames into the driver's zeroed buffers, the notes
    // handed over starting on their blocks, and limits them as the render does. The effects go
    // into the output when the driver gives no buffers for them.
    static int Process(void* engine, int frames, int effectCount, float* effects[], int outputCount,
                       float* outputs[]) {
        auto* self = static_cast<Engine*>(engine);
        const std::int64_t now = SteadyMicros();
        self->lastPeriodMicros_ = now;
        if (fluid_synth_get_active_voice_count(self->synth_) > 0) {
            self->lastSoundMicros_ = now;
        }
        int result = FLUID_OK;
        std::array<float*, kMaxBuffers> effectsAt{};
        std::array<float*, kMaxBuffers> outputsAt{};
        const int channels = std::min(outputCount, kMaxBuffers);
        const int effectChannels = effects != nullptr ? std::min(effectCount, kMaxBuffers) : 0;
        self->schedule_->Render(
            self->synth_, self->renderedFrames_, frames, self->PlaceSampleClock(now, frames),
            [&](int offset, int count) {
                for (int i = 0; i < channels; ++i) {
                    outputsAt[i] = outputs[i] + offset;
                }
                for (int i = 0; i < effectChannels; ++i) {
                    effectsAt[i] = effects[i] + offset;
                }
                if (fluid_synth_process(self->synth_, count,
                                        effects != nullptr ? effectChannels : channels,
                                        effects != nullptr ? effectsAt.data() : outputsAt.data(),
                                        channels, outputsAt.data()) != FLUID_OK) {
                    result = FLUID_FAILED;
                }
            });
        self->renderedFrames_ += static_cast<std::uint64_t>(frames);
        if (outputCount >= 2) {
            self->limiter_->Apply(outputs[0], outputs[1], frames, 1);
        }
        return result;
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    const AudioStreamOpener openStream_;
    std::unique_ptr<AudioStream> stream_;
    // Used by the audio thread; made anew for each driver, at its sample rate.
    std::unique_ptr<PeakLimiter> limiter_;
    int sampleRate_ = 0;
    std::unique_ptr<SynthSchedule> schedule_;
    // Used by the audio thread: frames rendered since the synth was made, and where its frame 0
    // lies on the steady clock (placed_ false: not yet placed for the stream playing).
    std::uint64_t renderedFrames_ = 0;
    std::int64_t earliestStart_ = 0;
    std::int64_t windowEarliest_ = 0; // of the window running
    std::int64_t previousWindowEarliest_ = 0;
    std::int64_t windowStarted_ = 0;
    std::int64_t driftPerMillion_ = 0; // measured
    std::atomic<bool> placed_{false};
    // Written by the audio thread: when its callback last ran and last found a voice sounding.
    std::atomic<std::int64_t> lastPeriodMicros_{0};
    std::atomic<std::int64_t> lastSoundMicros_{0};
    std::int64_t startedMicros_ = 0; // when the stream playing was opened
    std::atomic<int> openOutputs_{0};
    bool lost_ = false; // the stream's server went away; not reopened since
    MidiSettings::Audio driverAudio_ = MidiSettings::Audio::Automatic;
    std::string driverName_;
    int soundFontId_ = FLUID_FAILED;
    std::filesystem::path soundFont_;
};

BuiltInSynth::BuiltInSynth() : BuiltInSynth(AudioStreamOpener{}) {}

BuiltInSynth::BuiltInSynth(AudioStreamOpener openStream)
    : engine_(std::make_unique<Engine>(std::move(openStream))),
      watcher_([this](const std::stop_token& stop) { Watch(stop); }) {}

BuiltInSynth::~BuiltInSynth() {
    watcher_.request_stop(); // wakes it
    watcher_.join();
    std::lock_guard lock(warmUpMutex_);
    if (warmUp_.valid()) {
        warmUp_.wait();
    }
}

void BuiltInSynth::Watch(const std::stop_token& stop) {
    constexpr std::chrono::milliseconds kWatchPeriod{500};
    std::mutex mutex;
    std::unique_lock wait(mutex);
    while (
        !watchWake_.wait_for(wait, stop, kWatchPeriod, [&stop] { return stop.stop_requested(); })) {
        std::string news;
        {
            std::lock_guard lock(engineMutex_);
            news = engine_->Watch();
        }
        Tell(news);
    }
}

void BuiltInSynth::Tell(const std::string& news) {
    if (news.empty()) {
        return;
    }
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(statusMutex_);
        handler = onStatus_;
    }
    if (handler) {
        handler(news);
    }
}

void BuiltInSynth::SetStatusHandler(std::function<void(const std::string&)> onStatus) {
    std::lock_guard lock(statusMutex_);
    onStatus_ = std::move(onStatus);
}

BuiltInSynth& BuiltInSynth::Instance() {
    static BuiltInSynth synth;
    return synth;
}

void BuiltInSynth::WarmUp(const MidiSettings& settings) {
    std::lock_guard lock(warmUpMutex_);
    if (warmUp_.valid()) {
        return;
    }
    warmUp_ = std::async(std::launch::async, [this, settings] {
        std::lock_guard lock(engineMutex_);
        try {
            engine_->Ready(settings.soundFont, settings.audio);
        } catch (const MidiOutputError&) {
            // Open tries again and reports.
        }
    });
}

// A warm-up in progress holds the engine's lock, so this waits for it and then finds the work
// done; what failed is tried again here.
std::unique_ptr<MidiOutput> BuiltInSynth::Open(const MidiSettings& settings) {
    std::string news;
    std::unique_ptr<MidiOutput> output;
    {
        std::lock_guard lock(engineMutex_);
        news = engine_->Ready(settings.soundFont, settings.audio);
        output = engine_->OpenOutput();
    }
    Tell(news);
    return output;
}

std::vector<MidiSettings::Audio> BuiltInSynth::WorkingAudio() {
    std::lock_guard lock(engineMutex_);
    std::vector<MidiSettings::Audio> working;
    for (const MidiSettings::Audio audio :
         {MidiSettings::Audio::PulseAudio, MidiSettings::Audio::Alsa, MidiSettings::Audio::Jack}) {
        if (engine_->Opens(audio)) {
            working.push_back(audio);
        }
    }
    return working;
}

} // namespace platform
