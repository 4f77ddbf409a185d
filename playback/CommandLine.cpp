/*
 * Runs the jobs that need no window and turns their outcome into an exit code. RunOption matches
 * the first argument exactly, checks the operand count and hands over to one job; an empty result
 * lets the caller go on. Each job first fills the shared song data through LoadSong, then exports,
 * renders or plays what GetMelody returns. Failures a job expects become one line on standard
 * error on the spot, and other standard exceptions are caught around the whole run.
 */
#include "playback/CommandLine.h"

#include "platform/io/Archive.h"
#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/MidiSettings.h"
#include "platform/thread/InterruptWatcher.h"
#include "platform/thread/TimerSlack.h"
#include "playback/MidiFile.h"
#include "playback/MidiPlayer.h"
#include "playback/SongPlayback.h"
#include "playback/SongRender.h"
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
// 128 plus 2, the number of SIGINT: what shells report for a program ended by Ctrl+C.
constexpr int kExitInterrupted = 130;

constexpr std::string_view kUsage = "Usage: vorrel [SONG.vrl]\n"
                                    "       vorrel --export-midi SONG.vrl OUT.mid\n"
                                    "       vorrel --render SONG.vrl OUT.wav|OUT.flac|OUT.ogg\n"
                                    "       vorrel --play SONG.vrl\n"
                                    "       vorrel --help\n"
                                    "\n"
                                    "  SONG.vrl       open the song in the window\n"
                                    "  --export-midi  write the song as a Standard MIDI File\n"
                                    "  --render       render the song through the built-in synth "
                                    "to a 16-bit WAV, FLAC or\n"
                                    "                 Ogg Vorbis file, by the extension "
                                    "(also --render-wav)\n"
                                    "  --play         play the song on the configured MIDI "
                                    "output (Ctrl+C stops)\n"
                                    "  --help         show this list\n";

int Fail(const std::string& message) {
    std::cerr << "vorrel: " << message << '\n';
    return kExitFailure;
}

// Reads a song document into the shared song data, as opening it in the window would.
bool LoadSong(const fs::path& path, std::string& error) {
    // Held while the song data is emptied and refilled, and released on return: PlayMeasure later
    // takes the same mutex for each step.
    std::lock_guard lock(SongDataMutex());
    // Emptied before the file is looked at, so after a failure the former song is gone and the
    // data may be partly filled; callers give up on false.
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

// "rendering 42%" on standard error while it is a terminal.
class RenderProgress {
public:
    RenderProgress() : shown_(platform::StandardErrorIsTerminal()) {}

    void Update(double share) {
        if (shown_) {
            // The carriage return goes back to the start of the line, so each update overwrites
            // the last. The cast drops the fraction: a share of 0.427 shows as 42%.
            std::cerr << "\rrendering " << static_cast<int>(share * 100) << "%" << std::flush;
        }
    }
    void Finish() {
        if (shown_) {
            std::cerr << "\n";
        }
    }

private:
    bool shown_;
};

int Render(const fs::path& songPath, const fs::path& outPath) {
    std::string error;
    if (!LoadSong(songPath, error)) {
        return Fail(error);
    }
    RenderProgress progress;
    try {
        // RenderSong takes a cancel flag; nothing here sets it, so the render runs until it is
        // done or throws.
        const std::atomic<int> neverCancel{0};
        RenderSong(GetMelody(), platform::ReadProgramMidiSettings().soundFont, outPath, neverCancel,
                   [&](double share) { progress.Update(share); });
    } catch (const platform::MidiOutputError& failure) {
        // Ends the progress line first, or the error would be appended to the percentage.
        progress.Finish();
        return Fail(OpenFailureMessage(failure) + " (" + failure.what() + ")");
    } catch (const platform::AudioFileError& failure) {
        progress.Finish();
        return Fail(failure.what());
    }
    progress.Finish();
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
    // A second flag beside the player's own: PlayMeasure clears stopFlag on entry and when it
    // obeys it, so that one cannot tell afterwards that Ctrl+C came.
    std::atomic<int> stopRequested{0};
    {
        // The callback refers to two locals; this block ends the watcher before Close and before
        // either of them goes away.
        const platform::InterruptWatcher watcher([&] {
            // Set before the player's flag, so that once PlayMeasure returns for the stop, the
            // request to end the whole song is already visible.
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
    // argc is at least 2 here, so the range is valid and merely empty when the option stands
    // alone.
    const std::vector<fs::path> operands(argv + 2, argv + argc);
    if (option == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (option == "--export-midi" || option == "--render" || option == "--render-wav") {
        if (operands.size() != 2) {
            return Usage(std::string(option) + " takes a song file and an output file");
        }
        return option == "--export-midi" ? ExportMidi(operands[0], operands[1])
                                         : Render(operands[0], operands[1]);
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
