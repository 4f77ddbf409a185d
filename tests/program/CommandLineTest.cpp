/*
 * Runs the program's command line inside the test process through RunCommandLine and checks three
 * results: the exit code, the words on the standard streams and the files left on disk. A typical
 * test builds a song in the shared song data, writes it to a scratch folder with SaveSong, which
 * also empties the shared data, and then passes the saved path to RunTool. Mistakes in how the
 * command is written give exit code 2 with a usage line, while failures with the files or the MIDI
 * output give 1. The playback tests also swap the default MIDI output for one of their own and put
 * it back in TearDown. Renders are read back as audio and their note onsets are measured against
 * the song's timeline.
 */
#include "program/CommandLine.h"

#include "platform/io/Archive.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "playback/MidiFile.h"
#include "playback/MidiFileReader.h"
#include "playback/MidiImport.h"
#include "tests/platform/sound/AudioFileFixture.h"
#include "tests/playback/PlaybackFixture.h"
#include "tests/playback/SmfFixture.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ContainsRegex;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// What the command line asked for: an exit code, or the window with these window-system
// arguments (after the program name) and this song.
struct Outcome {
    // Empty means that the window starts. When it holds a code, the other two fields are left
    // empty, because a tool run has no window.
    std::optional<int> exitCode;
    std::vector<std::string> windowSystemArguments;
    std::optional<std::string> song;
};

// Runs the command line with `arguments` after the program name.
Outcome RunCommandLineWith(std::vector<std::string> arguments) {
    // The program name goes in before the pointers are taken: inserting later could move the
    // strings and leave argv pointing at freed memory.
    arguments.insert(arguments.begin(), "vorrel");
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    // As for main, argv ends with a null pointer that argc does not count, so the count passed
    // below is arguments.size() and not argv.size().
    argv.push_back(nullptr);
    const auto outcome = RunCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (const int* exitCode = std::get_if<int>(&outcome)) {
        return {*exitCode, {}, std::nullopt};
    }
    // The exit code was ruled out above. Should the result hold something else than a WindowStart,
    // std::get throws and the test fails.
    const WindowStart& window = std::get<WindowStart>(outcome);
    // The program name has to stay first in the list for the window system. It is checked here and
    // cut off below, so that test cases list just what follows it.
    EXPECT_EQ(window.windowSystemArguments.front(), argv.front());
    return {std::nullopt,
            {window.windowSystemArguments.begin() + 1, window.windowSystemArguments.end()},
            window.song};
}

// The exit code, or nothing when the command line starts the window.
std::optional<int> RunTool(std::vector<std::string> arguments) {
    return RunCommandLineWith(std::move(arguments)).exitCode;
}

// Adds a scratch folder to the shared song data of SongDataTest. GoogleTest builds a new fixture
// object for each test, so files from one test are not reused through folder_ by the next.
class CommandLineTest : public SongDataTest {
protected:
    // Saves the shared song data as a document and empties them again.
    std::string SaveSong(const std::string& name) {
        const auto path = folder_ / name;
        EXPECT_TRUE(platform::SaveFileAtomically(
            path, [](platform::Archive& archive) { SerializeAll(archive); }));
        // After this the song exists just on disk, so a command has to load the file to produce
        // the right output. A test that needs the song for an expected result must use it before
        // calling SaveSong, or load it again.
        DestroySongData();
        return path.string();
    }

