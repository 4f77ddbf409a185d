#pragma once
// A settings file in the initialisation-file layout: "[section]" lines, then "key=value" lines.
// The file is read once, when the object is made, and every read is answered from memory. Changes
// are made in memory and written with Save, the whole file at once, keeping every section, key
// and comment that was not changed, also those written to the file since it was read.

#include "platform/io/FileStamp.h"
#include "platform/io/SaveResult.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    // Reads `path` when it is a regular file (or a link to one); a UTF-8 byte-order mark at its
    // start is kept for Save and read past. A missing file reads as empty.
    // Anything else at the path (a FIFO, a folder, a device) is never opened, so nothing waits
    // for a writer; it reads as empty, and so does a file that cannot be read. Neither of these
    // is ever written.
    explicit IniFile(std::filesystem::path path);
    IniFile(IniFile&&) = default;
    IniFile& operator=(IniFile&&) = default;

    const std::filesystem::path& Path() const { return path_; }

    // The value of `key` in `section`, or `defaultValue` when the file, the section or the key
    // is missing. Section and key names compare without regard to ASCII case, blanks around
    // names (the file's and those given) and values are dropped, and a value enclosed in double
    // quotes loses them. The first matching section and key count.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;

    // Sets `key` in `section` to `value` in memory, replacing the key's line or adding the key
    // at the end of its section (the section at the end of the file). Setting the value the key
    // already has changes nothing. Every other line keeps its bytes, line end included, and an
    // added line ends as the one before it. Returns false, changing nothing, when a name or the
    // value would break the layout (a line break, "=" in the key, "]" in the section, an empty
    // name).
    bool SetString(std::string_view section, std::string_view key, std::string_view value);

    // Writes the whole file once (replacing it atomically, creating it and its folder when they
    // are missing) when something was set since it was read or last saved; with nothing changed
    // it writes nothing and succeeds. When the file was changed on disk meanwhile (by hand, by
    // another copy of the program), it is read again first and the changes are made to what it
    // holds now. Fails, saying why and keeping the changes for a later Save, when the file cannot
    // be written, when something other than a regular file is at the path, or when the file could
    // not be read (writing would lose what it holds).
    SaveResult Save();

    // One key changed and written: SetString, then Save.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Change {
        std::string section;
        std::string key;
        std::string value;
    };

    // Replaces what is in memory with what the file holds now.
    void Read();
    // `line` kept for as long as this object lives.
    std::string_view Keep(std::string line);
    // Adds the line `body` before line `at`, ended as the line before it is (so a file keeps
    // its line ends), giving that line an end first when it is the file's last and has none.
    void InsertLine(std::size_t at, const std::string& body);

    std::filesystem::path path_;
    // The file as read, then each line set since; a deque keeps them in place as it grows.
    std::deque<std::string> texts_;
    std::vector<std::string_view> lines_;    // into texts_, each with its line end
    std::vector<std::size_t> sectionStarts_; // the "[section]" lines, in order
    // A UTF-8 byte-order mark the file starts with: not part of its first line, written back.
    std::string byteOrderMark_;
    bool readable_ = true;
    std::optional<FileStamp> stamp_; // of the file as read or last written
    std::vector<Change> changes_;    // set since then
};

// The settings file of a program: the program file with its extension (if it has one) replaced
// by ".ini", always beside the program. "/opt/vorrel/vorrel.bin" gives "/opt/vorrel/vorrel.ini",
// "/home/u/.local/bin/vorrel" gives "/home/u/.local/bin/vorrel.ini": a "." in a folder name is
// never taken for the extension, since programs here usually have none.
std::filesystem::path SettingsFilePath(const std::filesystem::path& programFile);

} // namespace platform
