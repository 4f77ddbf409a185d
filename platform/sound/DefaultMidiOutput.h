#pragma once
// The output every player opens unless it is given another: the one the MIDI settings select
// (the built-in synth by default).

#include "platform/sound/MidiOutput.h"
#include "platform/sound/MidiSettings.h"

#include <memory>

namespace platform {

// Any thread. Opens the output the settings given to SetDefaultMidiSettings select, or without
// them the settings file beside the program, read afresh; throws MidiOutputError.
std::unique_ptr<MidiOutput> OpenDefaultMidiOutput();

// Any thread. The settings every later open follows: a program that has read its settings file
// hands them over, so that the file is not read again for each play.
void SetDefaultMidiSettings(MidiSettings settings);

// Any thread; returns at once. When the settings select the built-in synth, loads it in the
// background so that the first play sounds at once. Call at start-up.
void WarmUpDefaultMidiOutput();

// Makes OpenDefaultMidiOutput use `opener` instead (a program's tests play on a recording
// output); an empty opener goes back to the settings file.
void SetDefaultMidiOutputOpener(MidiOutputOpener opener);

} // namespace platform
