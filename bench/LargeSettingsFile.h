#pragma once
// A settings file grown large: a section of other keys ahead of the program's own sections.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

// Writes `megabytes` MB of "KEYnnnnnnnn=..." lines in a section of their own to `path`, then the
// recent-file list, the options and the sound output.
inline void WriteLargeSettingsFile(const std::filesystem::path& path, int megabytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "[OTHER]\n";
    const std::string value(36, 'x');
    const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
    char key[16];
    for (std::size_t written = 0, index = 0; written < size; ++index) {
        std::snprintf(key, sizeof key, "KEY%08zu=", index);
        file << key << value << '\n';
        written += 12 + value.size() + 1;
    }
    file << "[Recent File List]\nFile1=/home/u/a.vrl\nFile2=/home/u/b.vrl\nFile3=\nFile4=\n"
            "[SETTING]\nPLAYINSTARTING=FALSE\nOPENONLOAD=TRUE\n"
            "[MIDI]\nOUTPUT=SYNTH\n";
}

} // namespace bench
