#pragma once
// The output every player opens unless it is given another: the one the settings file beside
// the program selects (the built-in synth by default).

#include "platform/sound/MidiOutput.h"

#include <memory>

namespace platform {

// Any thread. Reads the settings afresh and opens that output; throws MidiOutputError.
std::unique_ptr<MidiOutput> OpenDefaultMidiOutput();

// Any thread; returns at once. When the settings select the built-in synth, loads it in the
// background so that the first play sounds at once. Call at start-up.
void WarmUpDefaultMidiOutput();

// Makes OpenDefaultMidiOutput use `opener` instead (a program's tests play on a recording
// output); an empty opener goes back to the settings file.
void SetDefaultMidiOutputOpener(MidiOutputOpener opener);

} // namespace platform
