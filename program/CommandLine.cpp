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
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// A play stopped by a signal ends as the shell reports a process killed by it: 128 + signal.
constexpr int kExitSignalBase = 128;

constexpr std::string_view kUsageLine =
    "使い方: vorrel [オプション] [SONG.vrl]（詳しくは vorrel --help）\n";

constexpr std::string_view kHelp =
    "使い方: vorrel [--] [SONG.vrl]\n"
    "        vorrel --export-midi SONG.vrl [-o] OUT.mid\n"
    "        vorrel --import-midi IN.mid [-o] OUT.vrl\n"
    "        vorrel --render [--bits=16|24] [--rate=44100|48000|96000] SONG.vrl\n"
    "               [-o] OUT.wav|OUT.flac|OUT.ogg\n"
    "        vorrel --play SONG.vrl\n"
    "        vorrel --help | --version\n"
    "\n"
    "  SONG.vrl           曲をウィンドウで開きます\n"
    "  --export-midi      曲をスタンダードMIDIファイルに書き出します\n"
    "  --import-midi      スタンダードMIDIファイルのドラムパートから曲を作ります\n"
    "  --render           曲を内蔵シンセで WAV、FLAC、Ogg Vorbis のファイルに書き出します\n"
    "                     （拡張子で選びます。--render-wav も同じです）\n"
    "  --bits=BITS        WAV と FLAC の1サンプルのビット数: 16（既定）か 24\n"
    "  --rate=HZ          サンプリング周波数: 44100（既定）、48000、96000\n"
    "  -o, --output=FILE  書き出し先のファイル（2つ目のファイル名の代わりに）\n"
    "  --play             曲を設定されたMIDI出力で演奏して終わります（Ctrl+Cで止まります）\n"
    "  -h, --help         この一覧を表示します\n"
    "  -v, --version      バージョンを表示します\n"
    "  --                 オプションの終わり: 次のファイル名は「-」で始まってもかまいません\n"
    "\n"
    "値をとるオプションは --bits=24 とも --bits 24 とも書けます。\n"
    "終了コード: 0 成功、1 失敗、2 コマンドラインの誤り、130 Ctrl+C で停止、\n"
    "143 SIGTERM で停止、129 SIGHUP で終了（ウィンドウ）。\n";

// What the command line asks for; the window when it names none of the others.
enum class Command { Window, ExportMidi, ImportMidi, Render, Play, Help, Version };

// The options that name a command. At most one is given.
constexpr struct {
    std::string_view name;
    char shortName;
    Command command;
} kCommandOptions[] = {
    {"export-midi", 0, Command::ExportMidi},
    {"import-midi", 0, Command::ImportMidi},
    {"render", 0, Command::Render},
    {"render-wav", 0, Command::Render},
    {"play", 0, Command::Play},
    {"help", 'h', Command::Help},
    {"version", 'v', Command::Version},
};

// The values the options below set, as given.
struct OptionValues {
    std::optional<std::string_view> bits;
    std::optional<std::string_view> rate;
    std::optional<std::string_view> output;
};

// The options that take a value, "--name=VALUE" or "--name VALUE" ("-xVALUE" or "-x VALUE" for
// a short name), each given at most once, and the commands they are for.
constexpr struct {
    std::string_view name;
    char shortName;
    std::optional<std::string_view> OptionValues::*value;
    std::initializer_list<Command> commands;
    std::string_view commandNames;
} kValueOptions[] = {
    {"bits", 0, &OptionValues::bits, {Command::Render}, "--render"},
    {"rate", 0, &OptionValues::rate, {Command::Render}, "--render"},
    {"output",
     'o',
     &OptionValues::output,
     {Command::ExportMidi, Command::ImportMidi, Command::Render},
     "--export-midi、--import-midi と --render"},
};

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

constexpr int kSampleRates[] = {44100, 48000, 96000};

// Returns the exit code, so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::cerr << "vorrel: " << message << '\n';
    return kExitFailure;
}

// "PATH: REASON", the form of every failure that concerns a file.
std::string AboutFile(const fs::path& path, const std::string& reason) {
    return path.string() + ": " + reason;
}