    // A song of one bar with one bass drum hit, saved as "song.vrl".
    std::string SaveOneHitSong() {
        // Song rows name patterns by number, so the pattern registered as 0 here is the one that
        // the row list {0} plays.
        const auto patterns = fixtures::RegisterPatterns({0});
        patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
        fixtures::SetRows(GetSong(), {0});
        return SaveSong("song.vrl");
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // Holds the saved songs and the outputs together. Names() lists its contents, which lets a
    // test show that a refused command left nothing beside the song.
    fixtures::ScratchFolder folder_;
};

// Options of the window system are passed on in their order, together with a separate value such
// as "offscreen", and the one operand is taken out from among them as the song. After "--" even
// text that looks like an option is a song name, and so is a lone "-".
TEST_F(CommandLineTest, StartsTheWindowWithTheSongAndTheWindowSystemsOptions) {
    using Strings = std::vector<std::string>;
    const struct {
        Strings arguments;
        Strings windowSystemArguments;
        std::optional<std::string> song;
    } cases[] = {
        {{}, {}, std::nullopt},
        {{"song.vrl"}, {}, "song.vrl"},
        {{"-platform", "offscreen"}, {"-platform", "offscreen"}, std::nullopt},
        {{"-style=fusion", "a.vrl", "-reverse"}, {"-style=fusion", "-reverse"}, "a.vrl"},
        {{"-display", ":1", "-session", "s1"}, {"-display", ":1", "-session", "s1"}, std::nullopt},
        {{"--", "--export"}, {}, "--export"},
        {{"--", "-platform"}, {}, "-platform"},
        {{"-"}, {}, "-"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunCommandLineWith(c.arguments);
        // Compared as an optional, so an exit code of 0 fails too: the window must start, not a
        // tool that succeeds.
        EXPECT_EQ(outcome.exitCode, std::nullopt) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(outcome.windowSystemArguments, c.windowSystemArguments)
            << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(outcome.song, c.song) << ::testing::PrintToString(c.arguments);
    }
}

// The cases cover unknown names, an abbreviation ("--export" is not taken for "--export-midi"), a
// value given to a flag, a window-system option without its value, two songs, and two commands at
// once.
TEST_F(CommandLineTest, UnknownOptionsAndWrongCombinationsAreRefusedWithTheUsage) {
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--bogus"},
             {"--export"},
             {"-x", "song.vrl"},
             {"song.vrl", "--bogus"},
             {"--help=yes"},
             {"-platform"},
             {"a.vrl", "b.vrl"},
             {"--play", "a.vrl", "--export-midi", "b.mid"},
         }) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool(arguments), 2) << ::testing::PrintToString(arguments);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(error, StartsWith("vorrel: ")) << ::testing::PrintToString(arguments);
        // The problem, then one usage line, not the whole help.
        EXPECT_THAT(error, EndsWith("\n使い方: vorrel [オプション] [SONG.vrl]（詳しくは vorrel "
                                    "--help）\n"));
        // One line break ends the problem and one ends the usage line, so a count of two shows
        // that the problem itself fits on one line.
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 2) << error;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
}

// Both spellings of each option must succeed with code 0 and write to standard output, unlike the
// usage line of a refused command, which goes to standard error.
TEST_F(CommandLineTest, HelpListsTheOptionsAndVersionNamesTheVersion) {
    for (const char* help : {"--help", "-h"}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(RunTool({help}), 0);
        const std::string text = ::testing::internal::GetCapturedStdout();
        for (const char* option :
             {"--export-midi", "--render", "--render-wav", "--bits", "--rate", "--output", "-o",
              "--play", "--help", "-h", "--version", "-v", "--"}) {
            EXPECT_THAT(text, HasSubstr(option));
        }
    }
    for (const char* version : {"--version", "-v"}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(RunTool({version}), 0);
        // VORREL_VERSION is a string literal from the build, joined to its neighbours at compile
        // time. The comparison is exact, so nothing else may be printed to standard output.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "vorrel " VORREL_VERSION "\n");
    }
}

// Export and render need a song and an output, and play needs exactly one song. Both too few and
// too many operands are tried, and the count is refused before the named files matter: "a" and
// "song.vrl" do not exist here, yet the code is 2 and not 1.
TEST_F(CommandLineTest, WrongNumberOfOperandsIsAUsageError) {
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"--export-midi", "song.vrl"},
                                               {"--render-wav"},
                                               {"--render", "a"},
                                               {"--play"},
                                               {"--play", "a", "b"}}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool(arguments), 2) << ::testing::PrintToString(arguments);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), StartsWith("vorrel: "));
    }
}

TEST_F(CommandLineTest, ExportMidiWritesWhatTheExportCommandWrites) {
    // Pattern 1 is not registered although the rows below use it, so the export also has to cope
    // with a row whose pattern is missing.
    const auto patterns = fixtures::RegisterPatterns({0, 2});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    patterns[1]->SetAccent(5, 42, ACCENT_WEAK);
    fixtures::SetRows(GetSong(), {0, 1, 2, 0});
    GetSong().tempo.Set(SongDataLock(), 150);
    // The expected file is written while the song is still in memory, since SaveSong empties it
    // two lines further on. The command then works from the saved document, so equal bytes also
    // show that rows, accents and tempo survive saving and loading.
    ASSERT_TRUE(WriteMidiFile(GetSong(), folder_ / "expected.mid"));
    const std::string song = SaveSong("song.vrl");

    EXPECT_EQ(RunTool({"--export-midi", song, Path("out.mid")}), 0);

    EXPECT_EQ(fixtures::ReadFile(folder_ / "out.mid"),
              fixtures::ReadFile(folder_ / "expected.mid"));
}

