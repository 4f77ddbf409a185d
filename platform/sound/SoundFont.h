#pragma once

#include <filesystem>

namespace platform {

// The sound font to load: `configured` when the settings name one, else the system's default
// General MIDI font (Debian's fluid-soundfont-gm installs it as default-GM.sf2).
std::filesystem::path ResolveSoundFont(const std::filesystem::path& configured);

} // namespace platform
