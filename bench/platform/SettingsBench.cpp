// Start-up's reads of the settings file: the two options, the four recent-file entries and the
// three keys of the sound output, from a file grown large (a section of 184 MB of other keys
// ahead of the program's own), and from a file of the usual size.

#include "platform/io/IniFile.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// `megabytes` of "KEYnnnnnnnn=..." lines in a section of their own, then the program's own
// sections.
std::filesystem::path WriteSettingsFile(int megabytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vorrel-bench-" + std::to_string(::getpid()) + "-" + std::to_string(megabytes) + ".ini");
    std::ofstream file(path, std::ios::binary);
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
    return path;
}

void BM_ReadSettingsAtStartup(benchmark::State& state) {
    const std::filesystem::path path = WriteSettingsFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const platform::IniFile file(path);
        benchmark::DoNotOptimize(file.GetString("SETTING", "PLAYINSTARTING", "TRUE"));
        benchmark::DoNotOptimize(file.GetString("SETTING", "OPENONLOAD", "TRUE"));
        for (const char* key : {"File1", "File2", "File3", "File4"}) {
            benchmark::DoNotOptimize(file.GetString("Recent File List", key, ""));
        }
        for (const char* key : {"OUTPUT", "DESTINATION", "SOUNDFONT"}) {
            benchmark::DoNotOptimize(file.GetString("MIDI", key, ""));
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadSettingsAtStartup)
    ->ArgName("MB")
    ->Arg(0)
    ->Arg(184)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
