#pragma once
// The ALSA sequencer output: one port "Vorrel" of a client "Vorrel" that the user connects to
// any synth or DAW. The port is made at the first open and kept for the rest of the run (until an
// open names another destination), so a connection made to it survives from one play to the
// next. Notes go out on an ALSA queue of the client's, stamped in real time: a scheduled output
// whose notes the kernel delivers on time.

#include "platform/sound/MidiOutput.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Any thread. When the port is made and `destination` is not empty, it is connected to the
// first sequencer port whose name contains `destination`. Throws MidiOutputError: NoSequencer
// when there is no sequencer, OpenFailed when the destination is not found or the port cannot be
// made.
std::unique_ptr<MidiOutput> OpenAlsaSequencerPort(const std::string& destination);

// Any thread. The sequencer ports a port can be connected to, named as RtMidi lists them
// ("client:port client-number:port-number"), without the program's own; none without a
// sequencer.
std::vector<std::string> AlsaSequencerDestinations();

// Any thread. Whether the machine has an ALSA sequencer: its device "/dev/snd/seq" is there.
bool AlsaSequencerExists();

// The destination that finds the port listed as `listedName` again in a later run: the name
// without the trailing client and port numbers, which the sequencer hands out afresh.
// "Midi Through:Midi Through Port-0 14:0" gives "Midi Through:Midi Through Port-0".
std::string DestinationOf(const std::string& listedName);

} // namespace platform
