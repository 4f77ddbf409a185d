// As heard through a real JACK server: a server of its own with the dummy driver at 48 kHz and
// 256 or 1024-frame periods; a capture client takes what reaches it. Two bars of straight
// sixteenths at 120 (a side stick on every step) are played by the built-in synth, then the MIDI
// export of the same song (four bars) by FluidSynth's own player, the fluidsynth program; the
// spread (standard deviation) of the onsets' intervals of each is printed, and our spread
// against FluidSynth's. Skipped when jackd or fluidsynth is not installed.

#include "bench/ChildProcess.h"
#include "bench/LoadAverage.h"
#include "bench/Onsets.h"
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/Clock.h"
#include "platform/sound/MidiSettings.h"
#include "platform/thread/TimingPriority.h"
#include "playback/MidiFile.h"
#include "playback/MidiPlayer.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jack/jack.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;

// A JACK client with one input port that keeps what reaches it while armed.
class Capture {
public:
    Capture() : samples_(static_cast<std::size_t>(kRate) * 30) {
        for (int attempt = 0; attempt < 100 && client_ == nullptr; ++attempt) {
            client_ = jack_client_open("capture", JackNoStartServer, nullptr);
            if (client_ == nullptr) {
                std::this_thread::sleep_for(100ms);
            }
        }
        if (client_ == nullptr) {
            return;
        }
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &Capture::Process, this);
        jack_activate(client_);
    }
    ~Capture() {
        if (client_ != nullptr) {
            jack_client_close(client_);
        }
    }
    bool Ok() const { return client_ != nullptr; }
    // Connects the first port whose name starts with `prefix`; waits for it up to 10 s.
    bool ConnectFrom(const std::string& prefix) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (const char** ports =
                    jack_get_ports(client_, (prefix + ".*").c_str(), nullptr, JackPortIsOutput)) {
                const std::string source = ports[0];
                jack_free(ports);
                return jack_connect(client_, source.c_str(), jack_port_name(port_)) == 0;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void Arm() {
        taken_ = 0;
        armed_ = true;
    }
    std::vector<float> Disarm() {
        armed_ = false;
        return {samples_.begin(), samples_.begin() + static_cast<long>(taken_.load())};
    }

private:
    static int Process(jack_nframes_t frames, void* data) {
        auto* self = static_cast<Capture*>(data);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->port_, frames));
        if (self->armed_) {
            const std::size_t at = self->taken_;
            const std::size_t count = std::min<std::size_t>(frames, self->samples_.size() - at);
            std::copy(in, in + count, self->samples_.begin() + static_cast<long>(at));
            self->taken_ = at + count;
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::vector<float> samples_;
    std::atomic<std::size_t> taken_{0};
    std::atomic<bool> armed_{false};
};

// The spread (standard deviation) of the intervals between the onsets in `samples`, in ms; -1
// without two intervals. VORREL_BENCH_ONSETS in the environment prints the intervals in frames.
double Spread(const std::vector<float>& samples, std::size_t& onsetCount) {
    const std::vector<long> onsets = bench::Onsets(samples, kRate);
    onsetCount = onsets.size();
    if (std::getenv("VORREL_BENCH_ONSETS") != nullptr) {
        for (std::size_t k = 1; k < onsets.size(); ++k) {
            std::fprintf(stderr, "%ld ", onsets[k] - onsets[k - 1]);
        }
        std::fprintf(stderr, "\n");
    }
    return onsets.size() < 3 ? -1 : bench::StandardDeviation(bench::IntervalsMs(onsets, kRate));
}

PatternPtr BuildSong(int bars) {
    std::lock_guard lock(SongDataMutex());
    ResetSongData();
    PatternPtr pattern = GetPatternRegistry().CreatePattern();
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        pattern->SetAccent(slot, 37, ACCENT_STRONG);
    }
    for (int bar = 0; bar < bars; ++bar) {
        GetSong().SetEntry(static_cast<std::size_t>(bar), {pattern->id, ""});
    }
    return pattern;
}

double OursThroughJack(const platform::MidiSettings& settings, std::size_t& onsets) {
    const PatternPtr pattern = BuildSong(2);
    Capture capture;
    platform::BuiltInSynth synth(platform::AudioStreamOpener{});
    const std::unique_ptr<platform::MidiOutput> held = synth.Open(settings);
    if (!capture.Ok() || !capture.ConnectFrom("Vorrel:left")) {
        return -1;
    }
    capture.Arm();
    std::thread([&] {
        platform::RaiseTimingPriority(); // as the play thread does
        MidiPlayer player([&] { return synth.Open(settings); }, platform::SystemClock());
        player.tempo = 120;
        player.Open();
        player.PlayPattern(*pattern);
        player.PlayPattern(*pattern);
        player.Close();
    }).join();
    return Spread(capture.Disarm(), onsets);
}

double FluidSynthsPlayer(const platform::MidiSettings& settings,
                         const std::filesystem::path& midiFile, std::size_t& onsets) {
    BuildSong(4);
    if (!WriteMidiFile(GetSong(), midiFile)) {
        return -1;
    }
    Capture capture;
    if (!capture.Ok()) {
        return -1;
    }
    capture.Arm();
    const pid_t player = bench::Spawn(
        {"fluidsynth", "-a", "jack", "-i", "-q", "-o", "audio.jack.id=FluidPlayer", "-o",
         "audio.jack.autoconnect=0", settings.soundFont.string(), midiFile.string()});
    if (player < 0 || !capture.ConnectFrom("FluidPlayer:l")) {
        return -1;
    }
    waitpid(player, nullptr, 0);
    return Spread(capture.Disarm(), onsets);
}

} // namespace

int main() {
    if (!bench::Installed("jackd") || !bench::Installed("fluidsynth")) {
        std::printf("as heard through JACK: skipped (jackd or fluidsynth is not installed)\n");
        return 0;
    }
    platform::MidiSettings settings;
    settings.audio = platform::MidiSettings::Audio::Jack;
    const std::filesystem::path midiFile =
        std::filesystem::temp_directory_path() /
        ("vorrel-jack-bench-" + std::to_string(getpid()) + ".mid");
    for (const int period : {256, 1024}) {
        const std::string server = "vorrel-bench-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        const pid_t jackd = bench::Spawn({"jackd", "-n", server, "-d", "dummy", "-r",
                                          std::to_string(kRate), "-p", std::to_string(period)});
        std::size_t ourOnsets = 0;
        std::size_t theirOnsets = 0;
        const double ours = OursThroughJack(settings, ourOnsets);
        const double theirs = FluidSynthsPlayer(settings, midiFile, theirOnsets);
        std::printf("as heard through JACK (dummy, %d Hz, %4d-frame periods): built-in synth "
                    "spread %.3f ms (%zu onsets), FluidSynth's player %.3f ms (%zu onsets): "
                    "%.2f x; load average %.1f\n",
                    kRate, period, ours, ourOnsets, theirs, theirOnsets,
                    theirs > 0 ? ours / theirs : 0.0, bench::LoadAverage());
        std::fflush(stdout);
        bench::End(jackd);
    }
    std::filesystem::remove(midiFile);
    DestroySongData();
    return 0;
}
