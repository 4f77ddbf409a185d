#pragma once
// The output every player opens unless it is given another: the one the MIDI settings select
// (the built-in synth by default).

#include "platform/sound/MidiOutput.h"
#include "platform/sound/MidiSettings.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Any thread. Opens the output the settings given to SetDefaultMidiSettings select (before any
// are given, the defaults: the built-in synth); throws MidiOutputError.
std::unique_ptr<MidiOutput> OpenDefaultMidiOutput();

// Any thread. The settings every later open follows: a program hands over those of its settings
// file at start-up and again whenever the user changes them.
void SetDefaultMidiSettings(MidiSettings settings);

// Any thread. Readies the output the settings select, so that the first play sounds at once: the
// built-in synth loads in the background (returns at once); the ALSA sequencer port is made and
// connected to its destination, so a patchbay can connect it before the first play. Failures are
// left for the first open to report. Call at start-up.
void WarmUpDefaultMidiOutput();

// Any thread. `onStatus` is told, on a thread of the output's, a sentence for the user when the
// built-in synth's audio stream is lost (its server stopped) and when it is back.
void SetMidiOutputStatusHandler(std::function<void(const std::string&)> onStatus);

// Makes OpenDefaultMidiOutput use `opener` instead (a program's tests play on a recording
// output); an empty opener goes back to the settings.
void SetDefaultMidiOutputOpener(MidiOutputOpener opener);

} // namespace platform
