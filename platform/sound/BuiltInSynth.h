#pragma once
// The process-wide General MIDI synthesizer: FluidSynth playing through the desktop's audio
// (PulseAudio or PipeWire, else ALSA; or the back end the settings name). The sound font is
// loaded once and kept (its samples as the presets in use need them) until an open names another;
// any number of outputs may be open on it at the same time, on any threads.
//
// The audio stream closes after a few seconds of silence with no output open, so an idle
// program costs no processor time, and opens again with the next output. A stream whose server
// goes away (a JACK or PulseAudio restart) is noticed within 2.5 s, told once, and reopened
// when the server is back: at once while an output is open, else at the next open.

#include "platform/sound/AudioStream.h"
#include "platform/sound/MidiOutput.h"
#include "platform/sound/MidiSettings.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class BuiltInSynth {
public:
    static BuiltInSynth& Instance();
    // A synth of its own that plays through the streams `openStream` opens instead of its own
    // back ends (a simulated audio device).
    explicit BuiltInSynth(AudioStreamOpener openStream);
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
    // Any thread. `onStatus` is told, on a thread of the synth's, a sentence for the user when
    // the audio stream is lost and when it is back.
    void SetStatusHandler(std::function<void(const std::string&)> onStatus);

private:
    class Engine;
    BuiltInSynth();
    // The watcher thread: checks the stream every half second until `stop`.
    void Watch(const std::stop_token& stop);
    // Hands `news` (if any) to the status handler.
    void Tell(const std::string& news);

    std::mutex warmUpMutex_; // guards warmUp_
    std::future<void> warmUp_;
    std::mutex engineMutex_; // guards engine_ while it loads
    std::unique_ptr<Engine> engine_;
    std::mutex statusMutex_; // guards onStatus_
    std::function<void(const std::string&)> onStatus_;
    std::condition_variable_any watchWake_;
    std::jthread watcher_; // last: it uses the members above
};

} // namespace platform
