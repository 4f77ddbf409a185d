#pragma once
// An audio stream of the built-in synth, and how one is opened.

#include <functional>
#include <memory>
#include <string>

namespace platform {

// An open audio stream: it calls the process function it was opened with for every period, from
// a thread of its own, until it is destroyed. The function fills `outputs` (zeroed, one buffer a
// channel, `frames` long) and `effects` when not null; it returns 0.
class AudioStream {
public:
    virtual ~AudioStream() = default;
};
using AudioProcess = int (*)(void* data, int frames, int effectCount, float* effects[],
                             int outputCount, float* outputs[]);
// Opens a stream through the audio back end `driver` ("pulseaudio", "alsa", "jack") at
// `sampleRate`; nothing when it does not open.
using AudioStreamOpener = std::function<std::unique_ptr<AudioStream>(
    const std::string& driver, int sampleRate, AudioProcess process, void* data)>;

} // namespace platform