// These command lines are well formed, so they get past the option checks and fail on the files
// themselves, with exit code 1 and without a usage line.
TEST_F(CommandLineTest, FailuresPrintOneLineAndExitNonZero) {
    // The file has to exist, so that its cases reach the reading of the song and not the message
    // for a missing file.
    fixtures::WriteFile(folder_ / "damaged.vrl", fixtures::Hex("09 00 00 00 31 00"));
    const std::string good = SaveSong("good.vrl");
    // Kept to compare at the end, because several cases name the song as its own output.
    const fixtures::Bytes goodBytes = fixtures::ReadFile(good);
    // The target is relative to the folder of the link, so the plain name points at the song
    // beside it. Comparing path texts would not reveal that link.mid and good.vrl are one file.
    std::filesystem::create_symlink("good.vrl", folder_ / "link.mid");
    // A hard link has no target to follow: just the identity of the file tells that hard.wav is
    // the song.
    std::filesystem::create_hard_link(good, folder_ / "hard.wav");
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--export-midi", Path("missing.vrl"), Path("out.mid")},
         "missing.vrl: ファイルが見つかりません。"},
        {{"--export-midi", Path("damaged.vrl"), Path("out.mid")},
         "damaged.vrl: 壊れているかVorrelの曲ではありません。"},
        {{"--export-midi", folder_.Path().string(), Path("out.mid")}, ": フォルダです。"},
        {{"--export-midi", good, Path("no/such/folder/out.mid")},
         "out.mid: 保存先のフォルダがありません。"},
        {{"--render-wav", Path("damaged.vrl"), Path("out.wav")},
         "damaged.vrl: 壊れているかVorrelの曲ではありません。"},
        {{"--render-wav", good, Path("no/such/folder/out.wav")},
         "out.wav: 保存先のフォルダがありません。"},
        {{"--render", good, Path("out.mp3")},
         "out.mp3: 拡張子が .wav、.flac、.ogg のどれでもありません。"},
        {{"--play", Path("missing.vrl")}, "missing.vrl: ファイルが見つかりません。"},
        // The song file itself, under any of its names, is never an output.
        {{"--export-midi", good, good}, "good.vrl: 書き出し元と同じファイルです。"},
        {{"--export-midi", good, Path("link.mid")}, "link.mid: 書き出し元と同じファイルです。"},
        {{"--render-wav", good, Path("hard.wav")}, "hard.wav: 書き出し元と同じファイルです。"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool(c.arguments), 1) << ::testing::PrintToString(c.arguments);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(error, StartsWith("vorrel: "));
        EXPECT_THAT(error, HasSubstr(c.says));
        // A single line break, against two for a usage error, shows that no usage line follows the
        // message.
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        // In the program's words only: no sentence of the system's or the libraries' own.
        EXPECT_THAT(error, Not(ContainsRegex("cannot |No such |failed|[A-Za-z]+ [a-z]+ [a-z]+")))
            << error;
    }
    // The failing commands that named these outputs must not leave an empty or half-written file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.mid"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.wav"));
    EXPECT_EQ(fixtures::ReadFile(good), goodBytes);
    // Writing a new file and renaming it over link.mid would leave the song's bytes intact but
    // replace the link, so the link is checked separately from the bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.mid"));
}

// The container follows the file's extension, even for "--render-wav" with a .flac name, and the
// sample size follows --bits, which may stand before the command, after it or after the operands.
// Vorbis has no such sample size, so 16 is accepted for .ogg and changes nothing in the format.
TEST_F(CommandLineTest, BitsChooseTheSamplesOfARender) {
    const std::string song = SaveOneHitSong();
    const struct {
        std::vector<std::string> arguments;
        const char* out;
        int format;
    } cases[] = {
        {{"--render", "--bits", "24", song, Path("a.wav")},
         "a.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {{"--bits", "24", "--render-wav", song, Path("b.flac")},
         "b.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"--render", song, Path("c.wav"), "--bits", "16"},
         "c.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {{"--render", song, Path("d.ogg"), "--bits", "16"},
         "d.ogg",
         SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTool(c.arguments), 0) << ::testing::PrintToString(c.arguments);

        // The format is a libsndfile value that joins container and sample encoding, so one
        // comparison checks both.
        EXPECT_EQ(fixtures::ReadAudioFile(folder_ / c.out).format, c.format) << c.out;
    }
}

