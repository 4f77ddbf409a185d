// Audio render: a dense groove of 256 and of 1024 bars rendered through the default GM sound font
// to a 16-bit WAV file, in one pass on one processor and then split on 1, 2, 4, 8 and all the
// processors the benchmark may run on (its CPU affinity narrowed in the child that renders),
// and the 256 bars to 24-bit files in one pass and on all processors (which the program renders
// in one pass too, to keep every bit). Each render runs in a
// child process of its own, so that its peak memory is its own; prints its wall time, how many
// times faster than the one pass and than real time it ran, its CPU time, that peak, and the
// largest difference of a sample from the one-pass render's in steps of the sample depth, after
// the machine's load average (other work on the machine slows the render). Each figure is the
// middle one of three renders, with the shortest and longest wall time beside it.
//
// `render_bench BARS PROCESSORS...` renders only that song length on those processor counts
// (16 bits), against its one pass.

#include "platform/sound/SoundFont.h"
#include "playback/SongRender.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sched.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTempo = 120;

// Hi-hat on every sixteenth, bass drum and snare on the beats with pushes, a crash on 1.
void BuildGroove(int bars) {
    std::lock_guard lock(SongDataMutex());
    ResetSongData();
    Song& song = GetSong();
    song.tempo.Set(SongDataLock(), kTempo);
    const PatternPtr pattern = GetPatternRegistry().CreatePattern();
    for (int step = 0; step < 16; ++step) {
        pattern->SetAccent(3 * step, 42, step % 2 == 0 ? ACCENT_STRONG : ACCENT_WEAK);
    }
    for (int step : {0, 3, 8, 10, 11}) {
        pattern->SetAccent(3 * step, 36, ACCENT_STRONG);
    }
    for (int step : {4, 12}) {
        pattern->SetAccent(3 * step, 38, ACCENT_STRONG);
    }
    pattern->SetAccent(0, 49, ACCENT_STRONG);
    for (int bar = 0; bar < bars; ++bar) {
        song.SetEntry(static_cast<std::size_t>(bar), {pattern->id, ""});
    }
}

// The first `count` processors of those the benchmark may run on.
cpu_set_t FirstProcessors(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
        }
    }
    return chosen;
}

struct Run {
    int bars;
    platform::BitDepth depth;
    int processors;
    RenderSplit split; // workers 0: as the program chooses for its processors
};

// In the child: renders and exits 0 on success; prints the wall time.
[[noreturn]] void RenderInChild(const Run& run, const std::filesystem::path& out) {
    const cpu_set_t processors = FirstProcessors(run.processors);
    sched_setaffinity(0, sizeof processors, &processors);
    BuildGroove(run.bars);
    const std::atomic<int> neverCancel{0};
    const auto start = std::chrono::steady_clock::now();
    bool written = false;
    try {
        const auto ignore = [](double) {};
        written = run.split.workers == 0
                      ? RenderSong(GetSong(), platform::DefaultSoundFont(), out, run.depth,
                                   neverCancel, ignore)
                      : RenderSong(GetSong(), platform::DefaultSoundFont(), out, run.depth,
                                   neverCancel, ignore, run.split) != RenderedAs::Nothing;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "render failed: %s\n", failure.what());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f\n", seconds);
    std::fflush(stdout);
    _exit(written ? 0 : 1);
}

struct Measured {
    bool written = false;
    double seconds = 0;
    double cpu = 0;
    double peakMegabytes = 0;
    // Of the renders made: the shortest and the longest wall time.
    double fastest = 0;
    double slowest = 0;
};

Measured Measure(const Run& run, const std::filesystem::path& out) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    std::fflush(stdout); // or the child prints it again
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        RenderInChild(run, out);
    }
    close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Measured measured;
    measured.written = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    measured.seconds = std::atof(text);
    measured.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    measured.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return measured;
}

// The largest difference of a sample of `a` from the same sample of `b`, in steps of `bits`
// bits; -1 when the files differ in length or cannot be read.
double LargestDifference(const std::filesystem::path& a, const std::filesystem::path& b, int bits) {
    SF_INFO infoA{};
    SF_INFO infoB{};
    SNDFILE* fileA = sf_open(a.c_str(), SFM_READ, &infoA);
    SNDFILE* fileB = sf_open(b.c_str(), SFM_READ, &infoB);
    double largest = -1;
    if (fileA != nullptr && fileB != nullptr && infoA.frames == infoB.frames) {
        largest = 0;
        constexpr sf_count_t kFrames = 65536;
        std::vector<double> blockA(kFrames * 2);
        std::vector<double> blockB(kFrames * 2);
        sf_count_t read = 0;
        while ((read = sf_readf_double(fileA, blockA.data(), kFrames)) > 0) {
            sf_readf_double(fileB, blockB.data(), read);
            for (sf_count_t i = 0; i < read * 2; ++i) {
                largest = std::max(largest, std::abs(blockA[i] - blockB[i]));
            }
        }
        largest *= std::ldexp(1.0, bits - 1);
    }
    for (SNDFILE* file : {fileA, fileB}) {
        if (file != nullptr) {
            sf_close(file);
        }
    }
    return largest;
}

