#pragma once
// The built-in synth's stream through PulseAudio (or PipeWire's PulseAudio server): a stream of
// our own rather than FluidSynth's driver, so that the desktop lists it as "Vorrel" with the
// program's icon (the driver names its stream "FluidSynth output", which no client property
// overrides), and buffered as the synth's latency figure says.

#include "platform/sound/AudioStream.h"

#include <memory>
#include <pulse/proplist.h>

namespace platform {

// The properties, in PulseAudio's text form, of every PulseAudio client of the program: its
// name, the icon and id of its desktop entry, and what it plays.
inline constexpr const char* kPulseAudioClientProperties =
    "application.name='Vorrel' application.icon_name='org.vorrel.Vorrel' "
    "application.id='org.vorrel.Vorrel' media.role='music'";

struct PulsePropertiesFree {
    void operator()(pa_proplist* properties) const { pa_proplist_free(properties); }
};
using PulseProperties = std::unique_ptr<pa_proplist, PulsePropertiesFree>;

// What the stream is opened with: the client's properties and its own name (media.name),
// "Vorrel". Any thread.
PulseProperties PulseAudioStreamProperties();

// Any thread. A stream of two channels at `sampleRate` into the server's default sink, holding
// `bufferFrames` frames in all (what the synth reports as its latency); `process` is called with
// `data` on the stream's own thread (at real-time priority where allowed) whenever the server
// asks for sound. Nothing when no server answers. A server that goes away leaves the stream
// open but never calling again.
std::unique_ptr<AudioStream> OpenPulseAudioStream(int sampleRate, int bufferFrames,
                                                  AudioProcess process, void* data);

} // namespace platform