// A wrong, missing, repeated or misplaced --bits is a usage error with code 2. An empty value
// counts as a value and is quoted as such, and "--bits 24" followed by "--bits=16" counts as
// twice. The last case differs: 24 is a valid value, but it does not go with the output's type, so
// the code is 1 and the message names the file.
TEST_F(CommandLineTest, BitsOtherThanARendersSixteenOrTwentyFourAreRefused) {
    const std::string song = SaveOneHitSong();
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"--render", "--bits", "32", song, Path("out.wav")},
         2,
         "vorrel: --bits: 16 か 24 です。「32」は使えません。\n"},
        {{"--render", "--bits", "", song, Path("out.wav")},
         2,
         "vorrel: --bits: 16 か 24 です。「」は使えません。\n"},
        {{"--render", song, Path("out.wav"), "--bits"}, 2, "vorrel: --bits: 値がありません。\n"},
        {{"--render", "--bits", "24", "--bits=16", song, Path("out.wav")},
         2,
         "vorrel: --bits: 2回指定されています。\n"},
        {{"--export-midi", "--bits", "24", song, Path("out.mid")},
         2,
         "vorrel: --bits: --render でだけ使えます。\n"},
        {{"--bits", "24", song}, 2, "vorrel: --bits: --render でだけ使えます。\n"},
        {{"--render", "--bits", "24", song, Path("out.ogg")},
         1,
         "out.ogg: 24ビットで保存できるのは WAV と FLAC だけです。"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool(c.arguments), c.exitCode) << ::testing::PrintToString(c.arguments);
        EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr(c.says))
            << ::testing::PrintToString(c.arguments);
    }
    // With just the song in the folder, no refused command created its output or left a temporary
    // file.
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"song.vrl"});
}

// Values may follow a long option after "=" or as the next argument, and the path may be joined
// directly to -o. An output given as an option takes the place of the second operand. The cases
// also fix the defaults: a.wav has no --rate and gets 44100, b.flac has no --bits and gets 16-bit
// samples.
TEST_F(CommandLineTest, OptionsTakeTheirValuesInEveryFormAndTheOutputAsAnOption) {
    const std::string song = SaveOneHitSong();
    const struct {
        std::vector<std::string> arguments;
        const char* out;
        int format;
        int sampleRate;
    } cases[] = {
        {{"--render", "--bits=24", song, "-o", Path("a.wav")},
         "a.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24,
         44100},
        {{"--render", song, "--output=" + Path("b.flac"), "--rate", "48000"},
         "b.flac",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
         48000},
        {{"--rate=96000", "-o" + Path("c.wav"), "--render-wav", song},
         "c.wav",
         SF_FORMAT_WAV | SF_FORMAT_PCM_16,
         96000},
        {{"--render", "--output", Path("d.ogg"), "--rate=44100", song},
         "d.ogg",
         SF_FORMAT_OGG | SF_FORMAT_VORBIS,
         44100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTool(c.arguments), 0) << ::testing::PrintToString(c.arguments);

        const fixtures::AudioFile audio = fixtures::ReadAudioFile(folder_ / c.out);
        EXPECT_EQ(audio.format, c.format) << c.out;
        EXPECT_EQ(audio.sampleRate, c.sampleRate) << c.out;
    }
    // SaveSong emptied the shared data earlier, so GetSong() here is the song as the render runs
    // above left it. This step has to stay after them.
    ASSERT_TRUE(WriteMidiFile(GetSong(), folder_ / "expected.mid"));
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"--export-midi", song, "-o", Path("e.mid")},
             {"--export-midi", "--output=" + Path("e.mid"), song},
             {"-o" + Path("e.mid"), "--export-midi", song},
         }) {
        // Each form must write the file itself. Without the removal, the output of the form before
        // it could satisfy the comparison.
        std::filesystem::remove(folder_ / "e.mid");

        EXPECT_EQ(RunTool(arguments), 0) << ::testing::PrintToString(arguments);

        EXPECT_EQ(fixtures::ReadFile(folder_ / "e.mid"),
                  fixtures::ReadFile(folder_ / "expected.mid"))
            << ::testing::PrintToString(arguments);
    }
}

