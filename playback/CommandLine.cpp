#include "playback/CommandLine.h"

#include "platform/io/Archive.h"
#include "platform/sound/MidiSettings.h"
#include "platform/sound/OfflineSynth.h"
#include "platform/thread/InterruptWatcher.h"
#include "platform/thread/TimerSlack.h"
#include "playback/MidiFile.h"
#include "playback/MidiPlayer.h"
#include "playback/SongPlayback.h"
#include "songdata/Melody.h"
#include "songdata/SongData.h"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Longest render after the song's last step: the close, then the sound dying away.
constexpr std::chrono::milliseconds kRenderCloseDelay{500};
constexpr std::chrono::milliseconds kRenderTailLimit{10000};
// A WAV file's sizes are 32-bit.
constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

constexpr std::string_view kUsage = "Usage: vorrel [SONG.vrl]\n"
                                    "       vorrel --export-midi SONG.vrl OUT.mid\n"
                                    "       vorrel --render-wav SONG.vrl OUT.wav\n"
                                    "       vorrel --play SONG.vrl\n"
                                    "       vorrel --help\n"
                                    "\n"
                                    "  SONG.vrl       open the song in the window\n"
                                    "  --export-midi  write the song as a Standard MIDI File\n"
                                    "  --render-wav   render the song through the built-in synth "
                                    "to a 16-bit stereo WAV file\n"
                                    "  --play         play the song on the configured MIDI "
                                    "output (Ctrl+C stops)\n"
                                    "  --help         show this list\n";

int Fail(const std::string& message) {
    std::cerr << "vorrel: " << message << '\n';
    return kExitFailure;
}

// Reads a song document into the shared song data, as opening it in the window would.
bool LoadSong(const fs::path& path, std::string& error) {
    std::lock_guard lock(SongDataMutex());
    ResetSongData();
    std::error_code code;
    const auto size = fs::file_size(path, code);
    if (code) {
        error = "cannot open " + path.string() + ": " + code.message();
        return false;
    }
    if (size == 0) {
        return true; // an empty document is an empty song
    }
    try {
        platform::Archive archive = platform::Archive::LoadFromFile(path);
        SerializeAll(archive);
    } catch (const platform::ArchiveError& failure) {
        error = "cannot read " + path.string() + ": " + failure.what();
        return false;
    }
    return true;
}

int ExportMidi(const fs::path& songPath, const fs::path& outPath) {
    std::string error;
    if (!LoadSong(songPath, error)) {
        return Fail(error);
    }
    if (!WriteMidiFile(GetMelody(), outPath)) {
        return Fail("cannot write " + outPath.string());
    }
    return 0;
}

class RenderProgress {
public:
    RenderProgress(platform::Clock& clock, std::chrono::milliseconds total)
        : clock_(clock), total_(std::max<std::int64_t>(total.count(), 1)),
          shown_(platform::StandardErrorIsTerminal()) {}

    void Update() {
        if (shown_) {
            const std::int64_t percent = std::int64_t{clock_.Now().ms} * 100 / total_;
            std::cerr << "\rrendering " << std::min<std::int64_t>(percent, 100) << "%"
                      << std::flush;
        }
    }
    void Finish() {
        if (shown_) {
            std::cerr << "\rrendering 100%\n";
        }
    }

private:
    platform::Clock& clock_;
    std::int64_t total_;
    bool shown_;
};

int RenderWav(const fs::path& songPath, const fs::path& outPath) {
    std::string error;
    if (!LoadSong(songPath, error)) {
        return Fail(error);
    }
    try {
        platform::OfflineSynth synth(platform::ReadProgramMidiSettings().soundFont);
        MidiPlayer player([&synth] { return synth.OpenOutput(); }, synth);
        const Melody& song = GetMelody();
        TakeSongSettings(player, song);

        const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(
            SongLength(player, song) + kRenderCloseDelay + kRenderTailLimit);
        const std::uint64_t bytesPerMs = platform::OfflineSynth::kSampleRate * 4 / 1000 + 1;
        if (static_cast<std::uint64_t>(length.count()) * bytesPerMs > kMaxWavDataBytes) {
            return Fail("the song is too long for a WAV file");
        }

        RenderProgress progress(synth, length - kRenderTailLimit);
        const std::atomic<int> neverStop{0};
        player.Open();
        PlaySongRows(player, song, 0, neverStop, [&](int) { progress.Update(); });
        player.Close();
        synth.RenderUntilSilent(kRenderTailLimit);
        progress.Finish();
        if (!synth.WriteWav(outPath)) {
            return Fail("cannot write " + outPath.string());
        }
    } catch (const platform::MidiOutputError& failure) {
        return Fail(std::string(failure.kind() == platform::MidiOutputError::Kind::NoDevice
                                    ? kNoMidiDeviceMessage
                                    : kMidiOpenFailedMessage) +
                    " (" + failure.what() + ")");
    } catch (const Exception& failure) {
        return Fail(failure.message);
    }
    return 0;
}

int Play(const fs::path& songPath) {
    std::string error;
    if (!LoadSong(songPath, error)) {
        return Fail(error);
    }
    platform::UseMinimalTimerSlack();
    MidiPlayer player;
    const Melody& song = GetMelody();
    TakeSongSettings(player, song);
    try {
        player.Open();
    } catch (const Exception& failure) {
        return Fail(failure.message);
    }
    std::atomic<int> stopRequested{0};
    {
        const platform::InterruptWatcher watcher([&] {
            stopRequested = 1;
            player.stopFlag = 1;
        });
        PlaySongRows(player, song, 0, stopRequested, nullptr);
    }
    player.Close();
    return stopRequested != 0 ? kExitInterrupted : 0;
}

int Usage(std::string_view problem) {
    std::cerr << "vorrel: " << problem << "\n" << kUsage;
    return kExitUsage;
}

std::optional<int> RunOption(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    const std::string_view option = argv[1];
    const std::vector<fs::path> operands(argv + 2, argv + argc);
    if (option == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (option == "--export-midi" || option == "--render-wav") {
        if (operands.size() != 2) {
            return Usage(std::string(option) + " takes a song file and an output file");
        }
        return option == "--export-midi" ? ExportMidi(operands[0], operands[1])
                                         : RenderWav(operands[0], operands[1]);
    }
    if (option == "--play") {
        if (operands.size() != 1) {
            return Usage("--play takes one song file");
        }
        return Play(operands[0]);
    }
    return std::nullopt;
}

} // namespace

// A failure nothing above foresaw (out of memory, say) still ends in one clear line.
std::optional<int> RunCommandLine(int argc, char** argv) {
    try {
        return RunOption(argc, argv);
    } catch (const std::exception& failure) {
        return Fail(failure.what());
    }
}
