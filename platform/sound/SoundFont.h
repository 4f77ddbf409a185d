#pragma once

#include <filesystem>
#include <vector>

namespace platform {

// The system's General MIDI font (Debian's fluid-soundfont-gm installs it as default-GM.sf2).
std::filesystem::path DefaultSoundFont();

// The sound fonts (.sf2, .sf3) installed in the system's sound-font folders
// (/usr/share/sounds/sf2, /usr/share/sounds/sf3, /usr/share/soundfonts), sorted by path.
std::vector<std::filesystem::path> InstalledSoundFonts();

} // namespace platform
