#pragma once
// The process-wide General MIDI synthesizer: FluidSynth playing through the desktop's audio
// (PulseAudio or PipeWire, else ALSA). The sound font is loaded once and kept (its samples as
// the presets in use need them); any number of outputs may be open on it at the same time, on
// any threads.

#include "platform/sound/MidiOutput.h"

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>

namespace platform {

class BuiltInSynth {
public:
    static BuiltInSynth& Instance();
    ~BuiltInSynth();

    BuiltInSynth(const BuiltInSynth&) = delete;
    BuiltInSynth& operator=(const BuiltInSynth&) = delete;

    // Any thread; returns at once. Loads `soundFont` and opens the audio device in the
    // background, so that the first Open sounds without delay. Failures are left for Open.
    void WarmUp(const std::filesystem::path& soundFont);
    // Any thread. Waits for a warm-up in progress and finishes what is still missing. The
    // sound font loaded first stays loaded. Throws MidiOutputError: NoDevice when the sound
    // font cannot be loaded or no audio device can be opened, OpenFailed for anything else.
    std::unique_ptr<MidiOutput> Open(const std::filesystem::path& soundFont);

private:
    class Engine;
    BuiltInSynth();

    std::mutex warmUpMutex_; // guards warmUp_
    std::future<void> warmUp_;
    std::mutex engineMutex_; // guards engine_ while it loads
    std::unique_ptr<Engine> engine_;
};

} // namespace platform
