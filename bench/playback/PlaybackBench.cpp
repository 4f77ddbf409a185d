// Step timing: a 64-bar song played on a thread of its own on the real clock into a recording
// output, on an otherwise idle machine and with every other core kept busy, each once with the
// play thread's timing priority (RaiseTimingPriority) and once without; through an immediate
// output (the thread waits for each step's moment, reading the clock for the last 1.5 ms) and a
// scheduled one (it sleeps until each hand-over, 25 ms ahead). Prints how late every step is
// handed over against the player's timeline (its exact place counted from the first step, less
// the lookahead), the CPU time the thread used per minute of playback, and the share of
// processor time a virtual machine's host took meanwhile. Once more idle with the play thread's
// priority and the song swung (66 % on sixteenths), against the swung timeline.
//
// As heard: straight sixteenths at 120 played by the built-in synth into a simulated audio
// device that takes a period of 64, 256 or 1024 frames on the real clock, as a sound card does;
// the onsets are found in the samples the device took, and the spread of their intervals (their
// standard deviation; one 64-frame block's uniform error is 0.42 ms) printed: what the listener
// hears, whatever the period.
//
// Export: writing the large document (65,536 patterns of 40 hits, 100,000 rows) as a MIDI
// file, beside writing the same number of bytes raw; and, for a song of 20,000 rows, the
// longest a play would wait for the song-data lock while the song is exported.

#include "bench/LoadAverage.h"
#include "bench/Onsets.h"
#include "bench/Percentile.h"
#include "bench/RawFileWrite.h"
#include "platform/io/Archive.h"
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/MidiSettings.h"
#include "platform/sound/RecordingMidiOutput.h"
#include "platform/thread/TimerSlack.h"
#include "platform/thread/TimingPriority.h"
#include "playback/MidiFile.h"
#include "playback/MidiPlayer.h"
#include "playback/SongFeel.h"
#include "playback/SongPlayback.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBars = 64;
constexpr int kTempo = 180;
constexpr std::int32_t kDivisions[] = {16, 24, 48};
constexpr Swing kSwung{66, 16};

std::filesystem::path folder;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 64 bars cycling through the three divisions, a hit on every step so that every step start is
// recorded, played with `swing`. Returns each step's place on the timeline in playing order, in
// microseconds.
std::vector<std::int64_t> BuildTimingSong(const Swing& swing) {
    std::lock_guard lock(SongDataMutex());
    ResetSongData();
    Song& song = GetSong();
    song.tempo.Set(SongDataLock(), kTempo);
    song.swing.Set(SongDataLock(), swing);
    std::vector<PatternPtr> patterns;
    for (std::int32_t division : kDivisions) {
        const PatternPtr pattern = GetPatternRegistry().CreatePattern();
        pattern->division.Set(SongDataLock(), division);
        for (int slot = 0; slot < kSlotCount; slot += SlotStep(division)) {
            pattern->SetAccent(slot, slot == 0 ? 36 : 42, slot == 0 ? ACCENT_STRONG : ACCENT_WEAK);
        }
        patterns.push_back(pattern);
    }
    std::vector<std::int64_t> stepTimes;
    for (int bar = 0; bar < kBars; ++bar) {
        const Pattern& pattern = *patterns[bar % patterns.size()];
        song.SetEntry(static_cast<std::size_t>(bar), {pattern.id, ""});
        for (int slot = 0; slot < kSlotCount; slot += SlotStep(pattern.division)) {
            stepTimes.push_back(SwungTimelineMicros(kTempo, bar, slot, swing));
        }
    }
    return stepTimes;
}

// Measures the playing thread's CPU time from the first row to the last row it announces.
class CpuListener {
public:
    explicit CpuListener(int lastRow) : lastRow_(lastRow) {}

    void OnRow(int row) {
        if (row == 0) {
            cpuStart_ = ThreadCpuSeconds();
            wallStart_ = WallSeconds();
        } else if (row == lastRow_) {
            cpuSeconds = ThreadCpuSeconds() - cpuStart_;
            wallSeconds = WallSeconds() - wallStart_;
        }
    }

    double cpuSeconds = 0;
    double wallSeconds = 0;

private:
    int lastRow_;
    double cpuStart_ = 0;
    double wallStart_ = 0;
};

