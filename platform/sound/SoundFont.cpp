#include "platform/sound/SoundFont.h"

namespace platform {

std::filesystem::path ResolveSoundFont(const std::filesystem::path& configured) {
    if (!configured.empty()) {
        return configured;
    }
    return "/usr/share/sounds/sf2/default-GM.sf2";
}

} // namespace platform
