#include "program/CommandLine.h"

#include "platform/io/Archive.h"
#include "platform/io/FileLocations.h"
#include "platform/io/IniFile.h"
#include "platform/io/Paths.h"
#include "platform/io/ReadFailure.h"
#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "platform/sound/MidiSettings.h"
#include "platform/thread/InterruptWatcher.h"
#include "platform/thread/TimerSlack.h"
#include "platform/thread/TimingPriority.h"
#include "playback/MidiFile.h"
#include "playback/MidiFileReader.h"
#include "playback/MidiImport.h"
#include "playback/MidiPlayer.h"
#include "playback/SongPlayback.h"
#include "playback/SongRender.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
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

constexpr std::string_view kUsage = "Usage: vorrel [--] [SONG.vrl]\n"
                                    "       vorrel --export-midi SONG.vrl OUT.mid\n"
                                    "       vorrel --import-midi IN.mid OUT.vrl\n"
                                    "       vorrel --render [--bits 16|24] SONG.vrl "
                                    "OUT.wav|OUT.flac|OUT.ogg\n"
                                    "       vorrel --play SONG.vrl\n"
                                    "       vorrel --help | --version\n"
                                    "\n"
                                    "  SONG.vrl       open the song in the window\n"
                                    "  --export-midi  write the song as a Standard MIDI File\n"
                                    "  --import-midi  make a song of a Standard MIDI File's drum "
                                    "part, with a report\n"
                                    "  --render       render the song through the built-in synth "
                                    "to a WAV, FLAC or Ogg\n"
                                    "                 Vorbis file, by the extension "
                                    "(also --render-wav)\n"
                                    "  --bits         the bits of a sample in a WAV or FLAC "
                                    "file: 16 (the default) or 24\n"
                                    "  --play         play the song on the configured MIDI "
                                    "output (Ctrl+C stops)\n"
                                    "  -h, --help     show this list\n"
                                    "  --version      show the version\n"
                                    "  --             end the options: a song file may start "
                                    "with \"-\"\n";

// The program's own options.
constexpr std::string_view kProgramOptions[] = {
    "--export-midi", "--import-midi", "--render", "--render-wav",
    "--play",        "--help",        "-h",       "--version"};

// The window system's own options (Qt's); one that takes a value is also taken as
// "-name=value".
constexpr struct {
    std::string_view name;
    bool takesValue;
} kWindowSystemOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-display", true},         {"-geometry", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-session", true},
    {"-style", true},           {"-stylesheet", true},
    {"-reverse", false},        {"-widgetcount", false},
};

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
        error =
            "cannot open " + path.string() + ": " + platform::ReadFailureReason(path, code.value());
        return false;
    }
    if (size == 0) {
        return true; // an empty document is an empty song
    }
    try {
        platform::Archive archive = platform::Archive::LoadFromFile(path);
        SerializeAll(archive);
    } catch (const platform::ArchiveError& failure) {
        error = "cannot read " + path.string() + ": " + platform::ReadFailureReason(path, failure);
        return false;
    }
    return true;
}

// The sound settings of the settings file the window uses too.
platform::MidiSettings ProgramMidiSettings() {
    return platform::ReadMidiSettings(
        platform::IniFile(platform::LocateProgramFiles().settingsFile));
}

int CannotWrite(const fs::path& outPath, const platform::SaveResult& failure) {
    return Fail("cannot write " + outPath.string() + ": " + failure.Reason());
}

int ExportMidi(const fs::path& songPath, const fs::path& outPath) {
    std::string error;
    if (!LoadSong(songPath, error)) {
        return Fail(error);
    }
    if (const platform::SaveResult saved = WriteMidiFile(GetSong(), outPath); !saved) {
        return CannotWrite(outPath, saved);
    }
    return 0;
}

// Makes a song of the drum part of `midiPath` (as the import command would with its first
// choices), saves it as `outPath` and reports on standard error.
int ImportMidi(const fs::path& midiPath, const fs::path& outPath) {
    std::lock_guard lock(SongDataMutex());
    ResetSongData();
    const Song& song = GetSong();
    std::vector<std::string> report;
    try {
        const MidiFileContent content = ReadMidiFile(midiPath);
        const ImportVelocities velocities{
            song.strongVelocity, song.weakVelocity,
            DefaultStrongSplit(song.strongVelocity, song.weakVelocity)};
        const MidiImport import =
            ImportDrumPart(content, FirstDrumPart(content), velocities, midiPath);
        ReplaceSongData(import);
        report = import.report.Lines();
    } catch (const MidiFileError& failure) {
        return Fail("cannot import " + midiPath.string() + ": " + failure.what());
    }
    if (const platform::SaveResult saved = platform::SaveFileAtomically(outPath, SerializeAll);
        !saved) {
        return CannotWrite(outPath, saved);
    }
    for (const std::string& line : report) {
        std::cerr << "vorrel: " << line << '\n';
    }
    return 0;
}

// "rendering 42%" on standard error while it is a terminal.
class RenderProgress {
public:
    RenderProgress() : shown_(platform::StandardErrorIsTerminal()) {}

