#pragma once
// A settings file in the initialisation-file layout: "[section]" lines, then "key=value" lines.
// Reads give a default when the file, the section or the key is missing; a write changes one
// line and keeps every other section, key and comment of the file.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }

    // The value of `key` in `section`, or `defaultValue` when the file, the section or the key
    // is missing. Section and key names compare without regard to ASCII case, blanks around
    // names and values are dropped, and a value enclosed in double quotes loses them. The
    // first matching section and key count. The file is read afresh on every call.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;

    // Sets `key` in `section` to `value`, replacing the key's line or adding the key at the end
    // of its section (the section at the end of the file), and creates the file when it is
    // missing. Returns false when the file cannot be written, or when a name or the value
    // would break the layout (a line break, "=" in the key, "]" in the section, an empty name).
    // A file that exists but cannot be read is not written either.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    std::filesystem::path path_;
};

// The settings file of a program: the program file with its extension (if it has one) replaced
// by ".ini", always beside the program. "/opt/vorrel/vorrel.bin" gives "/opt/vorrel/vorrel.ini",
// "/home/u/.local/bin/vorrel" gives "/home/u/.local/bin/vorrel.ini": a "." in a folder name is
// never taken for the extension, since programs here usually have none.
std::filesystem::path SettingsFilePath(const std::filesystem::path& programFile);

} // namespace platform