// Reads a song document into the shared song data, as opening it in the window would.
bool LoadSong(const fs::path& path, std::string& error) {
    std::lock_guard lock(SongDataMutex());
    ResetSongData();
    std::error_code code;
    const fs::file_status status = fs::status(path, code);
    if (code) {
        error = AboutFile(path, platform::ReadFailureReason(path, code.value()));
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = AboutFile(path, platform::ReadFailureReason(path, 0));
        return false;
    }
    if (fs::file_size(path, code) == 0 && !code) {
        return true; // an empty document is an empty song
    }
    try {
        platform::Archive archive = platform::Archive::LoadFromFile(path);
        SerializeAll(archive);
    } catch (const platform::ArchiveError& failure) {
        error = AboutFile(path, platform::ReadFailureReason(path, failure));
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
    return Fail(AboutFile(outPath, failure.Reason()));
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
        return Fail(AboutFile(midiPath, failure.what()));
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

// "書き出し中 42%" on standard error while it is a terminal.
class RenderProgress {
public:
    RenderProgress() : shown_(platform::StandardErrorIsTerminal()) {}

    void Update(double share) {
        if (shown_) {
            std::cerr << "\r書き出し中 " << static_cast<int>(share * 100) << "%" << std::flush;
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

// How a render's samples are written.
struct RenderFormat {
    platform::BitDepth depth = platform::BitDepth::Pcm16;
    int sampleRate = platform::OfflineSynth::kSampleRate;
};

int Render(const fs::path& songPath, const fs::path& outPath, const RenderFormat& format) {
    std::string error;
    if (!LoadSong(songPath, error)) {
        return Fail(error);
    }
    RenderProgress progress;
    try {
        const std::atomic<int> neverCancel{0};
        RenderSong(
            GetSong(), ProgramMidiSettings().soundFont, outPath, format.depth, neverCancel,
            [&](double share) { progress.Update(share); }, format.sampleRate);
    } catch (const platform::MidiOutputError& failure) {
        progress.Finish();
        return Fail(RenderFailureMessage(failure));
    } catch (const platform::AudioFileError& failure) {
        progress.Finish();
        return Fail(AboutFile(outPath, failure.Reason()));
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
    platform::SetMidiOutputStatusHandler(
        [](const std::string& news) { std::cerr << "vorrel: " << news << '\n'; });
    std::atomic<int> stopRequested{0};
    std::atomic<int> stoppedBy{0};
    {
        const platform::InterruptWatcher watcher([&](int signal) {
            stoppedBy = signal;
            stopRequested = 1;
            player.Stop();
        });
        PlaySongRows(player, song, 0, stopRequested, nullptr);
    }
    player.Close();
    platform::SetMidiOutputStatusHandler(nullptr);
    return stoppedBy != 0 ? kExitSignalBase + stoppedBy : 0;
}

int Usage(std::string_view problem) {
    std::cerr << "vorrel: " << problem << "\n" << kUsageLine;
    return kExitUsage;
}

// The number of values that follow the window system's option `argument` (0 or 1), or
// nothing when `argument` is none of them.
std::optional<int> WindowSystemOptionValues(std::string_view argument) {
    // "-style" gives 1 and "-style=x" gives 0, as the value is already inside the argument.
    // "-stylesheet" is not mistaken for "-style" with a value, because the rest, "sheet", does not
    // start with "="; the search goes on to its own entry. "-reverse=x" matches nothing, since
    // that option takes no value.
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

// The command line taken apart: the command, the options' values, the window system's
// options with their values, and the files.
struct Arguments {
    Command command = Command::Window;
    std::string_view commandOption; // as given, for messages
    OptionValues values;
    WindowStart window;
    std::vector<fs::path> operands;
};

// Reads the arguments of argv in order, one option at a time.
class ArgumentReader {
public:
    ArgumentReader(int argc, char** argv) : argc_(argc), argv_(argv) {
        static char programName[] = "vorrel"; // for a program started without even its name
        parsed_.window.windowSystemArguments.push_back(argc > 0 ? argv[0] : programName);
    }

    // The arguments, or the exit code of a usage error.
    std::variant<int, Arguments> Read() {
        bool optionsEnded = false;
        for (next_ = 1; next_ < argc_;) {
            const std::string_view argument = argv_[next_++];
            if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
                parsed_.operands.emplace_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (const std::optional<std::string> problem = ReadOption(argument)) {
                return Usage(*problem);
            }
        }
        return std::move(parsed_);
    }

private:
    // Takes the option `argument`; the problem with it, if any.
    std::optional<std::string> ReadOption(std::string_view argument) {
        if (argument.starts_with("--")) {
            const std::string_view nameAndValue = argument.substr(2);
            const std::size_t equals = nameAndValue.find('=');
            const std::string_view name = nameAndValue.substr(0, equals);
            std::optional<std::string_view> value;
            if (equals != std::string_view::npos) {
                value = nameAndValue.substr(equals + 1);
            }
            return TakeNamed(std::string("--").append(name), name, 0, value);
        }
        if (const std::optional<int> values = WindowSystemOptionValues(argument)) {
            return TakeWindowSystemOption(argument, *values);
        }
        // A short option: "-x", or "-xVALUE" for one that takes a value.
        std::optional<std::string_view> value;
        if (argument.size() > 2) {
            value = argument.substr(2);
        }
        return TakeNamed(std::string(argument.substr(0, 2)), {}, argument[1], value);
    }

    // Takes the option known by `name` or `shortName`, as `given`.
    std::optional<std::string> TakeNamed(const std::string& given, std::string_view name,
                                         char shortName, std::optional<std::string_view> value) {
        const auto matches = [&](const auto& option) {
            return shortName != 0 ? option.shortName == shortName : option.name == name;
        };
        for (const auto& option : kCommandOptions) {
            if (matches(option)) {
                if (value) {
                    return given + ": 値はとりません。";
                }
                return TakeCommand(given, option.command);
            }
        }
        for (const auto& option : kValueOptions) {
            if (matches(option)) {
                std::optional<std::string_view>& slot = parsed_.values.*option.value;
                if (slot) {
                    return given + ": 2回指定されています。";
                }
                if (!value && next_ >= argc_) {
                    return given + ": 値がありません。";
                }
                slot = value ? *value : std::string_view(argv_[next_++]);
                return std::nullopt;
            }
        }
        return std::string(argv_[next_ - 1]) + ": そのようなオプションはありません。";
    }

    std::optional<std::string> TakeCommand(std::string_view given, Command command) {
        if (parsed_.command != Command::Window) {
            return std::string(parsed_.commandOption) + " と " + std::string(given) +
                   " は一緒に使えません。";
        }
        parsed_.command = command;
        parsed_.commandOption = argv_[next_ - 1];
        return std::nullopt;
    }

    std::optional<std::string> TakeWindowSystemOption(std::string_view argument, int values) {
        if (next_ + values > argc_) {
            return std::string(argument) + ": 値がありません。";
        }
        parsed_.window.windowSystemArguments.push_back(argv_[next_ - 1]);
        for (int taken = 0; taken < values; ++taken) {
            parsed_.window.windowSystemArguments.push_back(argv_[next_++]);
        }
        return std::nullopt;
    }

    int argc_;
    char** argv_;
    int next_ = 1;
    Arguments parsed_;
};

// The first option of kValueOptions given for a command it is not for, as a problem.
std::optional<std::string> MisplacedOption(const Arguments& parsed) {
    for (const auto& option : kValueOptions) {
        if ((parsed.values.*option.value) &&
            std::ranges::find(option.commands, parsed.command) == option.commands.end()) {
            return "--" + std::string(option.name) + ": " + std::string(option.commandNames) +
                   " でだけ使えます。";
        }
    }
    return std::nullopt;
}

// The format `--bits` and `--rate` name, or the problem with them.
std::variant<std::string, RenderFormat> RenderFormatOf(const OptionValues& values) {
    RenderFormat format;
    if (values.bits) {
        if (*values.bits == "24") {
            format.depth = platform::BitDepth::Pcm24;
        } else if (*values.bits != "16") {
            return "--bits: 16 か 24 です。「" + std::string(*values.bits) + "」は使えません。";
        }
    }
    if (values.rate) {
        const auto* known = std::ranges::find_if(
            kSampleRates, [&](int rate) { return std::to_string(rate) == *values.rate; });
        if (known == std::end(kSampleRates)) {
            return "--rate: 44100、48000、96000 のどれかです。「" + std::string(*values.rate) +
                   "」は使えません。";
        }
        format.sampleRate = *known;
    }
    return format;
}

// The file read and the file written of a command that writes a file: two files, or one with
// --output.
std::optional<std::pair<fs::path, fs::path>> SongAndOutput(const Arguments& parsed) {
    if (parsed.values.output && parsed.operands.size() == 1) {
        return std::pair(parsed.operands[0], fs::path(*parsed.values.output));
    }
    if (!parsed.values.output && parsed.operands.size() == 2) {
        return std::pair(parsed.operands[0], parsed.operands[1]);
    }
    return std::nullopt;
}

std::variant<int, WindowStart> RunWindowStart(Arguments& parsed) {
    if (parsed.operands.size() > 1) {
        return Usage("ウィンドウで開ける曲は1つだけです。");
    }
    if (!parsed.operands.empty()) {
        parsed.window.song = parsed.operands.front().string();
    }
    return std::move(parsed.window);
}

// --export-midi, --import-midi and --render: a file read, a file written.
int RunFileWriter(const Arguments& parsed) {
    const auto files = SongAndOutput(parsed);
    if (!files) {
        return Usage(std::string(parsed.commandOption) +
                     (parsed.command == Command::ImportMidi
                          ? ": MIDIファイルと書き出し先の曲のファイルを1つずつ指定してください。"
                          : ": 曲のファイルと書き出し先のファイルを1つずつ指定してください。"));
    }
    const std::variant<std::string, RenderFormat> format = RenderFormatOf(parsed.values);
    if (const std::string* problem = std::get_if<std::string>(&format)) {
        return Usage(*problem);
    }
    const auto& [in, out] = *files;
    if (platform::IsSameFile(in, out)) {
        return CannotWrite(out, platform::SaveResult::SourceFile());
    }
    switch (parsed.command) {
    case Command::Render:
        return Render(in, out, std::get<RenderFormat>(format));
    case Command::ImportMidi:
        return ImportMidi(in, out);
    default:
        return ExportMidi(in, out);
    }
}

std::variant<int, WindowStart> RunArguments(Arguments& parsed) {
    if (const std::optional<std::string> problem = MisplacedOption(parsed)) {
        return Usage(*problem);
    }
    switch (parsed.command) {
    case Command::Window:
        return RunWindowStart(parsed);
    case Command::Help:
        std::cout << kHelp;
        return 0;
    case Command::Version:
        std::cout << "vorrel " << VORREL_VERSION << '\n';
        return 0;
    case Command::ExportMidi:
    case Command::ImportMidi:
    case Command::Render:
        return RunFileWriter(parsed);
    case Command::Play:
        if (parsed.operands.size() != 1) {
            return Usage("--play: 曲のファイルを1つ指定してください。");
        }
        return Play(parsed.operands[0]);
    }
    return kExitUsage;
}

} // namespace

// A failure nothing above foresaw still ends in one clear line.
std::variant<int, WindowStart> RunCommandLine(int argc, char** argv) {
    try {
        std::variant<int, Arguments> parsedOrExit = ArgumentReader(argc, argv).Read();
        if (const int* exitCode = std::get_if<int>(&parsedOrExit)) {
            return *exitCode;
        }
        return RunArguments(std::get<Arguments>(parsedOrExit));
    } catch (const std::bad_alloc&) {
        return Fail("メモリが足りません。");
    } catch (const std::exception& failure) {
        return Fail(std::string("処理を続けられませんでした（") + failure.what() + "）。");
    }
}
