#pragma once

namespace platform {

// Readies FluidSynth, ALSA and JACK for the program's use, once, before any of them opens
// anything. Their own console messages stay quiet: failures reach the user through
// MidiOutputError and the program's own texts (also libinstpatch's assertions about a damaged
// font). The JACK client library never starts a JACK
// server of its own (which would take the sound card from the desktop's sound server and keep
// the window waiting): the JACK output plays only on a server that already runs. Any thread;
// the program calls it first, before it starts other threads, as it sets an environment variable.
void PrepareSoundLibraries();

} // namespace platform