// Checks the wording of each usage error. A misplaced -o is reported under its long name, as is a
// command's wrong number of files, while a missing value and a clash of options keep the spelling
// that was typed. Since -o and --output are one option, giving both counts as twice.
TEST_F(CommandLineTest, WrongValuesAndMisplacedOptionsAreUsageErrorsInTheProgramsWords) {
    const std::string song = SaveOneHitSong();
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--render", "--rate", "22050", song, Path("out.wav")},
         "--rate: 44100、48000、96000 のどれかです。「22050」は使えません。"},
        {{"--render", "--rate=", song, Path("out.wav")},
         "--rate: 44100、48000、96000 のどれかです。「」は使えません。"},
        {{"--rate=48000", song}, "--rate: --render でだけ使えます。"},
        {{"--play", song, "-o", Path("out.mid")},
         "--output: --export-midi、--import-midi と --render でだけ使えます。"},
        {{"--render", song, Path("out.wav"), "-o", Path("other.wav")},
         "--render: 曲のファイルと書き出し先のファイルを1つずつ指定してください。"},
        {{"--export-midi", "-o", Path("out.mid")},
         "--export-midi: 曲のファイルと書き出し先のファイルを1つずつ指定してください。"},
        {{"--export-midi", song, "-o"}, "-o: 値がありません。"},
        {{"--export-midi", song, "-o", Path("a.mid"), "--output", Path("b.mid")},
         "--output: 2回指定されています。"},
        {{"--version=2"}, "--version: 値はとりません。"},
        {{"-v", "--help"}, "-v と --help は一緒に使えません。"},
        {{"--bogus=1", song}, "--bogus=1: そのようなオプションはありません。"},
        {{"-x"}, "-x: そのようなオプションはありません。"},
        {{"a.vrl", "b.vrl"}, "ウィンドウで開ける曲は1つだけです。"},
        {{"--play"}, "--play: 曲のファイルを1つ指定してください。"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool(c.arguments), 2) << ::testing::PrintToString(c.arguments);
        // The prefix runs from the program name through to the start of the usage line, so the
        // message has to match in full and not just contain the expected words.
        EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                    StartsWith(std::string("vorrel: ") + c.says + "\n使い方: "))
            << ::testing::PrintToString(c.arguments);
    }
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"song.vrl"});
}

// An output that counts what it is sent and sends `signal` at the first note, as Ctrl+C or a
// `kill` would.
class InterruptingOutput final : public platform::MidiOutput {
public:
    // The count is a reference to the test's own variable, because the test reads it after the
    // run, when it no longer has access to the output object.
    InterruptingOutput(int& sent, int signal) : sent_(sent), signal_(signal) {}
    void Send(std::uint32_t) override {
        // The increment comes after the comparison, so the first call sees 0 and raises the
        // signal, and later calls just count. The program must have its handler in place by then:
        // the default action of SIGINT and SIGTERM would end the whole test process.
        if (sent_++ == 0) {
            std::raise(signal_);
        }
    }

private:
    // Refers to a variable of the test, which must outlive the output.
    int& sent_;
    int signal_;
};

// Separate from CommandLineTest because these tests replace the process-wide opener of the MIDI
// output, which has to be undone even when an assertion fails.
class PlayOptionTest : public CommandLineTest {
protected:
    void TearDown() override {
        // The openers installed by the tests capture locals of the test body by reference. Those
        // are gone by now, so the opener must not stay for a later test to call.
        platform::SetDefaultMidiOutputOpener(nullptr);
        CommandLineTest::TearDown();
    }
};

