// The built-in synth through a real PulseAudio server: a server of its own (a null sink at
// 44.1 kHz, recorded from its monitor). Skipped when pulseaudio is not installed.
//
// First note: a play given after the synth's stream has closed for silence, and one given right
// after it, while the stream is still open; three times each. For each, the time from the
// command (the player's Open) to the first onset that reaches the sink, and the spread (standard
// deviation) and the longest of the intervals of the two bars of straight sixteenths at 120 that
// follow (a stream that pauses as it starts shows in the longest).
// Idle: the process's processor time over 10 s once the stream has closed for silence.

#include "bench/ChildProcess.h"
#include "bench/LoadAverage.h"
#include "bench/Onsets.h"
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/Clock.h"
#include "platform/sound/MidiSettings.h"
#include "platform/thread/TimingPriority.h"
#include "playback/MidiPlayer.h"
#include "songdata/Pattern.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <mutex>
#include <pulse/simple.h>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kChunkFrames = 128;
constexpr int kRounds = 3;
// Long enough for the synth's stream to close for silence.
constexpr auto kUntilClosed = 5s;

// The streams playing into the server, as pactl lists them; -1 when it does not answer.
int ListedSinkInputs() {
    std::FILE* list = popen("pactl list short sink-inputs 2>/dev/null", "r");
    if (list == nullptr) {
        return -1;
    }
    int lines = 0;
    for (int c = std::fgetc(list); c != EOF; c = std::fgetc(list)) {
        lines += c == '\n' ? 1 : 0;
    }
    return pclose(list) == 0 ? lines : -1;
}

std::int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The streams playing into the server, as pactl lists them; -1 when the server does not answer
// within 10 s.
int SinkInputCount() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (const int count = ListedSinkInputs(); count >= 0) {
            return count;
        }
        std::this_thread::sleep_for(100ms);
    }
    return -1;
}

// The process's processor time over 10 s, with the streams open meanwhile.
void PrintIdle() {
    const int streams = SinkInputCount();
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(10s);
    const double used = ProcessCpuSeconds() - before;
    std::printf("idle through PulseAudio: %.4f s of processor time in 10 s (%.3f %% of one core), "
                "%d streams open; load average %.1f\n",
                used, used * 10.0, streams, bench::LoadAverage());
}

// Records the null sink's monitor on a thread of its own and places the frames on the steady
// clock. The sink's frames run a little faster or slower than the steady clock (by about 0.2 %
// here), so a frame is placed by the chunks that arrived in the second before: the earliest a
// chunk arrived, less the time of the frames before it, is when frame 0 reached the sink.
class MonitorRecorder {
public:
    MonitorRecorder() {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, kRate, 1};
        pa_buffer_attr buffer{};
        buffer.maxlength = std::numeric_limits<std::uint32_t>::max();
        buffer.fragsize = kChunkFrames * sizeof(float);
        stream_ = pa_simple_new(nullptr, "vorrel-bench", PA_STREAM_RECORD, "rec.monitor", "monitor",
                                &sampleFormat, nullptr, &buffer, nullptr);
        if (stream_ != nullptr) {
            thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
        }
    }
    ~MonitorRecorder() {
        thread_ = {};
        if (stream_ != nullptr) {
            pa_simple_free(stream_);
        }
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    bool Ok() const { return stream_ != nullptr; }
    std::vector<float> Samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }
    // The frame that reached the sink at `micros` on the steady clock (at most a second after
    // the recording's start and before its end).
    long FrameAt(std::int64_t micros) {
        std::lock_guard lock(mutex_);
        std::int64_t start = std::numeric_limits<std::int64_t>::max();
        for (const Arrival& arrival : arrivals_) {
            if (arrival.micros > micros - 1000000 && arrival.micros <= micros) {
                start = std::min(start, arrival.micros - arrival.frames * 1000000 / kRate);
            }
        }
        return static_cast<long>((micros - start) * kRate / 1000000);
    }

private:
    // A chunk that arrived: when, and the frames recorded with it.
    struct Arrival {
        std::int64_t micros;
        std::int64_t frames;
    };

    void Run(const std::stop_token& stop) {
        std::vector<float> chunk(kChunkFrames);
        while (!stop.stop_requested()) {
            if (pa_simple_read(stream_, chunk.data(), chunk.size() * sizeof(float), nullptr) < 0) {
                return;
            }
            const std::int64_t now = SteadyMicros();
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), chunk.begin(), chunk.end());
            arrivals_.push_back({now, static_cast<std::int64_t>(samples_.size())});
        }
    }

    pa_simple* stream_ = nullptr;
    std::mutex mutex_;
    std::vector<float> samples_;
    std::vector<Arrival> arrivals_;
    std::jthread thread_; // last: it uses the members above
};

