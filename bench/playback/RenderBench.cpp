// Audio render: a dense groove of 4 and of 256 bars rendered through the default GM sound font
// to a 16-bit WAV file on one core, and the 256 bars to a 24-bit one. Each render runs in a child
// process of its own, so that its peak memory is its own; prints how many times faster than real
// time it ran, its CPU time and that peak, after the machine's load average (other work on the
// core's neighbours slows the render).

#include "platform/sound/SoundFont.h"
#include "playback/SongRender.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// In the child: renders and exits 0 on success.
[[noreturn]] void RenderInChild(int bars, platform::BitDepth depth,
                                const std::filesystem::path& out) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
    BuildGroove(bars);
    const std::atomic<int> neverCancel{0};
    const auto start = std::chrono::steady_clock::now();
    bool written = false;
    try {
        written = RenderSong(GetSong(), platform::DefaultSoundFont(), out, depth, neverCancel,
                             [](double) {});
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "render failed: %s\n", failure.what());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double songSeconds = bars * 240.0 / kTempo;
    std::printf("%4d bars (%6.1f s of song), %d bits: %6.3f s, %6.0f x real time, file %6.1f MB",
                bars, songSeconds, depth == platform::BitDepth::Pcm24 ? 24 : 16, seconds,
                songSeconds / seconds,
                written ? static_cast<double>(std::filesystem::file_size(out)) / 1e6 : 0.0);
    std::fflush(stdout);
    _exit(written ? 0 : 1);
}

void MeasureRender(int bars, platform::BitDepth depth, const std::filesystem::path& out) {
    std::fflush(stdout); // or the child prints it again
    const pid_t child = fork();
    if (child == 0) {
        RenderInChild(bars, depth, out);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf(", CPU %6.3f s, peak memory %6.1f MB\n", cpu,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
}

} // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vorrel-render-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("render: dense groove at tempo %d, default GM sound font, WAV, one core; load "
                "average %.2f %.2f %.2f\n",
                kTempo, load[0], load[1], load[2]);
    using platform::BitDepth;
    MeasureRender(4, BitDepth::Pcm16, folder / "song.wav");
    MeasureRender(256, BitDepth::Pcm16, folder / "song.wav");
    MeasureRender(256, BitDepth::Pcm24, folder / "song.wav");
    std::filesystem::remove_all(folder);
    return 0;
}
