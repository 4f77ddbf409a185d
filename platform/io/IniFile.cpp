#include "platform/io/IniFile.h"

#include "platform/io/Archive.h"

#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";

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

// The lines of the file without their line ends: none when it is missing, nullopt when it
// exists but cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::error_code error;
        const bool missing = !std::filesystem::exists(path, error) && !error;
        return missing ? std::optional(lines) : std::nullopt;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    if (file.bad()) {
        return std::nullopt;
    }
    return lines;
}

// The name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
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

// The key and value of a "key=value" line; nullopt for comments and lines without "=".
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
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

Location Find(const std::vector<std::string>& lines, std::string_view section,
              std::string_view key) {
    Location where;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<std::string_view> name = SectionName(lines[i]);
        if (name) {
            if (where.section) {
                break; // the first matching section has ended
            }
            if (EqualsIgnoringCase(*name, section)) {
                where.section = i;
            }
        } else if (where.section && !where.key) {
            const std::optional<KeyLine> entry = ParseKeyLine(lines[i]);
            if (entry && EqualsIgnoringCase(entry->key, key)) {
                where.key = i;
            }
        }
        if (where.section) {
            where.sectionEnd = i + 1;
        }
    }
    return where;
}

bool BreaksLayout(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

} // namespace

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
    const std::optional<std::vector<std::string>> lines = ReadLines(path_);
    const Location where = lines ? Find(*lines, section, key) : Location{};
    if (!where.key) {
        return std::string(defaultValue);
    }
    std::string_view value = ParseKeyLine((*lines)[*where.key])->value;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty() || BreaksLayout(section) || BreaksLayout(key) ||
        BreaksLayout(value) || section.find(']') != section.npos || key.find('=') != key.npos ||
        key.front() == ';' || key.front() == '[') {
        return false;
    }
    // A file that exists but cannot be read is left alone rather than replaced.
    std::optional<std::vector<std::string>> read = ReadLines(path_);
    if (!read) {
        return false;
    }
    std::vector<std::string>& lines = *read;
    const Location where = Find(lines, section, key);
    std::string keyLine = std::string(key) + "=" + std::string(value);
    if (where.key) {
        lines[*where.key] = std::move(keyLine);
    } else if (where.section) {
        // After the section's last non-blank line, so a blank separator line stays last.
        std::size_t at = where.sectionEnd;
        while (at > *where.section + 1 && Trim(lines[at - 1]).empty()) {
            --at;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(keyLine));
    } else {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::move(keyLine));
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return static_cast<bool>(SaveFileAtomically(path_, [&](Archive& archive) {
        archive.WriteRaw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }));
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& programFile) {
    std::filesystem::path settings = programFile;
    return settings.replace_extension(".ini");
}

} // namespace platform
