#pragma once

namespace platform {

// Keeps FluidSynth's and ALSA's own console messages quiet: failures reach the user through
// MidiOutputError and the program's own texts. Any thread; acts once.
void SilenceSoundLibraryMessages();

} // namespace platform
