// Start-up's reads of the settings file: the two options, the four recent-file entries and the
// three keys of the sound output, from a file grown large (a section of 184 MB of other keys
// ahead of the program's own), and from a file of the usual size.

#include "bench/LargeSettingsFile.h"
#include "platform/io/IniFile.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void BM_ReadSettingsAtStartup(benchmark::State& state) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vorrel-bench-" + std::to_string(::getpid()) + ".ini");
    bench::WriteLargeSettingsFile(path, static_cast<int>(state.range(0)));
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
