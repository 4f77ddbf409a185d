// The audio export as a user works it: the file menu's command, the file dialog, the progress
// dialog with its cancel button, and the file it leaves (or not).
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"
#include "tests/platform/sound/AudioFileFixture.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <mutex>

namespace {

// Exports a song through the file menu's command and checks the file, the boxes and the status
// bar. The two strings are filled by the cancel callback for the test to check afterwards.
class AudioExportTest : public AppFixture {
protected:
    // The program on `soundFont` (the small test font), with a song of `rows` rows of one pattern
    // that strikes a bass drum on its first step.
    void StartWithSong(std::size_t rows,
                       const std::string& soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2") {
        WriteSettings("[MIDI]\nSOUNDFONT=" + soundFont + "\n");
        ASSERT_TRUE(StartApp());
        // Held until this function returns, so the commands a test triggers later start with the
        // mutex free.
        std::lock_guard lock(SongDataMutex());
        const PatternPtr pattern = GetPatternRegistry().CreatePattern();
        pattern->SetAccent(0, 36, ACCENT_STRONG);
        // Every row names the same pattern, so the row count alone sets how long the song plays.
        for (std::size_t row = 0; row < rows; ++row) {
            GetSong().SetEntry(row, {pattern->id, ""});
        }
    }

    // Presses the progress dialog's cancel button as soon as the dialog shows.
    void CancelWhenTheProgressShows() {
        // Arm this before triggering the export: the callback waits for an event loop to run,
        // which happens while the progress dialog is up, and the test's own code continues only
        // after the command is over.
        QTimer::singleShot(0, [this] {
            // The cast gives null both when no modal widget is open and when it is some other
            // widget. A failed assertion here leaves only the callback, so the strings stay empty
            // and the test's own checks fail too.
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(progress, nullptr);
            progressLabel_ = progress->labelText();
            const auto buttons = progress->findChildren<QPushButton*>();
            // With exactly one button there is no doubt that buttons[0] is the one that cancels.
            ASSERT_EQ(buttons.size(), 1);
            cancelText_ = buttons[0]->text();
            QTest::mouseClick(buttons[0], Qt::LeftButton);
        });
    }

    QString progressLabel_;
    QString cancelText_;
};

TEST_F(AudioExportTest, SavesTheSongAsTheAudioFileTheUserNames) {
    StartWithSong(2);
    // One answer only: the first export uses it up, so the second export below finds the queue
    // empty and is cancelled.
    fileAnswers = {PathIn("song.flac")};

    ASSERT_TRUE(Trigger(cmd::ExportAudio));

    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].mode, platform::FileDialogRequest::Mode::Save);
    EXPECT_EQ(fileRequests[0].filter, QStringLiteral("オーディオファイル(*.wav *.flac *.ogg);;"
                                                     "オーディオファイル 24ビット(*.wav *.flac)"));
    EXPECT_EQ(fileRequests[0].defaultSuffix, QStringLiteral("wav"));
    EXPECT_TRUE(boxTexts.empty());
    const fixtures::AudioFile audio = fixtures::ReadAudioFile(Folder() / "song.flac");
    ASSERT_TRUE(audio.opened);
    // The answer names no filter, so the first one applies and gives 16 bits, while the suffix of
    // the name gives FLAC.
    EXPECT_EQ(audio.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // The samples of both channels are interleaved, so half their number is the frame count. The
    // bound is 44100 * 9 / 2 = 198450 frames, or 4.5 seconds at 44100 Hz.
    EXPECT_GE(audio.samples.size() / 2, 44100u * 9 / 2); // two measures and the close
    EXPECT_GT(fixtures::PeakDbfs(audio.samples), -20);
    // The status bar says where the file went and how long it plays (m:ss, to the second).
    const auto frames = static_cast<int>(audio.samples.size()) / audio.channels;
    // Adding half a second's frames before the integer division rounds to the nearest second: at
    // 44100 Hz, 198450 frames give (198450 + 22050) / 44100 = 5, shown as 0:05.
    const int seconds = (frames + audio.sampleRate / 2) / audio.sampleRate;
    EXPECT_EQ(MainFrame()->StatusBar()->currentMessage().toStdString(),
              QStringLiteral("%1 に保存しました（長さ 0:%2）")
                  .arg(QString::fromStdString((Folder() / "song.flac").string()))
                  .arg(seconds, 2, 10, QLatin1Char('0'))
                  .toStdString());

    // Emptied so that the check at the end can tell whether the cancelled export wrote a message
    // of its own.
    MainFrame()->StatusBar()->clearMessage();
    ASSERT_TRUE(Trigger(cmd::ExportAudio)); // the file dialog cancelled
    EXPECT_EQ(fileRequests.size(), 2u);
    EXPECT_TRUE(boxTexts.empty());
    EXPECT_TRUE(MainFrame()->StatusBar()->currentMessage().isEmpty());
}

