#pragma once
// The process-wide General MIDI synthesizer: FluidSynth playing through the desktop's audio
// (PulseAudio or PipeWire, else ALSA; or the back end the settings name). The sound font is
// loaded once and kept (its samples as the presets in use need them) until an open names another;
// any number of outputs may be open on it at the same time, on any threads.

#include "platform/sound/MidiOutput.h"
#include "platform/sound/MidiSettings.h"

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class BuiltInSynth {
public:
    static BuiltInSynth& Instance();
    ~BuiltInSynth();

    BuiltInSynth(const BuiltInSynth&) = delete;
    BuiltInSynth& operator=(const BuiltInSynth&) = delete;

    // Any thread; returns at once. Loads `soundFont` and opens the audio device in the
    // background, so that the first Open sounds without delay. Failures are left for Open.
    void WarmUp(const MidiSettings& settings);
    // Any thread. Waits for a warm-up in progress and finishes what is still missing: loads the
    // settings' sound font in place of another and opens their audio back end in place of
    // another. Throws MidiOutputError: NoSoundFont when the sound font cannot be loaded,
    // NoAudioOutput when no audio back end opens, OpenFailed for anything else.
    std::unique_ptr<MidiOutput> Open(const MidiSettings& settings);
    // Any thread. The back ends (not Automatic) that open on this machine now, tried one by one;
    // the one playing counts without a try.
    std::vector<MidiSettings::Audio> WorkingAudio();

private:
    class Engine;
    BuiltInSynth();

    std::mutex warmUpMutex_; // guards warmUp_
    std::future<void> warmUp_;
    std::mutex engineMutex_; // guards engine_ while it loads
    std::unique_ptr<Engine> engine_;
};

} // namespace platform
