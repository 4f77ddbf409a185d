#include "platform/io/IniFile.h"

#include "platform/io/Archive.h"

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";
// What an editor may put at the start of a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

enum class FileKind { Missing, Regular, Other };

// What is at `path`, links followed; a path that cannot be looked at counts as Other.
FileKind KindOf(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return FileKind::Missing;
    }
    return !error && std::filesystem::is_regular_file(status) ? FileKind::Regular : FileKind::Other;
}

// The whole content of the regular file `path`; nullopt when it cannot be read or turned out
// not to be a regular file after all (replaced since it was looked at).
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path) {
    try {
        Archive archive = Archive::LoadFromFile(path);
        std::string text(static_cast<std::size_t>(archive.RemainingBytes()), '\0');
        archive.ReadRaw(reinterpret_cast<std::uint8_t*>(text.data()), text.size());
        return text;
    } catch (const ArchiveError&) {
        return std::nullopt;
    }
}

// `text` cut into lines, each with its line end ("\n"); a last line without one counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

// A line without its line end: the "\n" and one "\r" before it (or a "\r" that ends the file).
std::string_view Body(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// The line end of a line: what Body leaves out.
std::string_view Ending(std::string_view line) {
    return line.substr(Body(line).size());
}

// The name of a "[name]" line (line end included), or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(Body(line));
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = line.find(']');
    return Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// The key and value of a "key=value" line (line end included); nullopt for comments and lines
// without "=".
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    line = Body(line);
    const std::size_t equals = line.find('=');
    const std::string_view trimmed = Trim(line);
    if (equals == std::string_view::npos || trimmed.empty() || trimmed.front() == ';') {
        return std::nullopt;
    }
    return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// Where a key lives in the file's lines.
struct Location {
    std::optional<std::size_t> section; // the "[section]" line
    std::size_t sectionEnd = 0;         // one past the section's last line
    std::optional<std::size_t> key;     // the "key=value" line
};

// `sectionStarts` are the indices of the lines that start a section, in order.
Location Find(const std::vector<std::string_view>& lines,
              const std::vector<std::size_t>& sectionStarts, std::string_view section,
              std::string_view key) {
    Location where;
    for (std::size_t s = 0; s < sectionStarts.size() && !where.section; ++s) {
        if (EqualsIgnoringCase(*SectionName(lines[sectionStarts[s]]), section)) {
            where.section = sectionStarts[s];
            where.sectionEnd = s + 1 < sectionStarts.size() ? sectionStarts[s + 1] : lines.size();
        }
    }
    for (std::size_t i = where.section.value_or(lines.size()) + 1; i < where.sectionEnd; ++i) {
        const std::optional<KeyLine> entry = ParseKeyLine(lines[i]);
        if (entry && EqualsIgnoringCase(entry->key, key)) {
            where.key = i;
            break;
        }
    }
    return where;
}

// The indices of the lines of `lines` that start a section.
std::vector<std::size_t> SectionStarts(const std::vector<std::string_view>& lines) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (SectionName(lines[i])) {
            starts.push_back(i);
        }
    }
    return starts;
}

bool BreaksLayout(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// The value of a key's line as the profile functions give it: enclosing double quotes dropped.
std::string_view ValueOf(std::string_view line) {
    std::string_view value = ParseKeyLine(line)->value;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    Read();
}

void IniFile::Read() {
    // Taken first: a change made while reading shows as a new version at the next Save.
    stamp_ = StampOf(path_);
    const FileKind kind = KindOf(path_);
    std::optional<std::string> text =
        kind == FileKind::Regular ? ReadRegularFile(path_) : std::nullopt;
    readable_ = kind == FileKind::Missing || text;
    texts_.clear();
    lines_.clear();
    sectionStarts_.clear();
    byteOrderMark_.clear();
    if (text && text->starts_with(kByteOrderMark)) {
        byteOrderMark_ = kByteOrderMark;
        text->erase(0, kByteOrderMark.size());
    }
    if (text) {
        lines_ = SplitLines(texts_.emplace_back(std::move(*text)));
        sectionStarts_ = SectionStarts(lines_);
    }
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
    const Location where = Find(lines_, sectionStarts_, Trim(section), Trim(key));
    return std::string(where.key ? ValueOf(lines_[*where.key]) : defaultValue);
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty() || BreaksLayout(section) || BreaksLayout(key) ||
        BreaksLayout(value) || section.find(']') != section.npos || key.find('=') != key.npos ||
        key.front() == ';' || key.front() == '[') {
        return false;
    }
    const Location where = Find(lines_, sectionStarts_, section, key);
    if (where.key && ValueOf(lines_[*where.key]) == value) {
        return true;
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    if (where.key) {
        std::string_view& line = lines_[*where.key];
        line = Keep(keyLine + std::string(Ending(line)));
    } else if (where.section) {
        // After the section's last non-blank line, so a blank separator line stays last.
        std::size_t at = where.sectionEnd;
        while (at > *where.section + 1 && Trim(Body(lines_[at - 1])).empty()) {
            --at;
        }
        InsertLine(at, keyLine);
    } else {
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        sectionStarts_.push_back(lines_.size() - 1);
        InsertLine(lines_.size(), keyLine);
    }
    changes_.push_back({std::string(section), std::string(key), std::string(value)});
    return true;
}

std::string_view IniFile::Keep(std::string line) {
    return texts_.emplace_back(std::move(line));
}

void IniFile::InsertLine(std::size_t at, const std::string& body) {
    std::string ending = "\n";
    if (at > 0) {
        std::string_view& previous = lines_[at - 1];
        if (previous.back() != '\n') { // the file's last line, ended now
            previous = Keep(std::string(previous) + "\n");
        }
        ending = Ending(previous);
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Keep(body + ending));
    for (std::size_t& start : sectionStarts_) {
        start += start >= at ? 1 : 0;
    }
}

SaveResult IniFile::Save() {
    if (!changes_.empty() && StampOf(path_) != stamp_) {
        std::vector<Change> changes = std::move(changes_);
        changes_.clear();
        Read();
        for (const Change& change : changes) {
            SetString(change.section, change.key, change.value);
        }
    }
    if (changes_.empty()) {
        return {};
    }
    // Only a file that was read whole is replaced, and never anything but a regular file.
    if (KindOf(path_) == FileKind::Other) {
        std::error_code error;
        return std::filesystem::is_directory(path_, error) ? SaveResult::SystemError(EISDIR)
                                                           : SaveResult::NotARegularFile();
    }
    if (!readable_) {
        return SaveResult::SystemError(EACCES);
    }
    std::error_code folderError;
    std::filesystem::create_directories(path_.parent_path(), folderError);
    if (folderError) {
        return SaveResult::SystemError(folderError.value());
    }
    std::string text = byteOrderMark_;
    for (const std::string_view line : lines_) {
        text += line;
    }
    SaveResult saved = SaveFileAtomically(path_, [&](Archive& archive) {
        archive.WriteRaw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    });
    if (saved) {
        changes_.clear();
        stamp_ = StampOf(path_);
    }
    return saved;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return SetString(section, key, value) && static_cast<bool>(Save());
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& programFile) {
    std::filesystem::path settings = programFile;
    return settings.replace_extension(".ini");
}

} // namespace platform