// Two bars of straight sixteenths at 120, a side stick on every step, as the play thread plays
// them; returns when the play was commanded, on the steady clock in microseconds.
std::int64_t PlayTwoBars(platform::BuiltInSynth& synth, const platform::MidiSettings& settings,
                         const Pattern& pattern) {
    std::int64_t commanded = 0;
    std::thread([&] {
        platform::RaiseTimingPriority();
        MidiPlayer player([&] { return synth.Open(settings); }, platform::SystemClock());
        player.tempo = 120;
        commanded = SteadyMicros();
        player.Open();
        player.PlayPattern(pattern);
        player.PlayPattern(pattern);
        player.Close();
    }).join();
    return commanded;
}

struct Play {
    const char* what;
    std::int64_t commanded;
};

// Prints, for each play, the first onset's delay after its command and its intervals.
void PrintPlays(const std::vector<Play>& plays, MonitorRecorder& recorder) {
    const std::vector<long> onsets = bench::Onsets(recorder.Samples(), kRate);
    for (std::size_t k = 0; k < plays.size(); ++k) {
        const long from = recorder.FrameAt(plays[k].commanded);
        const long to = k + 1 < plays.size() ? recorder.FrameAt(plays[k + 1].commanded)
                                             : std::numeric_limits<long>::max();
        std::vector<long> heard;
        std::copy_if(onsets.begin(), onsets.end(), std::back_inserter(heard),
                     [&](long onset) { return onset >= from && onset < to; });
        if (heard.empty()) {
            std::printf("first note through PulseAudio, %s: nothing heard\n", plays[k].what);
            continue;
        }
        const std::vector<double> intervals = bench::IntervalsMs(heard, kRate);
        const double delayMs = static_cast<double>(heard.front() - from) * 1000.0 / kRate;
        const auto [shortest, longest] = std::minmax_element(intervals.begin(), intervals.end());
        std::printf("first note through PulseAudio, %-24s %6.1f ms after the command; %2zu onsets, "
                    "intervals %.1f to %.1f ms, spread %.3f ms\n",
                    (std::string(plays[k].what) + ":").c_str(), delayMs, heard.size(),
                    intervals.empty() ? 0.0 : *shortest, intervals.empty() ? 0.0 : *longest,
                    bench::StandardDeviation(intervals));
    }
}

// Everything above, once the server answers; false when something does not start.
bool Measure(const platform::MidiSettings& settings) {
    if (SinkInputCount() < 0) {
        std::printf("through PulseAudio: the server did not start\n");
        return false;
    }
    Pattern pattern;
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        pattern.SetAccent(slot, 37, ACCENT_STRONG);
    }
    platform::BuiltInSynth synth(platform::AudioStreamOpener{});
    synth.Open(settings).reset(); // loads the font and opens the stream, as start-up does
    std::this_thread::sleep_for(kUntilClosed);
    PrintIdle();
    MonitorRecorder recorder; // after the idle figure: it takes processor time itself
    if (!recorder.Ok()) {
        std::printf("through PulseAudio: cannot record the sink\n");
        return false;
    }
    std::this_thread::sleep_for(1s); // the second before the first command
    std::vector<Play> plays;
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0) {
            std::this_thread::sleep_for(kUntilClosed);
        }
        plays.push_back({"after the idle close", PlayTwoBars(synth, settings, pattern)});
        plays.push_back({"stream open", PlayTwoBars(synth, settings, pattern)});
    }
    std::this_thread::sleep_for(300ms);
    PrintPlays(plays, recorder);
    std::printf("(load average %.1f)\n", bench::LoadAverage());
    return true;
}

} // namespace

int main() {
    if (!bench::Installed("pulseaudio")) {
        std::printf("through PulseAudio: skipped (pulseaudio is not installed)\n");
        return 0;
    }
    std::string runtime = (std::filesystem::temp_directory_path() / "vorrel-pulse-XXXXXX").string();
    if (mkdtemp(runtime.data()) == nullptr) {
        std::printf("through PulseAudio: no folder for the server\n");
        return 1;
    }
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("PULSE_SERVER");
    const pid_t server =
        bench::Spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
                      "--load=module-null-sink sink_name=rec rate=" + std::to_string(kRate),
                      "--load=module-native-protocol-unix"});
    platform::MidiSettings settings;
    settings.audio = platform::MidiSettings::Audio::PulseAudio;
    if (!std::filesystem::exists(settings.soundFont)) {
        settings.soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    }
    const bool measured = Measure(settings);
    bench::End(server);
    std::filesystem::remove_all(runtime);
    return measured ? 0 : 1;
}
