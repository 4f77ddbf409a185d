#pragma once
// Where the program's files live. The one place that decides it, in one of two layouts:
//   portable:  the program's folder holds "preset/" and can be written (the build folder, an
//              unpacked copy). The settings file, the presets and startup.pat sit beside the
//              program, and SAVE writes into that "preset/".
//   installed: anything else, typically the program in ".../bin/" with its data in
//              ".../share/vorrel/" (the program's folder itself when it holds "preset/" but
//              cannot be written). The shipped presets and startup.pat are read from there;
//              the settings file is "vorrel/vorrel.ini" in the user's config folder and the
//              user's own presets are "vorrel/own-preset" in the user's data folder, a folder
//              of their own even where the shipped ones are in that data folder too (an
//              install into ~/.local), so that they stay apart. Nothing is
//              ever written into the installed folders.

#include "platform/io/SaveResult.h"

#include <filesystem>
#include <vector>

namespace platform {

// The user's XDG base folders.
struct UserFolders {
    std::filesystem::path config; // $XDG_CONFIG_HOME, else ~/.config
    std::filesystem::path data;   // $XDG_DATA_HOME, else ~/.local/share
};

// The folders of the running user, from the environment (a relative $XDG_* is ignored, as the
// XDG base directory rules say).
UserFolders UserFoldersFromEnvironment();

struct FileLocations {
    enum class Layout { Portable, Installed };

    Layout layout = Layout::Portable;
    std::filesystem::path settingsFile;
    // Read in this order: the shipped presets, then (installed) the user's own.
    std::vector<std::filesystem::path> presetFolders;
    std::filesystem::path startupPattern;

    // Where a pattern window's SAVE writes: the last preset folder.
    const std::filesystem::path& UserPresetFolder() const { return presetFolders.back(); }
    // Before a write into `folder`: an installed copy makes the user's folders on first need
    // (success when the folder is there afterwards); a portable copy writes only into folders
    // that are there and makes none (success).
    SaveResult PrepareFolder(const std::filesystem::path& folder) const;
};

// The locations for the program file `programFile` run by a user with the folders `user`.
FileLocations LocateFiles(const std::filesystem::path& programFile, const UserFolders& user);

// LocateFiles for the running program and user.
FileLocations LocateProgramFiles();

} // namespace platform
