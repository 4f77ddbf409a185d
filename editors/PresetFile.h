#pragma once
// Where the pattern editor's SAVE button writes a pattern: "<name>.pat" in the preset folder.

#include <filesystem>
#include <optional>
#include <string>

// The preset file of a pattern named `name` (UTF-8) inside `presetFolder`, or nothing when the
// name cannot be a file name there: empty, made of dots only, or holding a "/" or a NUL, any
// of which would name no file or one outside the folder.
std::optional<std::filesystem::path> PresetFilePath(const std::filesystem::path& presetFolder,
                                                    const std::string& name);
