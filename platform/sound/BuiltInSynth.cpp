#include "platform/sound/BuiltInSynth.h"

#include "platform/sound/SoundFont.h"
#include "platform/sound/SoundLibraries.h"
#include "platform/sound/SynthLevel.h"

#include <fluidsynth.h>
#include <string>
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

class SynthOutput final : public MidiOutput {
public:
    explicit SynthOutput(fluid_synth_t* synth) : synth_(synth) {}

    // Note-ons and note-offs; the program sends nothing else.
    void Send(std::uint32_t message) override {
        const int status = message & 0xFF;
        const int channel = status & 0x0F;
        const int key = (message >> 8) & 0x7F;
        const int velocity = (message >> 16) & 0x7F;
        switch (status & 0xF0) {
        case 0x90:
            fluid_synth_noteon(synth_, channel, key, velocity);
            break;
        case 0x80:
            fluid_synth_noteoff(synth_, channel, key);
            break;
        default:
            break;
        }
    }

private:
    fluid_synth_t* synth_;
};

} // namespace

class BuiltInSynth::Engine {
public:
    ~Engine() {
        if (driver_ != nullptr) {
            delete_fluid_audio_driver(driver_);
        }
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
        }
        if (settings_ != nullptr) {
            delete_fluid_settings(settings_);
        }
    }

    // Caller holds engineMutex_.
    fluid_synth_t* Ready(const std::filesystem::path& soundFont, MidiSettings::Audio audio) {
        CreateSynth();
        LoadSoundFont(soundFont);
        StartAudio(audio);
        return synth_;
    }

    // Caller holds engineMutex_. Whether the back end `audio` opens: the one playing now does.
    bool Opens(MidiSettings::Audio audio) {
        if (driver_ != nullptr && audio == driverAudio_) {
            return true;
        }
        PrepareSoundLibraries();
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = settings != nullptr ? new_fluid_synth(settings) : nullptr;
        bool opened = false;
        for (const char* name : DriversOf(audio)) {
            if (synth == nullptr || opened) {
                break;
            }
            fluid_settings_setstr(settings, "audio.driver", name);
            if (fluid_audio_driver_t* driver = new_fluid_audio_driver(settings, synth)) {
                delete_fluid_audio_driver(driver);
                opened = true;
            }
        }
        if (synth != nullptr) {
            delete_fluid_synth(synth);
        }
        if (settings != nullptr) {
            delete_fluid_settings(settings);
        }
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

    // Another choice of back end closes the one playing and opens the new one.
    void StartAudio(MidiSettings::Audio audio) {
        if (driver_ != nullptr && audio == driverAudio_) {
            return;
        }
        if (driver_ != nullptr) {
            delete_fluid_audio_driver(driver_);
            driver_ = nullptr;
        }
        double sampleRate = 0;
        fluid_settings_getnum(settings_, "synth.sample-rate", &sampleRate);
        limiter_ = std::make_unique<PeakLimiter>(static_cast<int>(sampleRate));
        const std::vector<const char*> names = DriversOf(audio);
        for (const char* name : names) {
            fluid_settings_setstr(settings_, "audio.driver", name);
            driver_ = new_fluid_audio_driver2(settings_, &Engine::Process, this);
            if (driver_ != nullptr) {
                driverAudio_ = audio;
                return;
            }
        }
        std::string tried;
        for (const char* name : names) {
            tried += (tried.empty() ? "" : ", ") + std::string(name);
        }
        throw MidiOutputError(MidiOutputError::Kind::NoAudioOutput, tried);
    }

    // Audio thread: renders the next `frames` frames into the driver's zeroed buffers and limits
    // them as the render does. The effects go into the output when the driver gives no buffers
    // for them.
    static int Process(void* engine, int frames, int effectCount, float* effects[], int outputCount,
                       float* outputs[]) {
        auto* self = static_cast<Engine*>(engine);
        const int result = effects != nullptr
                               ? fluid_synth_process(self->synth_, frames, effectCount, effects,
                                                     outputCount, outputs)
                               : fluid_synth_process(self->synth_, frames, outputCount, outputs,
                                                     outputCount, outputs);
        if (outputCount >= 2) {
            self->limiter_->Apply(outputs[0], outputs[1], frames, 1);
        }
        return result;
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    // Used by the audio thread; made anew for each driver, at its sample rate.
    std::unique_ptr<PeakLimiter> limiter_;
    MidiSettings::Audio driverAudio_ = MidiSettings::Audio::Automatic;
    int soundFontId_ = FLUID_FAILED;
    std::filesystem::path soundFont_;
};

BuiltInSynth::BuiltInSynth() : engine_(std::make_unique<Engine>()) {}

BuiltInSynth::~BuiltInSynth() {
    std::lock_guard lock(warmUpMutex_);
    if (warmUp_.valid()) {
        warmUp_.wait();
    }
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
    std::lock_guard lock(engineMutex_);
    return std::make_unique<SynthOutput>(engine_->Ready(settings.soundFont, settings.audio));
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