// Renders `kRuns` times and gives the render of the middle wall time (the file's closing sync
// to the disk alone varies by tenths of a second from one render to the next), with the
// shortest and longest; the file is the last one's.
constexpr int kRuns = 3;

Measured MeasureRuns(const Run& run, const std::filesystem::path& out) {
    std::vector<Measured> renders;
    for (int i = 0; i < kRuns; ++i) {
        renders.push_back(Measure(run, out));
        if (!renders.back().written) {
            return renders.back();
        }
    }
    std::sort(renders.begin(), renders.end(),
              [](const Measured& a, const Measured& b) { return a.seconds < b.seconds; });
    Measured middle = renders[kRuns / 2];
    middle.fastest = renders.front().seconds;
    middle.slowest = renders.back().seconds;
    return middle;
}

void Report(const Run& run, const char* what, const Measured& measured, double onePassSeconds,
            double difference) {
    const double songSeconds = run.bars * 240.0 / kTempo;
    std::printf("%5d bars, %d bits, %-22s %2d processors: %7.3f s (%.3f-%.3f), %5.2f x one pass, "
                "%6.0f x real time, CPU %7.3f s, peak memory %6.1f MB, largest difference %s\n",
                run.bars, run.depth == platform::BitDepth::Pcm24 ? 24 : 16, what, run.processors,
                measured.seconds, measured.fastest, measured.slowest,
                onePassSeconds / measured.seconds, songSeconds / measured.seconds, measured.cpu,
                measured.peakMegabytes,
                difference < 0 ? "(not compared)"
                               : (std::to_string(difference).substr(0, 5) + " LSB").c_str());
    std::fflush(stdout);
}

void MeasureSeries(int bars, platform::BitDepth depth, const std::vector<int>& processorCounts,
                   const std::filesystem::path& folder) {
    const int bits = depth == platform::BitDepth::Pcm24 ? 24 : 16;
    const std::filesystem::path reference = folder / "one-pass.wav";
    const std::filesystem::path split = folder / "split.wav";
    const Run onePass{bars, depth, 1, {1, 0}};
    const Measured whole = MeasureRuns(onePass, reference);
    if (!whole.written) {
        std::printf("%5d bars: the one-pass render failed\n", bars);
        return;
    }
    Report(onePass, "in one pass,", whole, whole.seconds, -1);
    for (int processors : processorCounts) {
        const Run run{bars, depth, processors, {0, 0}};
        const Measured measured = MeasureRuns(run, split);
        if (!measured.written) {
            std::printf("%5d bars on %d processors: the render failed\n", bars, processors);
            continue;
        }
        Report(run, "as the program does, on", measured, whole.seconds,
               LargestDifference(reference, split, bits));
    }
    std::filesystem::remove(reference);
    std::filesystem::remove(split);
}

} // namespace

int main(int argc, char** argv) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vorrel-render-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    double load[3] = {};
    getloadavg(load, 3);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const int all = CPU_COUNT(&allowed);
    std::printf("render: dense groove at tempo %d, default GM sound font, WAV; %d processors; "
                "load average %.2f %.2f %.2f\n",
                kTempo, all, load[0], load[1], load[2]);
    std::vector<int> counts;
    for (int count : {1, 2, 4, 8}) {
        if (count < all) {
            counts.push_back(count);
        }
    }
    counts.push_back(all);
    using platform::BitDepth;
    if (argc > 2) {
        std::vector<int> chosen;
        for (int i = 2; i < argc; ++i) {
            chosen.push_back(std::clamp(std::atoi(argv[i]), 1, all));
        }
        MeasureSeries(std::max(std::atoi(argv[1]), 1), BitDepth::Pcm16, chosen, folder);
        std::filesystem::remove_all(folder);
        return 0;
    }
    MeasureSeries(256, BitDepth::Pcm16, counts, folder);
    MeasureSeries(1024, BitDepth::Pcm16, counts, folder);
    MeasureSeries(256, BitDepth::Pcm24, {all}, folder);
    std::filesystem::remove_all(folder);
    return 0;
}
