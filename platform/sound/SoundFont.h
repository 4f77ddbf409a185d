#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// The system's General MIDI font (Debian's fluid-soundfont-gm installs it as default-GM.sf2).
std::filesystem::path DefaultSoundFont();

// Whether `path` is a regular file (or a link to one) that opens for reading, checked without
// waiting: a FIFO or a device named as the font is never handed to the synth, whose open would
// wait for a writer or read forever.
bool IsSoundFontFile(const std::filesystem::path& path);

// The sound fonts (.sf2, .sf3) installed in the system's sound-font folders
// (/usr/share/sounds/sf2, /usr/share/sounds/sf3, /usr/share/soundfonts), sorted by path.
std::vector<std::filesystem::path> InstalledSoundFonts();

} // namespace platform