// Shells report a program ended by a signal as 128 plus its number: SIGINT is 2 and gives 130,
// SIGTERM is 15 and gives 143.
TEST_F(PlayOptionTest, CtrlCAndSigtermStopThePlayCleanlyWithTheShellsExitCodes) {
    const auto patterns = fixtures::RegisterPatterns({0});
    // A hit on each third of the 48 slots gives 16 notes in a row. That is the bound used below to
    // show that the play stopped inside the first row of three.
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        patterns[0]->SetAccent(slot, 42, ACCENT_WEAK);
    }
    fixtures::SetRows(GetSong(), {0, 0, 0});
    GetSong().tempo.Set(SongDataLock(), 180);
    const std::string song = SaveSong("song.vrl");
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        // Both counters start anew for each signal. The second pass also shows that a play can be
        // stopped again in the same process after an earlier one was interrupted.
        int sent = 0;
        int opened = 0;
        platform::SetDefaultMidiOutputOpener([&] {
            ++opened;
            return std::make_unique<InterruptingOutput>(sent, c.signal);
        });

        ::testing::internal::CaptureStderr();

        // Coming back from this call at all shows that the signal was handled and did not end the
        // process.
        EXPECT_EQ(RunTool({"--play", song}), c.exitCode) << c.signal;

        // The play opens its output once and does not try again after the interruption.
        EXPECT_EQ(opened, 1);
        EXPECT_LT(sent, 16); // the first row did not play to its end
        EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                    StartsWith("vorrel: 演奏スレッドの優先度: "));
    }
}

// The opener throws in place of returning an output, and the play must turn the kind of error into
// its own message with exit code 1.
TEST_F(PlayOptionTest, NoOutputIsReportedInTheProgramsWords) {
    const std::string song = SaveSong("song.vrl");
    const struct {
        platform::MidiOutputError::Kind kind;
        const char* says;
    } cases[] = {
        {platform::MidiOutputError::Kind::NoSequencer,
         "vorrel: MIDIデバイスが見つかりません\nALSAシーケンサを開けませんでした。"},
        {platform::MidiOutputError::Kind::NoAudioOutput,
         "vorrel: MIDIデバイスが見つかりません\nオーディオ出力を開けませんでした（pulseaudio "
         "を試しました）。"},
    };
    for (const auto& c : cases) {
        // The return type is spelled out because the body just throws: it would otherwise be
        // deduced as void, which does not fit an opener that returns an output.
        platform::SetDefaultMidiOutputOpener([&]() -> std::unique_ptr<platform::MidiOutput> {
            // Both kinds carry the same detail text, but just the message for the audio output is
            // expected to quote it.
            throw platform::MidiOutputError(c.kind, "pulseaudio");
        });
        ::testing::internal::CaptureStderr();

        EXPECT_EQ(RunTool({"--play", song}), 1);

        EXPECT_THAT(::testing::internal::GetCapturedStderr(), StartsWith(c.says));
    }
}

// Milliseconds at which sound starts after at least 300 ms of quiet.
std::vector<double> Onsets(const fixtures::AudioFile& audio) {
    // A level for samples as floating-point values. Anything at or below it counts as quiet, so a
    // fading tail ends at some point even though it has not reached zero.
    constexpr float kThreshold = 0.006f;
    // Three tenths of a second in frames, multiplied before dividing to stay in whole numbers:
    // 44100 * 3 / 10 is 13230.
    const std::size_t quietFrames = static_cast<std::size_t>(audio.sampleRate) * 3 / 10;
    std::vector<double> onsets;
    std::size_t lastLoud = 0;
    bool heardAny = false;
    // Samples are interleaved in pairs, left and right, so the audio must have two channels. A
    // frame is loud when either of them is.
    for (std::size_t frame = 0; frame * 2 < audio.samples.size(); ++frame) {
        const bool loud = std::abs(audio.samples[2 * frame]) > kThreshold ||
                          std::abs(audio.samples[2 * frame + 1]) > kThreshold;
        if (!loud) {
            continue;
        }
        // The gap is measured from the last loud frame and not from the last onset, so the swings
        // of a ringing note do not count as new notes. At 44100, a note loud until frame 5000 and
        // the next at frame 88200 are 83200 frames apart, more than 13230, which gives an onset at
        // 2000 ms. The first loud frame counts without any quiet before it.
        if (!heardAny || frame - lastLoud > quietFrames) {
            onsets.push_back(1000.0 * static_cast<double>(frame) / audio.sampleRate);
        }
        heardAny = true;
        lastLoud = frame;
    }
    return onsets;
}

