#pragma once
// The ALSA sequencer output: one port "Vorrel" of a client "Vorrel" that the user connects to
// any synth or DAW. The port is made at the first open and kept for the rest of the run, so a
// connection made to it survives from one play to the next.

#include "platform/sound/MidiOutput.h"

#include <memory>
#include <string>

namespace platform {

// Any thread. When the port is made and `destination` is not empty, it is connected to the
// first sequencer port whose name contains `destination`. Throws MidiOutputError: NoDevice when
// there is no sequencer, OpenFailed when the destination is not found or the port cannot be
// made.
std::unique_ptr<MidiOutput> OpenAlsaSequencerPort(const std::string& destination);

} // namespace platform
