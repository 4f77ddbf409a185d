/*
 * Builds a preset's path from a pattern name, or refuses the name.
 */
#include "editors/PresetFile.h"

#include <algorithm>

std::optional<std::filesystem::path> PresetFilePath(const std::filesystem::path& presetFolder,
                                                    const std::string& name) {
    const bool onlyDots = std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; });
    // The explicit length 2 keeps the NUL in the set; all_of already holds for an empty name.
    if (onlyDots || name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        return std::nullopt;
    }
    return presetFolder / (name + ".pat");
}