// Keeps every core but one busy while it lives.
class CoreLoad {
public:
    CoreLoad() {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i + 1 < cores; ++i) {
            threads_.emplace_back([this] {
                volatile std::uint64_t spin = 0;
                while (!stop_) {
                    spin = spin + 1;
                }
            });
        }
    }
    ~CoreLoad() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    std::size_t Threads() const { return threads_.size(); }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The machine's processor time so far, in clock ticks: all of it, and what the host of a
// virtual machine took for others ("steal"). Its share during a run tells the host's
// interruptions, which no priority inside the machine avoids, from the program's own delays.
struct ProcessorTicks {
    unsigned long long total = 0;
    unsigned long long steal = 0;
};

ProcessorTicks ReadProcessorTicks() {
    ProcessorTicks ticks;
    if (std::FILE* file = std::fopen("/proc/stat", "r")) {
        unsigned long long field[8] = {};
        if (std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &field[0], &field[1],
                        &field[2], &field[3], &field[4], &field[5], &field[6], &field[7]) == 8) {
            for (const unsigned long long value : field) {
                ticks.total += value;
            }
            ticks.steal = field[7];
        }
        std::fclose(file);
    }
    return ticks;
}

double StealPercent(const ProcessorTicks& before, const ProcessorTicks& after) {
    const unsigned long long total = after.total - before.total;
    return total == 0 ? 0.0
                      : 100.0 * static_cast<double>(after.steal - before.steal) /
                            static_cast<double>(total);
}

// Plays the song from the start as the play thread does, on a new thread, with the play
// thread's timing priority or without it, into an output with `lookahead` (0: immediate),
// straight or with `swing`.
void MeasureStepTiming(const char* load, bool raisePriority, std::chrono::microseconds lookahead,
                       const Swing& swing = {}) {
    const std::vector<std::int64_t> stepTimes = BuildTimingSong(swing);
    platform::MidiRecording recording;
    recording.Reserve(stepTimes.size() * 2);
    CpuListener listener(kBars - 1);
    platform::TimingPriority priority;
    const ProcessorTicks ticksBefore = ReadProcessorTicks();
    std::thread([&] {
        if (raisePriority) {
            priority = platform::RaiseTimingPriority();
        }
        platform::UseMinimalTimerSlack();
        MidiPlayer player(recording.Opener(platform::SystemClock(), lookahead),
                          platform::SystemClock());
        TakeSongSettings(player, GetSong());
        player.Open();
        const std::atomic<int> neverStop{0};
        PlaySongRows(player, GetSong(), 0, neverStop, [&](int row) { listener.OnRow(row); });
        player.Close();
    }).join();
    const double stealPercent = StealPercent(ticksBefore, ReadProcessorTicks());

    // Each step sends one message; its clock time is the step's hand-over, the first at once.
    // Every step, the first too, is handed over the lookahead before its place, so step k is due
    // its place after the first.
    const auto events = recording.Events();
    std::vector<double> errorsMs;
    for (std::size_t k = 1; k < events.size() && k < stepTimes.size(); ++k) {
        const std::int64_t actual = platform::MicrosecondsBetween(events[0].time, events[k].time);
        errorsMs.push_back(static_cast<double>(actual - stepTimes[k]) / 1000.0);
    }
    const double cpuPerMinute = listener.cpuSeconds / listener.wallSeconds * 60.0;
    const std::string feel = swing.IsStraight() ? "straight"
                                                : "swing " + std::to_string(swing.percent) + "/" +
                                                      std::to_string(swing.unit);
    std::printf("%-6s %-8s %-9s %-11s %6zu steps  p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms  "
                "CPU %6.3f s per minute (%.3f %% of one core)  load average %.1f  "
                "steal %.1f %%  [%s]\n",
                load, raisePriority ? "priority" : "plain",
                lookahead.count() > 0 ? "scheduled" : "immediate", feel.c_str(),
                errorsMs.size() + 1, bench::Percentile(errorsMs, 0.5),
                bench::Percentile(errorsMs, 0.99),
                *std::max_element(errorsMs.begin(), errorsMs.end()), cpuPerMinute,
                cpuPerMinute / 60.0 * 100.0, bench::LoadAverage(), stealPercent,
                raisePriority ? platform::DescribeTimingPriority(priority).c_str() : "-");
    std::fflush(stdout);
}

