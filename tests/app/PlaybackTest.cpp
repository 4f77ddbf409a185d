// Playing the song from the program: the start row, the focus following the play, an output
// that cannot be opened, shutdown in the middle of a song, and bars inserted and deleted. Every
// output is a recording.
#include "AppFixture.h"
#include "app/CVorrelApp.h"
#include "editors/CDrumMainView.h"
#include "grid/CGridCtrl.h"
#include "platform/sound/Clock.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "playback/MidiFile.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"
#include "songdata/Melody.h"
#include "songdata/PatternFactory.h"

#include <QApplication>
#include <QTest>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

constexpr std::uint32_t kNoteOnStatus = 0x99;
// Fast enough that a pattern of 16 steps takes some 80 ms.
constexpr std::int32_t kFastTempo = 3000;

// A song whose rows play patterns with one strong hit each, of `notes` in order.
void MakeSong(const std::vector<std::uint16_t>& notes, std::size_t rows) {
    std::vector<std::int32_t> ids;
    for (std::uint16_t note : notes) {
        const MeasurePtr pattern = GetPatternFactory().CreatePattern();
        pattern->SetAccent(0, note, ACCENT_STRONG);
        ids.push_back(pattern->id);
    }
    for (std::size_t row = 0; row < rows; ++row) {
        GetMelody().SetEntry(row, {ids[row % ids.size()], ""});
    }
    GetMelody().tempo.Set(SongDataLock(), kFastTempo);
}

std::vector<int> NotesPlayed(const platform::MidiRecording& recording) {
    std::vector<int> notes;
    for (const auto& event : recording.Events()) {
        if ((event.message & 0xFF) == kNoteOnStatus) {
            notes.push_back(static_cast<int>((event.message >> 8) & 0x7F));
        }
    }
    return notes;
}

// True once the `plays`-th play has closed its output and the thread takes requests again.
bool PlayEnded(const platform::MidiRecording& recording, int plays) {
    return QTest::qWaitFor(
        [&] { return recording.CloseCount() >= plays && GetPlayThread().busy == 0; }, 10000);
}

void ClickCell(CGridCtrl& grid, int row, int col) {
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(row, col, &rect));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

using AppPlaybackTest = AppFixture;

TEST_F(AppPlaybackTest, PlayFromTheSelectionStartsAtTheFocusRowAndTheFocusFollows) {
    ASSERT_TRUE(StartApp());
    MakeSong({36, 38, 42}, 3);
    SongView()->RefreshFromSong();
    ClickCell(SongView()->GetGrid(), 3, 2);
    ASSERT_EQ(SongView()->GetGrid().GetFocusCell().row, 3);

    ASSERT_TRUE(Trigger(cmd::PlayFromSelection));
    ASSERT_TRUE(PlayEnded(recording, 1));
    EXPECT_EQ(NotesPlayed(recording), std::vector<int>{42});
    EXPECT_EQ(GetMelody().playStartRow, 2);

    ASSERT_TRUE(Trigger(cmd::PlayFromStart));
    ASSERT_TRUE(PlayEnded(recording, 2));
    QApplication::processEvents();
    EXPECT_EQ(NotesPlayed(recording), (std::vector<int>{42, 36, 38, 42}));
    // The focus stays on the last row played.
    EXPECT_EQ(SongView()->GetGrid().GetFocusCell().row, 3);
    EXPECT_EQ(SongView()->GetGrid().GetFocusCell().col, 1);
}

std::vector<char> FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The MIDI file of a song whose rows play `ids`, with the tempo and velocities of the song.
std::vector<char> MidiFileOfRows(const std::vector<std::int32_t>& ids, const QString& path) {
    Melody rows;
    rows.tempo.Set(SongDataLock(), GetMelody().tempo);
    for (std::size_t row = 0; row < ids.size(); ++row) {
        rows.SetEntry(row, {ids[row], ""});
    }
    EXPECT_TRUE(WriteMidiFile(rows, path.toStdString()));
    return FileBytes(path);
}

TEST_F(AppPlaybackTest, InsertedAndDeletedBarsArePlayedAndExported) {
    ASSERT_TRUE(StartApp());
    MakeSong({36, 38}, 2);
    SongView()->RefreshFromSong();
    CGridCtrl& grid = SongView()->GetGrid();
    const std::int32_t first = GetMelody().entries[0].patternId;
    const std::int32_t second = GetMelody().entries[1].patternId;

    // Above the second bar comes a bar of its pattern.
    ClickCell(grid, 2, 1);
    ASSERT_TRUE(Trigger(cmd::InsertBar));
    ASSERT_TRUE(Trigger(cmd::PlayFromStart));
    ASSERT_TRUE(PlayEnded(recording, 1));
    EXPECT_EQ(NotesPlayed(recording), (std::vector<int>{36, 38, 38}));
    fileAnswers = {PathIn("inserted.mid")};
    ASSERT_TRUE(Trigger(cmd::ExportMidi));
    EXPECT_EQ(FileBytes(PathIn("inserted.mid")),
              MidiFileOfRows({first, second, second}, PathIn("expected.mid")));

    ClickCell(grid, 1, 1);
    ASSERT_TRUE(Trigger(cmd::DeleteBar));
    ASSERT_TRUE(Trigger(cmd::PlayFromStart));
    ASSERT_TRUE(PlayEnded(recording, 2));
    EXPECT_EQ(NotesPlayed(recording), (std::vector<int>{36, 38, 38, 38, 38}));
    fileAnswers = {PathIn("deleted.mid")};
    ASSERT_TRUE(Trigger(cmd::ExportMidi));
    EXPECT_EQ(FileBytes(PathIn("deleted.mid")),
              MidiFileOfRows({second, second}, PathIn("expected.mid")));
}

TEST_F(AppPlaybackTest, AnOutputThatCannotBeOpenedIsReportedOnTheWindowThread) {
    platform::SetDefaultMidiOutputOpener([]() -> std::unique_ptr<platform::MidiOutput> {
        throw platform::MidiOutputError(platform::MidiOutputError::Kind::NoDevice, "none");
    });
    ASSERT_TRUE(StartApp());
    MakeSong({36}, 1);
    ASSERT_TRUE(Trigger(cmd::PlayFromStart));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !boxTexts.isEmpty(); }, 5000));
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("MIDIデバイスが見つかりません")});
    // The thread accepts the next request.
    EXPECT_TRUE(QTest::qWaitFor([] { return GetPlayThread().busy == 0; }, 5000));
}

TEST_F(AppPlaybackTest, ShutdownInTheMiddleOfASongStopsThePlayFirst) {
    ASSERT_TRUE(StartApp());
    MakeSong({36, 38}, 1000);
    ASSERT_TRUE(Trigger(cmd::PlayFromStart));
    ASSERT_TRUE(QTest::qWaitFor([this] { return NotesPlayed(recording).size() >= 2; }, 5000));

    ExitApp();
    EXPECT_EQ(recording.CloseCount(), 1);
    const std::size_t played = recording.Events().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(recording.Events().size(), played);
    EXPECT_LT(NotesPlayed(recording).size(), 1000u);
}

} // namespace