TEST_F(AudioExportTest, TheFilterChosenGivesTheBitsOfTheSamples) {
    StartWithSong(1);
    // The suffix chooses the container and the filter the sample size: the two WAV cases differ
    // only in the filter and must come out as 16 and 24 bits.
    const struct {
        const char* name;
        const char* filter;
        int format;
    } cases[] = {
        {"song.wav", "オーディオファイル(*.wav *.flac *.ogg)", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"song24.wav", "オーディオファイル 24ビット(*.wav *.flac)",
         SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"song24.flac", "オーディオファイル 24ビット(*.wav *.flac)",
         SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    };
    for (const auto& c : cases) {
        fileAnswers = {{PathIn(c.name), QString::fromUtf8(c.filter)}};

        ASSERT_TRUE(Trigger(cmd::ExportAudio));

        // The texts are not cleared between cases, so the list must still be empty when the Ogg
        // export adds its single box.
        EXPECT_TRUE(boxTexts.empty()) << c.name;
        const fixtures::AudioFile audio = fixtures::ReadAudioFile(Folder() / c.name);
        ASSERT_TRUE(audio.opened) << c.name;
        EXPECT_EQ(audio.format, c.format) << c.name;
    }
    // Ogg Vorbis has no bits to choose.
    fileAnswers = {
        {PathIn("song.ogg"), QStringLiteral("オーディオファイル 24ビット(*.wav *.flac)")}};
    // Trigger tells only that the command was enabled and run, so it is true for a refused export
    // as well.
    ASSERT_TRUE(Trigger(cmd::ExportAudio));
    EXPECT_EQ(boxTexts,
              QStringList{QStringLiteral("song.ogg を保存できませんでした。\n"
                                         "24ビットで保存できるのは WAV と FLAC だけです。")});
    EXPECT_FALSE(std::filesystem::exists(Folder() / "song.ogg"));
}

TEST_F(AudioExportTest, CancellingTheProgressLeavesNoFile) {
    StartWithSong(1000); // half an hour of sound: far from done when the click comes
    fileAnswers = {PathIn("song.wav")};
    CancelWhenTheProgressShows();

    ASSERT_TRUE(Trigger(cmd::ExportAudio));

    EXPECT_EQ(progressLabel_, QStringLiteral("オーディオファイルを保存しています..."));
    EXPECT_EQ(cancelText_, QStringLiteral("ｷｬﾝｾﾙ"));
    EXPECT_TRUE(boxTexts.empty());
    // The wildcards on both sides and the Hidden flag also catch a leftover working file, for
    // example one named .song.wav.tmp.
    EXPECT_EQ(QDir(PathIn("")).entryList({"*song*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AudioExportTest, AFailedRenderSaysWhichFileItCouldNotSave) {
    StartWithSong(1);
    // The first path fails on its folder, as SetUp creates only "preset"; the second fails on its
    // suffix, in a folder that exists.
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {"missing/song.wav", "song.wav を保存できませんでした。\n保存先のフォルダがありません。"},
        {"song.mp3",
         "song.mp3 を保存できませんでした。\n拡張子が .wav、.flac、.ogg のどれでもありません。"},
    };
    for (const auto& c : cases) {
        // The texts pile up over the whole test; without this the second case would also see the
        // first one's box.
        boxTexts.clear();
        fileAnswers = {PathIn(c.path)};

        ASSERT_TRUE(Trigger(cmd::ExportAudio));

        EXPECT_EQ(boxTexts, QStringList{QString::fromUtf8(c.says)});
        EXPECT_FALSE(std::filesystem::exists(Folder() / c.path));
    }
}

TEST_F(AudioExportTest, ASoundFontThatDoesNotLoadIsNamed) {
    // The program still starts with this path. The box list compared below covers start-up too, so
    // the missing sound font may be reported by the export alone.
    StartWithSong(1, "/nonexistent/gm.sf2");
    fileAnswers = {PathIn("song.wav")};

    ASSERT_TRUE(Trigger(cmd::ExportAudio));

    EXPECT_EQ(boxTexts, QStringList{QStringLiteral(
                            "song.wav を保存できませんでした。\n"
                            "サウンドフォント /nonexistent/gm.sf2 を読み込めませんでした。"
                            "サウンドフォントはﾌｧｲﾙメニューの「サウンド出力の設定」で選べます。")});
    EXPECT_FALSE(std::filesystem::exists(Folder() / "song.wav"));
}

TEST_F(AudioExportTest, TheSongsOwnFileIsNeverItsOutput) {
    StartWithSong(1);
    // The new song has no file yet, so Save asks for one and uses up this answer.
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    const std::filesystem::path song = Folder() / "song.vrl";
    const std::vector<std::uint8_t> saved = ReadFileBytes(song);
    // The link's name passes the suffix check and differs from the song's, so only following the
    // link shows that both are one file.
    std::filesystem::create_symlink(song, Folder() / "link.wav");
    fileAnswers = {PathIn("link.wav")};

    ASSERT_TRUE(Trigger(cmd::ExportAudio));

    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("link.wav を保存できませんでした。\n"
                                                   "書き出し元と同じファイルです。")});
    EXPECT_EQ(ReadFileBytes(song), saved);
}

TEST_F(AudioExportTest, NeedsASong) {
    StartWithSong(1);
    ASSERT_TRUE(Trigger(cmd::Close));
    // Trigger refreshes the command states first, so false here means that closing the song
    // disabled the export.
    EXPECT_FALSE(Trigger(cmd::ExportAudio));
}

} // namespace
