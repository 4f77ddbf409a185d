#include "platform/sound/BuiltInSynth.h"

#include "platform/sound/LibraryMessages.h"

#include <fluidsynth.h>

namespace platform {

namespace {

// Audio back ends in the order tried: the desktop's sound server first (PipeWire answers as
// PulseAudio), then the sound card directly.
constexpr const char* kAudioDrivers[] = {"pulseaudio", "alsa", "sdl2"};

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
    fluid_synth_t* Ready(const std::filesystem::path& soundFont) {
        CreateSynth();
        LoadSoundFont(soundFont);
        StartAudio();
        return synth_;
    }

private:
    void CreateSynth() {
        if (synth_ != nullptr) {
            return;
        }
        SilenceSoundLibraryMessages();
        if (settings_ == nullptr) {
            settings_ = new_fluid_settings();
        }
        if (settings_ != nullptr) {
            // Only the samples of the presets in use are read (for drums, the kit's), not the
            // whole font: the first note sounds a fraction of a second after start-up.
            fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
            synth_ = new_fluid_synth(settings_);
        }
        if (synth_ == nullptr) {
            throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                                  "cannot create the synthesizer");
        }
    }

    void LoadSoundFont(const std::filesystem::path& soundFont) {
        if (soundFontLoaded_) {
            return;
        }
        if (fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
            throw MidiOutputError(MidiOutputError::Kind::NoDevice,
                                  "cannot load the sound font " + soundFont.string());
        }
        soundFontLoaded_ = true;
    }

    void StartAudio() {
        for (const char* name : kAudioDrivers) {
            if (driver_ != nullptr) {
                return;
            }
            fluid_settings_setstr(settings_, "audio.driver", name);
            driver_ = new_fluid_audio_driver(settings_, synth_);
        }
        if (driver_ == nullptr) {
            std::string tried;
            for (const char* name : kAudioDrivers) {
                tried += (tried.empty() ? "" : ", ") + std::string(name);
            }
            throw MidiOutputError(MidiOutputError::Kind::NoAudioOutput, tried);
        }
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    bool soundFontLoaded_ = false;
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

void BuiltInSynth::WarmUp(const std::filesystem::path& soundFont) {
    std::lock_guard lock(warmUpMutex_);
    if (warmUp_.valid()) {
        return;
    }
    warmUp_ = std::async(std::launch::async, [this, soundFont] {
        std::lock_guard lock(engineMutex_);
        try {
            engine_->Ready(soundFont);
        } catch (const MidiOutputError&) {
            // Open tries again and reports.
        }
    });
}

// A warm-up in progress holds the engine's lock, so this waits for it and then finds the work
// done; what failed is tried again here.
std::unique_ptr<MidiOutput> BuiltInSynth::Open(const std::filesystem::path& soundFont) {
    std::lock_guard lock(engineMutex_);
    return std::make_unique<SynthOutput>(engine_->Ready(soundFont));
}

} // namespace platform