    void Update(double share) {
        if (shown_) {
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

int Render(const fs::path& songPath, const fs::path& outPath, platform::BitDepth depth) {
    std::string error;
    if (!LoadSong(songPath, error)) {
        return Fail(error);
    }
    RenderProgress progress;
    try {
        const std::atomic<int> neverCancel{0};
        RenderSong(GetSong(), ProgramMidiSettings().soundFont, outPath, depth, neverCancel,
                   [&](double share) { progress.Update(share); });
    } catch (const platform::MidiOutputError& failure) {
        progress.Finish();
        return Fail(RenderFailureMessage(failure));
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
    const platform::TimingPriority priority = platform::RaiseTimingPriority();
    platform::SetDefaultMidiSettings(ProgramMidiSettings());
    MidiPlayer player;
    const Song& song = GetSong();
    TakeSongSettings(player, song);
    try {
        player.Open();
    } catch (const Exception& failure) {
        return Fail(failure.message);
    }
    std::cerr << "vorrel: 演奏スレッドの優先度: " << platform::DescribeTimingPriority(priority)
              << '\n';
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

bool IsProgramOption(std::string_view argument) {
    return std::ranges::find(kProgramOptions, argument) != std::end(kProgramOptions);
}

// The number of values that follow the window system's option `argument` (0 or 1), or
// nothing when `argument` is none of them.
std::optional<int> WindowSystemOptionValues(std::string_view argument) {
    for (const auto& option : kWindowSystemOptions) {
        if (argument == option.name) {
            return option.takesValue ? 1 : 0;
        }
        if (option.takesValue && argument.starts_with(option.name) &&
            argument.substr(option.name.size()).starts_with('=')) {
            return 0;
        }
    }
    return std::nullopt;
}

// The command line taken apart: at most one program option, the bits of a render's samples,
// the window system's options with their values, and the files.
struct Arguments {
    std::optional<std::string_view> option;
    std::optional<std::string_view> bits;
    WindowStart window;
    std::vector<fs::path> operands;
};

// The arguments of `argv`, or the exit code of a usage error.
std::variant<int, Arguments> ParseArguments(int argc, char** argv) {
    static char programName[] = "vorrel"; // for a program started without even its name
    Arguments parsed;
    parsed.window.windowSystemArguments.push_back(argc > 0 ? argv[0] : programName);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            parsed.operands.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (IsProgramOption(argument)) {
            if (parsed.option) {
                return Usage(std::string(*parsed.option) + " and " + std::string(argument) +
                             " cannot be used together");
            }
            parsed.option = argument;
        } else if (argument == "--bits") {
            if (parsed.bits) {
                return Usage("--bits is given twice");
            }
            if (i + 1 >= argc) {
                return Usage("--bits takes a value");
            }
            parsed.bits = argv[++i];
        } else if (const std::optional<int> values = WindowSystemOptionValues(argument)) {
            if (i + *values >= argc) {
                return Usage(std::string(argument) + " takes a value");
            }
            for (int taken = 0; taken <= *values; ++taken) {
                parsed.window.windowSystemArguments.push_back(argv[i + taken]);
            }
            i += *values;
        } else {
            return Usage("unknown option " + std::string(argument));
        }
    }
    return parsed;
}

// The depth `--bits` names: "16" or "24".
std::optional<platform::BitDepth> BitDepthOf(std::string_view bits) {
    if (bits == "16") {
        return platform::BitDepth::Pcm16;
    }
    if (bits == "24") {
        return platform::BitDepth::Pcm24;
    }
    return std::nullopt;
}

std::variant<int, WindowStart> RunOption(int argc, char** argv) {
    std::variant<int, Arguments> parsedOrExit = ParseArguments(argc, argv);
    if (const int* exitCode = std::get_if<int>(&parsedOrExit)) {
        return *exitCode;
    }
    Arguments& parsed = std::get<Arguments>(parsedOrExit);
    const std::vector<fs::path>& operands = parsed.operands;
    const bool render = parsed.option == "--render" || parsed.option == "--render-wav";
    if (parsed.bits && !render) {
        return Usage("--bits is for --render");
    }
    if (!parsed.option) {
        if (operands.size() > 1) {
            return Usage("the window opens one song file");
        }
        if (!operands.empty()) {
            parsed.window.song = operands.front().string();
        }
        return std::move(parsed.window);
    }
    const std::string_view option = *parsed.option;
    if (option == "--help" || option == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (option == "--version") {
        std::cout << "vorrel " << VORREL_VERSION << '\n';
        return 0;
    }
    if (option == "--export-midi" || render) {
        if (operands.size() != 2) {
            return Usage(std::string(option) + " takes a song file and an output file");
        }
        const std::optional<platform::BitDepth> depth = BitDepthOf(parsed.bits.value_or("16"));
        if (!depth) {
            return Usage("--bits takes 16 or 24, not " + std::string(*parsed.bits));
        }
        if (platform::IsSameFile(operands[0], operands[1])) {
            return CannotWrite(operands[1], platform::SaveResult::SourceFile());
        }
        return render ? Render(operands[0], operands[1], *depth)
                      : ExportMidi(operands[0], operands[1]);
    }
    if (option == "--import-midi") {
        if (operands.size() != 2) {
            return Usage("--import-midi takes a MIDI file and a song file");
        }
        if (platform::IsSameFile(operands[0], operands[1])) {
            return CannotWrite(operands[1], platform::SaveResult::SourceFile());
        }
        return ImportMidi(operands[0], operands[1]);
    }
    // --play, the one option left.
    if (operands.size() != 1) {
        return Usage("--play takes one song file");
    }
    return Play(operands[0]);
}

} // namespace

// A failure nothing above foresaw (out of memory, say) still ends in one clear line.
std::variant<int, WindowStart> RunCommandLine(int argc, char** argv) {
    try {
        return RunOption(argc, argv);
    } catch (const std::exception& failure) {
        return Fail(failure.what());
    }
}
