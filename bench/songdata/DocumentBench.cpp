// Loads, opens and saves a large document (65,536 patterns of 40 hits, 100,000 song rows) and
// prints the times beside reading and writing the same bytes raw and the open beside the load,
// and the peak memory of a load beside the file size; and saves a small file into an empty and a
// crowded folder. The peak is measured in a fresh process (this program run with --peak-load),
// so that nothing else this program allocated counts.

#include "bench/ProcessMemory.h"
#include "bench/RawFileWrite.h"
#include "platform/io/Archive.h"
#include "songdata/DrumSet.h"
#include "songdata/SongData.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kPatterns = 65536;
constexpr int kHitsPerPattern = 40;
constexpr int kRows = 100000;

std::filesystem::path folder;
std::filesystem::path documentPath;

// Writes the document in the file layout directly, independent of the song data classes.
void WriteLargeDocument(const std::filesystem::path& path) {
    platform::Archive out = platform::Archive::StoreToFile(path);
    const std::int32_t drums[] = {49, 51, 46, 42, 50, 48, 38, 41, 36};
    out.WriteInt32(9);
    for (std::int32_t note : drums) {
        out.WriteInt32(note);
    }
    out.WriteInt32(kPatterns);
    const std::int32_t divisions[] = {16, 24, 48};
    for (int id = 0; id < kPatterns; ++id) {
        out.WriteInt32(id);
        out.WriteString(id % 8 == 0 ? "パターン" + std::to_string(id)
                                    : "Pattern " + std::to_string(id));
        out.WriteInt32(divisions[id % 3]);
        // 40 hits: one note each, spread over 16 slots, ascending note within a slot.
        std::map<int, std::vector<int>> slots;
        for (int k = 0; k < kHitsPerPattern; ++k) {
            slots[(k * 3) % 48].push_back(35 + k);
        }
        for (int slot = 0; slot < 48; ++slot) {
            const std::vector<int>& notes = slots[slot];
            out.WriteInt32(static_cast<std::int32_t>(notes.size()));
            for (int note : notes) {
                out.WriteUInt16(static_cast<std::uint16_t>(note));
                out.WriteInt32(note % 2 ? 1 : 2);
            }
        }
    }
    out.WriteInt32(120);
    out.WriteInt32(127);
    out.WriteInt32(67);
    out.WriteInt32(kRows);
    for (int row = 0; row < kRows; ++row) {
        out.WriteInt32(row % kPatterns);
        out.WriteString(row % 10 == 0 ? "サビ前" : "row " + std::to_string(row));
    }
    out.Flush();
}

std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::vector<char> bytes(std::filesystem::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    bytes.resize(got);
    return bytes;
}

void LoadDocument() {
    platform::Archive in = platform::Archive::LoadFromFile(documentPath);
    SerializeAll(in);
}

void BM_RawRead(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadAll(documentPath).data());
    }
}

void BM_LoadDocument(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ResetSongData();
        state.ResumeTiming();
        LoadDocument();
    }
}

// What opening the document does with the file: one read into a song of its own, which then
// takes the place of the song data.
void BM_OpenDocument(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ResetSongData();
        state.ResumeTiming();
        SongFile song;
        platform::Archive in = platform::Archive::LoadFromFile(documentPath);
        song.Read(in);
        song.Install();
    }
}

void BM_RawWrite(benchmark::State& state) {
    const std::vector<char> bytes = ReadAll(documentPath);
    const std::filesystem::path target = folder / "raw.vrl";
    for (auto _ : state) {
        if (!bench::WriteFileRaw(target, bytes)) {
            state.SkipWithError("raw write failed");
        }
    }
}

void BM_SaveDocument(benchmark::State& state) {
    ResetSongData();
    LoadDocument();
    const std::filesystem::path target = folder / "saved.vrl";
    for (auto _ : state) {
        if (!platform::SaveFileAtomically(target, SerializeAll)) {
            state.SkipWithError("save failed");
        }
    }
}

// A preset-sized save (213 bytes) into a folder beside state.range(0) other files: what a save
// costs on top of the write, the folder's fsync and the look for temporary files that killed
// saves left.
void BM_SaveSmallFileInAFolderOf(benchmark::State& state) {
    const std::filesystem::path crowded = folder / ("crowded-" + std::to_string(state.range(0)));
    std::filesystem::create_directories(crowded);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        std::ofstream(crowded / ("p" + std::to_string(i) + ".pat")) << "x";
    }
    const auto writePattern = [](platform::Archive& archive) {
        archive.WriteRaw(std::vector<std::uint8_t>(213).data(), 213);
    };
    for (auto _ : state) {
        if (!platform::SaveFileAtomically(crowded / "saved.pat", writePattern)) {
            state.SkipWithError("save failed");
        }
    }
}

// Medians of five runs: the figures are compared with each other, on machines that are busy.
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_SaveSmallFileInAFolderOf)
    ->Arg(0)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Remembers the real time per iteration of each benchmark (its median when repeated) for the
// ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((median || run.run_type == Run::RT_Iteration) && run.iterations > 0) {
                seconds[run.run_name.function_name] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Child mode: loads the document once and prints the resident memory before and at peak.
int PeakLoad(const char* path) {
    documentPath = path;
    GetDrumSet();
    const long baseline = bench::StatusKiB("VmRSS:");
    LoadDocument();
    std::printf("%ld %ld\n", baseline, bench::StatusKiB("VmHWM:"));
    return 0;
}

void ReportPeakMemory(const char* self) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string pathArgument = documentPath.string();
    char* argv[] = {const_cast<char*>(self), const_cast<char*>("--peak-load"),
                    const_cast<char*>(pathArgument.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    long baseline = 0;
    long peak = 0;
    if (spawned == 0) {
        std::FILE* in = ::fdopen(pipeFds[0], "r");
        if (std::fscanf(in, "%ld %ld", &baseline, &peak) != 2) {
            peak = 0;
        }
        std::fclose(in);
        ::waitpid(child, nullptr, 0);
    }
    const double fileMiB = std::filesystem::file_size(documentPath) / 1048576.0;
    const double grownMiB = (peak - baseline) / 1024.0;
    std::printf("file size                 %8.1f MiB\n", fileMiB);
    std::printf("peak memory of a load     %8.1f MiB above %.1f MiB at start (%.2f x file)\n",
                grownMiB, baseline / 1024.0, grownMiB / fileMiB);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak-load") {
        return PeakLoad(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    folder = std::filesystem::temp_directory_path() / ("vorrel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    documentPath = folder / "large.vrl";
    WriteLargeDocument(documentPath);
    std::printf("document: %d patterns x %d hits, %d rows\n", kPatterns, kHitsPerPattern, kRows);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* a, const char* b) {
        return reporter.seconds.count(a) && reporter.seconds.count(b) && reporter.seconds[b] > 0
                   ? reporter.seconds[a] / reporter.seconds[b]
                   : 0.0;
    };
    std::printf("load / raw read           %8.2f x\n", ratio("BM_LoadDocument", "BM_RawRead"));
    std::printf("open / load               %8.2f x\n", ratio("BM_OpenDocument", "BM_LoadDocument"));
    std::printf("save / raw write          %8.2f x\n", ratio("BM_SaveDocument", "BM_RawWrite"));
    ReportPeakMemory(argv[0]);

    DestroySongData();
    std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