// A sound card on the real clock: takes a period of `frames` frames every frames / rate s at the
// rate the stream is opened with, counted from its start so that it keeps the pace of a crystal,
// and keeps the left channel.
class SimulatedAudioDevice {
public:
    explicit SimulatedAudioDevice(int frames) : frames_(frames) {}

    platform::AudioStreamOpener Opener() {
        return [this](const std::string&, int sampleRate, platform::AudioProcess process,
                      void* data) -> std::unique_ptr<platform::AudioStream> {
            rate_ = sampleRate;
            return std::make_unique<Stream>(*this, process, data);
        };
    }
    int Rate() const { return rate_; }
    std::vector<float> Samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    class Stream final : public platform::AudioStream {
    public:
        Stream(SimulatedAudioDevice& device, platform::AudioProcess process, void* data)
            : thread_([&device, process, data](const std::stop_token& stop) {
                  device.Run(stop, process, data);
              }) {}

    private:
        std::jthread thread_;
    };

    void Run(const std::stop_token& stop, platform::AudioProcess process, void* data) {
        platform::RaiseTimingPriority();
        std::vector<float> left(static_cast<std::size_t>(frames_));
        std::vector<float> right(static_cast<std::size_t>(frames_));
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t period = 0; !stop.stop_requested(); ++period) {
            std::this_thread::sleep_until(
                start + std::chrono::microseconds(period * frames_ * 1000000 / rate_));
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float* outputs[] = {left.data(), right.data()};
            process(data, frames_, 0, nullptr, 2, outputs);
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), left.begin(), left.end());
        }
    }

    const int frames_;
    std::atomic<int> rate_{48000};
    std::mutex mutex_;
    std::vector<float> samples_;
};

// Two bars of sixteenths at 120, a side stick on every step (short, so each onset stands alone),
// played by the built-in synth through a simulated device with `periodFrames`-frame periods.
void MeasureAsHeard(int periodFrames) {
    platform::MidiSettings settings;
    settings.audio = platform::MidiSettings::Audio::Jack;
    if (!std::filesystem::exists(settings.soundFont)) {
        settings.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    }
    SimulatedAudioDevice device(periodFrames);
    Pattern pattern;
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        pattern.SetAccent(slot, 37, ACCENT_STRONG);
    }
    {
        platform::BuiltInSynth synth(device.Opener());
        std::thread([&] {
            platform::RaiseTimingPriority();
            MidiPlayer player([&] { return synth.Open(settings); }, platform::SystemClock());
            player.tempo = 120;
            player.Open();
            for (int bar = 0; bar < 2; ++bar) {
                player.PlayPattern(pattern);
            }
            player.Close();
        }).join();
    }
    const std::vector<float> samples = device.Samples();
    const std::vector<long> onsets = bench::Onsets(samples, device.Rate());
    const std::vector<double> intervalsMs = bench::IntervalsMs(onsets, device.Rate());
    if (intervalsMs.empty()) {
        std::printf("as heard: %4d-frame periods: no onsets in %zu frames\n", periodFrames,
                    samples.size());
        std::fflush(stdout);
        return;
    }
    const auto [shortest, longest] = std::minmax_element(intervalsMs.begin(), intervalsMs.end());
    std::printf("as heard: %4d-frame periods at %d Hz: %zu onsets, intervals %.3f to %.3f ms, "
                "spread (standard deviation) %.3f ms; load average %.1f\n",
                periodFrames, device.Rate(), onsets.size(), *shortest, *longest,
                bench::StandardDeviation(intervalsMs), bench::LoadAverage());
    std::fflush(stdout);
}

