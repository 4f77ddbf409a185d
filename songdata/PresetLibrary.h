#pragma once
// The preset library's files: where a preset of a name is written, whether a name is taken, and
// the changes a user may make to an own preset (replace, rename, delete). Shipped presets are
// never changed. User-interface thread.

#include "songdata/PatternRegistry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The preset file of a pattern named `name` (UTF-8) inside `presetFolder`, or nothing when the
// name cannot be a file name there: empty, made of dots only, or holding a "/" or a NUL, any
// of which would name no file or one outside the folder.
std::optional<std::filesystem::path> PresetFilePath(const std::filesystem::path& presetFolder,
                                                    const std::string& name);

// Who holds a preset file of a name among the preset folders (the last one the own presets').
enum class PresetNameUse { Free, Shipped, Own };
PresetNameUse FindPresetName(const std::vector<std::filesystem::path>& presetFolders,
                             const std::string& name);

// Each returns why the change failed, in the words the user is shown on the second line of the
// failure (one Japanese sentence), or nothing after success; then `library` is read again.
//
// Own preset `index` of `library` gets the name `newName`, inside the file and as the file's
// name ("<newName>.pat" in the same folder). A name another preset file has is refused.
std::string RenameOwnPreset(PatternRegistry& library, int index, const std::string& newName);
// Own preset `index` of `library`: its file is deleted.
std::string DeleteOwnPreset(PatternRegistry& library, int index);