TEST_F(CommandLineTest, RenderPutsEveryOnsetWhereThePlayersTimelinePutsIt) {
    const auto patterns = fixtures::RegisterPatterns({0, 1});
    patterns[0]->SetAccent(0, 76, ACCENT_STRONG);  // hi wood block: short, sharp
    patterns[1]->division.Set(SongDataLock(), 24); // steps of 83.33 ms at tempo 120
    patterns[1]->SetAccent(0, 76, ACCENT_STRONG);
    // Slot 24 of 48 is step 12 of 24, so this hit falls 12 * 83.33 = 1000 ms into its row. Steps
    // cut to whole milliseconds would put it at 996 ms, outside the tolerance of 1.5 ms used
    // below.
    patterns[1]->SetAccent(24, 76, ACCENT_WEAK);
    // No pattern 9 is registered. That row must take no time: the row after it is expected at 2000
    // ms, right after the first measure.
    fixtures::SetRows(GetSong(), {0, 9, 1, 0});
    const std::string song = SaveSong("song.vrl");

    // Both spellings write to the same path, so the second run also has to replace an existing
    // file, and its result is the one read below.
    for (const char* option : {"--render", "--render-wav"}) {
        ASSERT_EQ(RunTool({option, song, Path("out.wav")}), 0);
    }

    const fixtures::AudioFile wav = fixtures::ReadAudioFile(folder_ / "out.wav");
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100);
    // Row 0: one measure of 2 s; row 1 is missing; row 2: its second hit 12 of 24 steps in;
    // row 3 one measure after row 2.
    const std::vector<double> expected = {0, 2000, 3000, 4000};
    const std::vector<double> onsets = Onsets(wav);
    // Stops the test on a wrong count, because the lines below index onsets by the length of
    // expected.
    ASSERT_EQ(onsets.size(), expected.size()) << ::testing::PrintToString(onsets);
    // The instrument's attack delays every onset alike; the synth starts notes on blocks of
    // 64 frames (1.45 ms).
    const double attack = onsets[0];
    // Later onsets are compared relative to the first, which would hide a delay of the whole song.
    // This bound keeps the first one near the start.
    EXPECT_LT(attack, 3.0);
    for (std::size_t i = 1; i < expected.size(); ++i) {
        EXPECT_NEAR(onsets[i] - attack, expected[i], 1.5) << "onset " << i;
    }
    // The last pattern, the half second of the close, then until the sound has died away.
    const double lengthMs = 1000.0 * wav.samples.size() / 2 / wav.sampleRate;
    // The samples hold two channels, hence the division by 2 above. The length must reach 4000 +
    // 2000 + 500 = 6500 ms, with 0.1 ms allowed for rounding to whole frames, and the fading sound
    // may add less than 10 seconds.
    EXPECT_GE(lengthMs + 0.1, expected.back() + 2000 + 500);
    EXPECT_LT(lengthMs, expected.back() + 2000 + 500 + 10000);
}

TEST_F(CommandLineTest, ARenderAtAnotherRateKeepsTheTimeline) {
    const auto patterns = fixtures::RegisterPatterns({0});
    patterns[0]->SetAccent(0, 76, ACCENT_STRONG);
    // Slot 36 of 48 lies 1500 ms into a measure of 2000 ms, so two rows give onsets at 0, 1500,
    // 2000 and 3500 ms.
    patterns[0]->SetAccent(36, 76, ACCENT_WEAK); // three quarters into the measure
    fixtures::SetRows(GetSong(), {0, 0});
    const std::string song = SaveSong("song.vrl");

    for (const char* rate : {"48000", "96000"}) {
        // The output path is the same for both rates, so the render at 96000 has to replace the
        // file made at 48000.
        ASSERT_EQ(RunTool({"--render", "--rate", rate, song, Path("out.wav")}), 0);

        const fixtures::AudioFile wav = fixtures::ReadAudioFile(folder_ / "out.wav");
        EXPECT_EQ(wav.sampleRate, std::stoi(rate));
        const std::vector<double> expected = {0, 1500, 2000, 3500};
        const std::vector<double> onsets = Onsets(wav);
        ASSERT_EQ(onsets.size(), expected.size()) << rate << ::testing::PrintToString(onsets);
        for (std::size_t i = 1; i < expected.size(); ++i) {
            // Onsets converts frames to milliseconds with the file's own rate, so one list of
            // times serves both rates. Notes placed by a fixed 44100 would drift: at 48000 the hit
            // at 2000 ms would show up near 1837 ms.
            EXPECT_NEAR(onsets[i] - onsets[0], expected[i], 1.5) << rate << " onset " << i;
        }
    }
}

