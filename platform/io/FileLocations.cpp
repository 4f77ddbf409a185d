/*
 * Chooses between the two layouts from what is on disk, then builds the paths from the program's
 * folder and, when installed, the user's folders. LocateProgramFiles gathers the program path and
 * the environment and passes them to LocateFiles, which reads no environment itself. Choosing
 * creates nothing; PrepareFolder does that later, according to the layout chosen.
 */
#include "platform/io/FileLocations.h"

#include "platform/io/IniFile.h"
#include "platform/io/Paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The installed data folder relative to the installed program's folder ("../share/vorrel"),
// as the install rules lay them out; set by the build.
constexpr const char* kDataFromProgram = VORREL_DATA_FROM_PROGRAM;

// An empty HOME counts as unset. With no password entry either, the result is empty and the
// fallbacks built on it become relative, such as .config.
fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr ? fs::path(entry->pw_dir) : fs::path();
}

// An empty value is not absolute, so it also gives the fallback.
fs::path XdgFolder(const char* variable, const fs::path& fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && fs::path(value).is_absolute()) {
        return value;
    }
    return fallback;
}

bool IsWritableFolder(const fs::path& folder) {
    // With the effective ids and capabilities: what a write would really be allowed.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

// A path that cannot be examined counts as no folder instead of throwing.
bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

UserFolders UserFoldersFromEnvironment() {
    const fs::path home = HomeFolder();
    return {XdgFolder("XDG_CONFIG_HOME", home / ".config"),
            XdgFolder("XDG_DATA_HOME", home / ".local" / "share")};
}

FileLocations LocateFiles(const fs::path& programFile, const UserFolders& user) {
    const fs::path programFolder = programFile.parent_path();
    const bool holdsPresets = IsFolder(programFolder / "preset");
    FileLocations files;
    if (holdsPresets && IsWritableFolder(programFolder)) {
        files.layout = FileLocations::Layout::Portable;
        files.settingsFile = SettingsFilePath(programFile);
        files.presetFolders = {programFolder / "preset"};
        files.startupPattern = programFolder / "startup.pat";
        return files;
    }
    // Normalised as text only: /usr/bin with ../share/vorrel gives /usr/share/vorrel, and symbolic
    // links are not resolved.
    const fs::path dataFolder =
        holdsPresets ? programFolder : (programFolder / kDataFromProgram).lexically_normal();
    files.layout = FileLocations::Layout::Installed;
    files.settingsFile = user.config / "vorrel" / "vorrel.ini";
    files.presetFolders = {dataFolder / "preset", user.data / "vorrel" / "own-preset"};
    files.startupPattern = dataFolder / "startup.pat";
    return files;
}

FileLocations LocateProgramFiles() {
    return LocateFiles(ProgramFilePath(), UserFoldersFromEnvironment());
}

SaveResult FileLocations::PrepareFolder(const fs::path& folder) const {
    if (layout == Layout::Portable) {
        return {};
    }
    std::error_code error;
    // A folder that already exists sets no error, so the error decides and not the returned bool.
    fs::create_directories(folder, error);
    return error ? SaveResult::SystemError(error.value()) : SaveResult();
}

} // namespace platform
