/*
 * Maps preset names to files, and renames or deletes the user's own presets. A change is made on
 * disk first, then the registry reloads its folders, so preset indices may shift afterwards.
 * Rename and delete return an empty string on success and otherwise the reason.
 */
#include "songdata/PresetLibrary.h"

#include "platform/io/ReadFailure.h"
#include "platform/io/SaveResult.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

const std::string kShippedPreset = "付属のプリセットパターンは変更できません。";

// Links are not followed, so a link whose target is gone still occupies its name. A path that
// cannot be examined counts as absent.
bool FileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

std::optional<std::filesystem::path> PresetFilePath(const std::filesystem::path& presetFolder,
                                                    const std::string& name) {
    // True for an empty name as well, which is therefore refused.
    const bool onlyDots = std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; });
    // The explicit length 2 keeps the null character in the search set.
    if (onlyDots || name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
        return std::nullopt;
    }
    return presetFolder / (name + ".pat");
}

PresetNameUse FindPresetName(const std::vector<std::filesystem::path>& presetFolders,
                             const std::string& name) {
    PresetNameUse use = PresetNameUse::Free;
    for (std::size_t i = 0; i < presetFolders.size(); ++i) {
        const std::optional<std::filesystem::path> path = PresetFilePath(presetFolders[i], name);
        if (path && FileExists(*path)) {
            // A shipped preset of the name wins: it is the one the user cannot replace.
            if (i + 1 < presetFolders.size()) {
                return PresetNameUse::Shipped;
            }
            use = PresetNameUse::Own;
        }
    }
    return use;
}

std::string RenameOwnPreset(PatternRegistry& library, int index, const std::string& newName) {
    if (!library.IsOwnPreset(index)) {
        return kShippedPreset;
    }
    const std::filesystem::path file = library.GetPresetFile(index);
    const std::optional<std::filesystem::path> target = PresetFilePath(file.parent_path(), newName);
    if (!target) {
        return "ファイル名に使えない名前です。";
    }
    // An unchanged file name passes, and the file is then rewritten in place.
    if (*target != file && FileExists(*target)) {
        return "同じ名前のプリセットパターンがあります。";
    }
    Pattern pattern;
    if (!pattern.LoadFromFile(file)) {
        return platform::ReadFailureReason(file, FileExists(file) ? 0 : ENOENT);
    }
    pattern.SetName(newName);
    if (const platform::SaveResult saved = pattern.SaveToFile(*target); !saved) {
        return saved.Reason();
    }
    std::error_code error;
    // The old file goes only after the new one is written, so a failed save leaves the preset
    // under its old name.
    if (*target != file) {
        std::filesystem::remove(file, error);
    }
    library.ReloadPresets();
    return error ? platform::SaveResult::SystemError(error.value()).Reason() : std::string();
}

std::string DeleteOwnPreset(PatternRegistry& library, int index) {
    if (!library.IsOwnPreset(index)) {
        return kShippedPreset;
    }
    std::error_code error;
    // A file that is already gone is not an error here.
    std::filesystem::remove(library.GetPresetFile(index), error);
    library.ReloadPresets();
    return error ? platform::SaveResult::SystemError(error.value()).Reason() : std::string();
}