// A document of `patternCount` patterns of 40 hits and `rowCount` rows cycling through them,
// read from its file layout.
void BuildDocument(int patternCount, int rowCount) {
    constexpr int kHitsPerPattern = 40;
    platform::Archive out = platform::Archive::StoreToBytes();
    out.WriteInt32(0); // no drum set instruments
    out.WriteInt32(patternCount);
    for (int id = 0; id < patternCount; ++id) {
        out.WriteInt32(id);
        out.WriteString("Pattern " + std::to_string(id));
        out.WriteInt32(kDivisions[id % 3]);
        // 40 hits, one note each, on the 16 slots that are multiples of 3.
        for (int slot = 0; slot < kSlotCount; ++slot) {
            std::vector<int> notes;
            for (int k = 0; k < kHitsPerPattern; ++k) {
                if ((k * 3) % kSlotCount == slot) {
                    notes.push_back(35 + k);
                }
            }
            out.WriteInt32(static_cast<std::int32_t>(notes.size()));
            for (int note : notes) {
                out.WriteUInt16(static_cast<std::uint16_t>(note));
                out.WriteInt32(note % 2 ? ACCENT_STRONG : ACCENT_WEAK);
            }
        }
    }
    for (std::int32_t value : {120, 127, 67, rowCount}) {
        out.WriteInt32(value);
    }
    for (int row = 0; row < rowCount; ++row) {
        out.WriteInt32(row % patternCount);
        out.WriteString("row " + std::to_string(row));
    }
    std::lock_guard lock(SongDataMutex());
    ResetSongData();
    platform::Archive in = platform::Archive::LoadFromBytes(out.Bytes());
    SerializeAll(in);
}

// A thread that takes the song-data lock every 100 microseconds, as a play at a fast step
// rate does, notes the longest it waited for it while the song is exported five times.
void MeasureExportLockWait() {
    constexpr int kRows = 20000;
    BuildDocument(kRows, kRows);
    std::atomic<bool> exporting{true};
    std::chrono::steady_clock::duration longest{};
    std::thread player([&] {
        while (exporting) {
            const auto before = std::chrono::steady_clock::now();
            { std::lock_guard lock(SongDataMutex()); }
            longest = std::max(longest, std::chrono::steady_clock::now() - before);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int i = 0; i < 5; ++i) {
        if (const platform::SaveResult saved = WriteMidiFile(GetSong(), folder / "lock.mid");
            !saved) {
            std::fprintf(stderr, "cannot write lock.mid: %s\n", saved.Reason().c_str());
        }
    }
    exporting = false;
    player.join();
    std::printf("export lock: %d rows, longest wait of a play for the song-data lock %.3f ms\n",
                kRows, std::chrono::duration<double, std::milli>(longest).count());
    std::fflush(stdout);
}

// Straight, or swung (argument 1).
void BM_ExportMidi(benchmark::State& state) {
    const auto target = folder / "large.mid";
    GetSong().swing.Set(SongDataLock(), state.range(0) != 0 ? kSwung : Swing{});
    for (auto _ : state) {
        if (!WriteMidiFile(GetSong(), target)) {
            state.SkipWithError("export failed");
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}

void BM_RawWrite(benchmark::State& state) {
    std::vector<char> bytes(std::filesystem::file_size(folder / "large.mid"), '\x42');
    const auto target = folder / "raw.mid";
    for (auto _ : state) {
        if (!bench::WriteFileRaw(target, bytes)) {
            state.SkipWithError("raw write failed");
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_ExportMidi)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    folder = std::filesystem::temp_directory_path() / ("vorrel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);

    for (const int period : {64, 256, 1024}) {
        MeasureAsHeard(period);
    }
    if (argc > 1 && std::string(argv[1]) == "--as-heard-only") {
        return 0;
    }

    std::printf("step timing: %d bars at tempo %d, divisions 16/24/48, real clock, recording "
                "output\n",
                kBars, kTempo);
    constexpr std::chrono::microseconds kImmediate{0};
    for (const bool raisePriority : {false, true}) {
        MeasureStepTiming("idle", raisePriority, kImmediate);
    }
    MeasureStepTiming("idle", true, platform::kScheduledLookahead);
    MeasureStepTiming("idle", true, kImmediate, kSwung);
    {
        const CoreLoad load;
        std::printf("(%zu busy threads)\n", load.Threads());
        for (const bool raisePriority : {false, true}) {
            MeasureStepTiming("loaded", raisePriority, kImmediate);
        }
        MeasureStepTiming("loaded", true, platform::kScheduledLookahead);
    }

    MeasureExportLockWait();
    BuildDocument(65536, 100000);
    // For the raw write's size.
    if (const platform::SaveResult saved = WriteMidiFile(GetSong(), folder / "large.mid"); !saved) {
        std::fprintf(stderr, "cannot write large.mid: %s\n", saved.Reason().c_str());
        std::filesystem::remove_all(folder);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();

    DestroySongData();
    std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