// A groove of two bars on channel 10 at 100 beats a minute, the second bar a little late.
fixtures::Bytes TwoBarGroove() {
    using fixtures::Concat;
    using fixtures::NoteOn;
    // There are 96 ticks to a beat and 384 to a bar, and the first number of each note is the
    // distance from the event before it. The second bar therefore starts at 192 + 194 = 386 and
    // its other note falls on 578, both 2 ticks late. At 600 ms a beat that is 2 * 600 / 96 = 12.5
    // ms.
    return fixtures::Smf(
        0, 96,
        {Concat({fixtures::Tempo(0, 600000), NoteOn(0, 10, 36, 127), NoteOn(0, 10, 42, 67),
                 NoteOn(192, 10, 38, 127), NoteOn(194, 10, 36, 127), NoteOn(192, 10, 38, 127),
                 fixtures::EndOfTrack()})});
}

TEST_F(CommandLineTest, ImportMidiSavesTheSongTheImportMakesAndReportsOnStandardError) {
    fixtures::WriteFile(folder_ / "groove.mid", TwoBarGroove());
    const MidiFileContent content = ReadMidiFile(folder_ / "groove.mid");
    // Builds the expected song by calling the import functions directly with default velocities,
    // then saves it, so the command is held to the same result byte for byte.
    ReplaceSongData(ImportDrumPart(content, FirstDrumPart(content), ImportVelocities{},
                                   folder_ / "groove.mid"));
    const std::string expected = SaveSong("expected.vrl");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunTool({"--import-midi", Path("groove.mid"), Path("out.vrl")}), 0);

    // The numbers follow from TwoBarGroove: two different bars become two patterns, with three
    // notes in the first and two in the second. Those last two are the late ones, moved by 12.5 ms
    // each.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorrel: groove.mid から2小節、パターン2個、音5個を取り込みました。\n"
              "vorrel: クオンタイズで音2個の位置を動かしました（最大12.5ミリ秒）。\n");
    EXPECT_EQ(fixtures::ReadFile(folder_ / "out.vrl"), fixtures::ReadFile(expected));
    ::testing::internal::CaptureStderr();
    // The same import with the output given as an option ahead of the operand. Its messages are
    // captured just to keep them out of the test log.
    EXPECT_EQ(RunTool({"--import-midi", "--output=" + Path("named.vrl"), Path("groove.mid")}), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fixtures::ReadFile(folder_ / "named.vrl"), fixtures::ReadFile(expected));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunTool({"--help"}), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                HasSubstr("vorrel --import-midi IN.mid [-o] OUT.vrl"));
}

// Problems with the files give code 1, as for the other commands. Leaving out the output is a
// usage error and gives 2.
TEST_F(CommandLineTest, ImportMidiFailuresWriteNothing) {
    fixtures::WriteFile(folder_ / "groove.mid", TwoBarGroove());
    // The file exists but is not MIDI, so its case tests the reading of the content and not the
    // search for the file.
    fixtures::WriteFile(folder_ / "song.vrl", fixtures::Hex("09 00 00 00"));
    // Points at the MIDI file beside it, so importing to link.vrl would overwrite the source under
    // another name and type.
    std::filesystem::create_symlink("groove.mid", folder_ / "link.vrl");
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    } cases[] = {
        {{"--import-midi", Path("song.vrl"), Path("out.vrl")},
         1,
         Path("song.vrl") + ": MIDIファイルではありません。"},
        {{"--import-midi", Path("missing.mid"), Path("out.vrl")},
         1,
         "missing.mid: ファイルが見つかりません。"},
        {{"--import-midi", Path("groove.mid"), Path("groove.mid")},
         1,
         "groove.mid: 書き出し元と同じファイルです。"},
        {{"--import-midi", Path("groove.mid"), Path("link.vrl")},
         1,
         "link.vrl: 書き出し元と同じファイルです。"},
        {{"--import-midi", Path("groove.mid"), Path("no/folder/out.vrl")},
         1,
         "out.vrl: 保存先のフォルダがありません。"},
        {{"--import-midi", Path("groove.mid")},
         2,
         "--import-midi: MIDIファイルと書き出し先の曲のファイルを1つずつ指定してください。"},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool(c.arguments), c.exitCode) << ::testing::PrintToString(c.arguments);
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(error, StartsWith("vorrel: "));
        EXPECT_THAT(error, HasSubstr(c.says));
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.vrl"));
    // The source is compared with freshly built bytes, because two of the cases name it as the
    // output, once directly and once through the link.
    EXPECT_EQ(fixtures::ReadFile(folder_ / "groove.mid"), TwoBarGroove());
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.vrl"));
}

} // namespace
