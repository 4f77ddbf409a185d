// Reads an arbitrary settings file, writes one key chosen by the input and reads again. A write
// that succeeds reads back as written (blanks around the value and enclosing quotes dropped, as
// every read drops them) and leaves the program's other keys as they were; a refused write
// leaves the file untouched.

#include "fuzz/FuzzArchive.h"
#include "platform/io/IniFile.h"
#include "tests/platform/io/ByteFixtures.h"

#include <array>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::Check;

struct Key {
    std::string section;
    std::string name;
};

// Keys the program reads: the start-up options, the recent-file list, the MIDI output.
const std::array<Key, 5> kProgramKeys = {{{"SETTING", "PLAYINSTARTING"},
                                          {"SETTING", "OPENONLOAD"},
                                          {"Recent File List", "File1"},
                                          {"MIDI", "OUTPUT"},
                                          {"MIDI", "SOUNDFONT"}}};

// No value can hold a line break, so this default tells a missing key from any value.
constexpr std::string_view kMissing = "\n";

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// What a read gives for a line holding `value`.
std::string ValueAsRead(std::string_view value) {
    value = Trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool SameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::string> ReadProgramKeys(const platform::IniFile& file) {
    std::vector<std::string> values;
    for (const Key& key : kProgramKeys) {
        values.push_back(file.GetString(key.section, key.name, kMissing));
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fixtures::ScratchFolder folder;
    FuzzedDataProvider input(data, size);
    // Names as the program passes them: the ones it uses have no blanks around them.
    const Key written{std::string(Trim(input.ConsumeRandomLengthString(40))),
                      std::string(Trim(input.ConsumeRandomLengthString(40)))};
    const std::string value = input.ConsumeRandomLengthString(200);
    const std::string content = input.ConsumeRemainingBytesAsString();
    const std::filesystem::path path = folder / "vorrel.ini";
    fixtures::WriteText(path, content);

    platform::IniFile file(path);
    const std::vector<std::string> before = ReadProgramKeys(file);
    if (!file.WriteString(written.section, written.name, value)) {
        Check(fixtures::ReadText(path) == content);
        Check(ReadProgramKeys(file) == before);
        return 0;
    }
    const std::string expected = ValueAsRead(value);
    Check(file.GetString(written.section, written.name, kMissing) == expected);
    Check(platform::IniFile(path).GetString(written.section, written.name, kMissing) == expected);
    const std::vector<std::string> after = ReadProgramKeys(platform::IniFile(path));
    for (std::size_t i = 0; i < kProgramKeys.size(); ++i) {
        const Key& key = kProgramKeys[i];
        if (!SameName(key.section, written.section) || !SameName(key.name, written.name)) {
            Check(after[i] == before[i]);
        }
    }
    return 0;
}
