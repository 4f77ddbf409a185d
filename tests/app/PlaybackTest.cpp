// Playing the song and the patterns from the program: the start row, the focus following the
// play, loop playback, the playhead, an output that cannot be opened, shutdown in the middle of
// a song, and bars inserted and deleted. Every output is a recording.
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"
#include "platform/sound/Clock.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "playback/MidiFile.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/support/NotesPlayed.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

using fixtures::kNoteOnStatus;
using fixtures::NotesPlayed;

// Fast enough that a pattern of 16 steps takes some 80 ms.
constexpr std::int32_t kFastTempo = 3000;

// A song whose rows play patterns with one strong hit each, of `notes` in order.
void MakeSong(const std::vector<std::uint16_t>& notes, std::size_t rows) {
    std::vector<std::int32_t> ids;
    for (std::uint16_t note : notes) {
        const PatternPtr pattern = GetPatternRegistry().CreatePattern();
        pattern->SetAccent(0, note, ACCENT_STRONG);
        ids.push_back(pattern->id);
    }
    for (std::size_t row = 0; row < rows; ++row) {
        GetSong().SetEntry(row, {ids[row % ids.size()], ""});
    }
    GetSong().tempo.Set(SongDataLock(), kFastTempo);
}

// True once the `plays`-th play has closed its output and the thread takes requests again.
bool PlayEnded(const platform::MidiRecording& recording, int plays) {
    return QTest::qWaitFor(
        [&] { return recording.CloseCount() >= plays && GetPlayThread().busy == 0; }, 10000);
}

void ClickCell(GridControl& grid, int row, int col) {
    grid.EnsureVisible(row, col);
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(row, col, &rect));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void PressPlay(PatternEditor& view) {
    QTest::mouseClick(view.findChild<QPushButton*>(QString::number(PatternEditor::IDC_PLAY)),
                      Qt::LeftButton);
}

class AppPlaybackTest : public AppFixture {
protected:
    // A pattern window for a new pattern whose first instrument sounds on every one of its 16
    // steps, entered by clicks, at the fast tempo.
    PatternEditor& PatternOnEveryStep() {
        theApp.Windows().ActivateSongWindow();
        EXPECT_TRUE(Trigger(cmd::AddPattern));
        PatternEditor& view = *theApp.Windows().FindPatternDocument(0)->GetPatternView();
        for (int column = 1; column <= 16; ++column) {
            ClickCell(view.GetGrid(), 1, column);
        }
        GetSong().tempo.Set(SongDataLock(), kFastTempo);
        return view;
    }
};

TEST_F(AppPlaybackTest, PlayFromTheSelectionStartsAtTheFocusRowAndTheFocusFollows) {
    ASSERT_TRUE(StartApp());
    MakeSong({36, 38, 42}, 3);
    SongView()->RefreshFromSong();
    ClickCell(SongView()->GetGrid(), 3, 2);
    ASSERT_EQ(SongView()->GetGrid().GetFocusCell().row, 3);

    ASSERT_TRUE(Trigger(cmd::PlayFromSelection));
    ASSERT_TRUE(PlayEnded(recording, 1));
    EXPECT_EQ(NotesPlayed(recording), std::vector<int>{42});
    EXPECT_EQ(GetSong().playStartRow, 2);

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
    Song rows;
    rows.tempo.Set(SongDataLock(), GetSong().tempo);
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
    GridControl& grid = SongView()->GetGrid();
    const std::int32_t first = GetSong().entries[0].patternId;
    const std::int32_t second = GetSong().entries[1].patternId;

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
        throw platform::MidiOutputError(platform::MidiOutputError::Kind::OpenFailed, "none");
    });
    ASSERT_TRUE(StartApp());
    MakeSong({36}, 1);
    ASSERT_TRUE(Trigger(cmd::PlayFromStart));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !boxTexts.isEmpty(); }, 5000));
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("MIDIデバイスのOPENに失敗しました")});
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

QString PlayPositionShown() {
    auto* pane = theApp.GetMainFrame()->StatusBar()->findChild<QLabel*>("PlayPosition");
    return pane != nullptr && pane->isVisible() ? pane->text() : QString();
}

// Microseconds of each note-on from the first.
std::vector<std::int64_t> NoteOnTimes(const platform::MidiRecording& recording) {
    std::vector<std::int64_t> times;
    for (const auto& event : recording.Events()) {
        if ((event.message & 0xFF) == kNoteOnStatus) {
            times.push_back(times.empty() ? 0
                                          : platform::MicrosecondsBetween(
                                                recording.Events()[0].time, event.time));
        }
    }
    return times;
}

TEST_F(AppPlaybackTest, PatternWindowPlayLoopsOnOneGaplessTimelineUntilStop) {
    ASSERT_TRUE(StartApp());
    PatternEditor& view = PatternOnEveryStep();
    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    EXPECT_TRUE(Action(cmd::LoopPlayback)->isChecked());

    PressPlay(view);
    ASSERT_TRUE(QTest::qWaitFor([this] { return NotesPlayed(recording).size() > 3 * 16; }, 10000));
    ASSERT_TRUE(Trigger(cmd::Stop));
    const std::size_t sentBeforeStop = NotesPlayed(recording).size();
    ASSERT_TRUE(PlayEnded(recording, 1));

    // The step in flight at most, then the output closes: nothing is reopened between passes.
    EXPECT_LE(NotesPlayed(recording).size(), sentBeforeStop + 1);
    EXPECT_EQ(recording.OpenCount(), 1);
    // Step k never sounds before its place k x 5 ms on the timeline, and no pass waits for a
    // closing (500 ms) or a start of its own.
    const std::int64_t step = 240000000 / (kFastTempo * 16);
    const std::vector<std::int64_t> times = NoteOnTimes(recording);
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_GE(times[k], static_cast<std::int64_t>(k) * step - 1000) << "step " << k;
        EXPECT_LT(times[k], static_cast<std::int64_t>(k) * step + 250000) << "step " << k;
    }
    QApplication::processEvents();
    EXPECT_EQ(view.PlayingColumn(), 0);
    EXPECT_EQ(PlayPositionShown(), QString());
}

TEST_F(AppPlaybackTest, AClickWhileLoopingIsHeardFromTheNextPassOn) {
    ASSERT_TRUE(StartApp());
    PatternEditor& view = PatternOnEveryStep();
    const int everyStep = GetDrumSet().instruments[0]->note;
    const int added = GetDrumSet().instruments[1]->note;
    ASSERT_LT(everyStep, added); // a step sends its notes in ascending order
    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    PressPlay(view);
    ASSERT_TRUE(QTest::qWaitFor([this] { return NotesPlayed(recording).size() >= 3; }, 10000));

    ClickCell(view.GetGrid(), 2, 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::count(NotesPlayed(recording), added) >= 2; }, 10000));
    ASSERT_TRUE(Trigger(cmd::Stop));
    ASSERT_TRUE(PlayEnded(recording, 1));

    // The new hit sounds on the first step of the passes after the click, right after that
    // step's old hit.
    const std::vector<int> notes = NotesPlayed(recording);
    std::size_t passesBefore = 0;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        if (notes[k] == added) {
            ASSERT_GT(k, 0u);
            EXPECT_EQ(notes[k - 1], everyStep);
            EXPECT_EQ((k - passesBefore) % 16, 1u) << "note " << k;
            ++passesBefore;
        }
    }
    EXPECT_EQ(recording.OpenCount(), 1);
}

TEST_F(AppPlaybackTest, ALoopingPatternFallsSilentOnceItIsDeleted) {
    ASSERT_TRUE(StartApp());
    PatternEditor& view = PatternOnEveryStep();
    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    PressPlay(view);
    ASSERT_TRUE(QTest::qWaitFor([this] { return NotesPlayed(recording).size() >= 3; }, 10000));

    const std::size_t sentBeforeDelete = NotesPlayed(recording).size();
    theApp.DeletePattern(*view.GetDocument()->GetPattern());
    // The pass under way ends, no other begins.
    ASSERT_TRUE(PlayEnded(recording, 1));
    EXPECT_LE(NotesPlayed(recording).size(), sentBeforeDelete + 16);
}

TEST_F(AppPlaybackTest, WithoutLoopPlaybackAPatternWindowPlaysItsPatternOnce) {
    ASSERT_TRUE(StartApp());
    PatternEditor& view = PatternOnEveryStep();
    ASSERT_FALSE(Action(cmd::LoopPlayback)->isChecked());

    PressPlay(view);
    ASSERT_TRUE(PlayEnded(recording, 1));

    EXPECT_EQ(NotesPlayed(recording).size(), 16u);
}

TEST_F(AppPlaybackTest, ALoopingSongRepeatsFromItsStartRowUntilStop) {
    const struct {
        const char* what;
        int command;
        int focusRow; // of the song grid
        std::vector<int> cycle;
    } cases[] = {
        {"from the start", cmd::PlayFromStart, 3, {36, 38, 42}},
        {"from the selection", cmd::PlayFromSelection, 2, {38, 42}},
    };
    ASSERT_TRUE(StartApp());
    MakeSong({36, 38, 42}, 3);
    SongView()->RefreshFromSong();
    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int plays = recording.CloseCount();
        const std::size_t before = NotesPlayed(recording).size();
        ClickCell(SongView()->GetGrid(), c.focusRow, 2);

        ASSERT_TRUE(Trigger(c.command));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return NotesPlayed(recording).size() >= before + 2 * c.cycle.size() + 1; },
            10000));
        ASSERT_TRUE(Trigger(cmd::Stop));
        ASSERT_TRUE(PlayEnded(recording, plays + 1));

        const std::vector<int> notes = NotesPlayed(recording);
        for (std::size_t k = before; k < notes.size(); ++k) {
            EXPECT_EQ(notes[k], c.cycle[(k - before) % c.cycle.size()]) << "note " << k;
        }
        QApplication::processEvents();
        EXPECT_EQ(SongView()->PlayingBar(), -1);
    }
    EXPECT_EQ(recording.OpenCount(), 2);
}

// An output that holds the play thread in each send until the test lets it go on, and where it
// closes the output while the test holds closes.
class HeldSends {
public:
    platform::MidiOutputOpener Opener(platform::MidiRecording& recording) {
        return [this, &recording] {
            return std::make_unique<Output>(recording.Open(platform::SystemClock()), *this);
        };
    }
    // Blocks until send `index` (0-based) waits.
    void WaitUntilHeld(int index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_ > index; });
    }
    // Lets the waiting send go on.
    void LetGo() { Allow(allowed_ + 1); }
    // Lets every send and close go on from now on.
    void LetAllGo() {
        {
            std::lock_guard lock(mutex_);
            holdsCloses_ = false;
        }
        Allow(std::numeric_limits<int>::max());
    }
    // Holds the next closes until LetAllGo.
    void HoldCloses() {
        std::lock_guard lock(mutex_);
        holdsCloses_ = true;
    }
    // Blocks until a close waits.
    void WaitUntilCloseHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closeHeld_; });
    }

private:
    class Output final : public platform::MidiOutput {
    public:
        Output(std::unique_ptr<platform::MidiOutput> recorded, HeldSends& sends)
            : recorded_(std::move(recorded)), sends_(sends) {}
        ~Output() override { sends_.HoldClose(); }
        Output(const Output&) = delete;
        Output& operator=(const Output&) = delete;
        void Send(std::uint32_t message) override {
            recorded_->Send(message);
            sends_.Hold();
        }

    private:
        std::unique_ptr<platform::MidiOutput> recorded_;
        HeldSends& sends_;
    };

    void HoldClose() {
        std::unique_lock lock(mutex_);
        closeHeld_ = holdsCloses_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holdsCloses_; });
        closeHeld_ = false;
    }

    void Hold() {
        std::unique_lock lock(mutex_);
        const int index = held_++;
        changed_.notify_all();
        changed_.wait(lock, [&] { return allowed_ > index; });
    }
    void Allow(int allowed) {
        {
            std::lock_guard lock(mutex_);
            allowed_ = allowed;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    int allowed_ = 0;
    bool holdsCloses_ = false;
    bool closeHeld_ = false;
};

class HeldPlaybackTest : public AppPlaybackTest {
protected:
    void SetUp() override {
        AppPlaybackTest::SetUp();
        platform::SetDefaultMidiOutputOpener(sends.Opener(recording));
    }
    void TearDown() override {
        sends.LetAllGo();
        AppPlaybackTest::TearDown();
    }

    HeldSends sends;
};

// A play asked right after a stop, while the thread still finishes the song before (its step,
// then its closing wait), is played as soon as the thread is free; a second stop drops it.
struct PlayAfterStop {
    const char* what;
    bool whileClosing; // asked during the closing wait, else while the stop ends the step
    enum class Play { FromStart, FromSelection, PatternWindow } play;
    bool stopAgain;
    friend void PrintTo(const PlayAfterStop& c, std::ostream* out) { *out << c.what; }
};

class PlayAfterStopTest : public HeldPlaybackTest,
                          public ::testing::WithParamInterface<PlayAfterStop> {};

TEST_P(PlayAfterStopTest, StartsOnceTheThreadIsFree) {
    using Play = PlayAfterStop::Play;
    const PlayAfterStop& c = GetParam();
    ASSERT_TRUE(StartApp());
    PatternEditor& view = PatternOnEveryStep();
    const int everyStep = GetDrumSet().instruments[0]->note;
    MakeSong({36, 38, 42}, 3);
    SongView()->RefreshFromSong();
    ASSERT_TRUE(Trigger(cmd::PlayFromStart));
    sends.WaitUntilHeld(0);

    ASSERT_TRUE(Trigger(cmd::Stop));
    if (c.whileClosing) {
        sends.LetAllGo();
        ASSERT_TRUE(QTest::qWaitFor([] { return GetPlayThread().closing != 0; }, 10000));
        // The play asked for cuts the closing wait short; the old output's close then waits
        // for the test, so that a second stop comes before the thread is free.
        sends.HoldCloses();
    }
    // The focus follows the bars the first play was heard in until its stop: the selection is
    // made after it.
    ClickCell(SongView()->GetGrid(), 3, 2); // the third bar
    switch (c.play) {
    case Play::FromStart:
        ASSERT_TRUE(Trigger(cmd::PlayFromStart));
        break;
    case Play::FromSelection:
        ASSERT_TRUE(Trigger(cmd::PlayFromSelection));
        break;
    case Play::PatternWindow:
        PressPlay(view);
        break;
    }
    if (c.whileClosing) {
        sends.WaitUntilCloseHeld();
    }
    if (c.stopAgain) {
        ASSERT_TRUE(Trigger(cmd::Stop));
    }
    sends.LetAllGo();
    const int plays = c.stopAgain ? 1 : 2;
    ASSERT_TRUE(PlayEnded(recording, plays));

    std::vector<int> expected{36};
    if (!c.stopAgain) {
        switch (c.play) {
        case Play::FromStart:
            expected.insert(expected.end(), {36, 38, 42});
            break;
        case Play::FromSelection:
            expected.push_back(42);
            break;
        case Play::PatternWindow:
            expected.insert(expected.end(), 16, everyStep);
            break;
        }
    }
    EXPECT_EQ(NotesPlayed(recording), expected);
    EXPECT_EQ(recording.OpenCount(), plays);
    EXPECT_EQ(recording.CloseCount(), plays);
}

INSTANTIATE_TEST_SUITE_P(
    ToolbarAndWindow, PlayAfterStopTest,
    ::testing::Values(PlayAfterStop{"FromStartAsTheStopEndsTheStep", false,
                                    PlayAfterStop::Play::FromStart, false},
                      PlayAfterStop{"FromStartWhileTheOutputCloses", true,
                                    PlayAfterStop::Play::FromStart, false},
                      PlayAfterStop{"FromSelectionWhileTheOutputCloses", true,
                                    PlayAfterStop::Play::FromSelection, false},
                      PlayAfterStop{"PatternWindowPlayWhileTheOutputCloses", true,
                                    PlayAfterStop::Play::PatternWindow, false},
                      PlayAfterStop{"StoppedAgainBeforeTheThreadIsFree", false,
                                    PlayAfterStop::Play::FromStart, true},
                      PlayAfterStop{"StoppedAgainWhileTheOutputCloses", true,
                                    PlayAfterStop::Play::FromStart, true}),
    [](const ::testing::TestParamInfo<PlayAfterStop>& info) { return info.param.what; });

TEST_F(HeldPlaybackTest, ThePlayheadFollowsTheRecordedStepsAndGoesAtStop) {
    ASSERT_TRUE(StartApp());
    PatternEditor& view = PatternOnEveryStep();
    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    PressPlay(view);

    // Held in the send of step k, the player has told step k - 1 and no later one.
    for (int k = 1; k < 2 * 16 + 3; ++k) {
        sends.LetGo();
        sends.WaitUntilHeld(k);
        const int shown = (k - 1) % 16;
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.PlayingColumn() == shown + 1; }, 5000))
            << "step " << k - 1 << " shows column " << view.PlayingColumn();
        EXPECT_EQ(PlayPositionShown(),
                  QStringLiteral("小節 %1  ステップ %2/16").arg((k - 1) / 16 + 1).arg(shown + 1));
    }
    ASSERT_TRUE(Trigger(cmd::Stop));
    sends.LetAllGo();
    ASSERT_TRUE(PlayEnded(recording, 1));
    QApplication::processEvents();

    EXPECT_EQ(NotesPlayed(recording).size(), 2 * 16 + 3u);
    EXPECT_EQ(view.PlayingColumn(), 0);
    EXPECT_EQ(PlayPositionShown(), QString());
}

TEST_F(HeldPlaybackTest, TheSongWindowMarksThePlayingBar) {
    ASSERT_TRUE(StartApp());
    MakeSong({36, 38}, 3);
    SongView()->RefreshFromSong();
    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    ASSERT_TRUE(Trigger(cmd::PlayFromStart));

    // Each row sounds on its first step only: held there, the player has told the last step
    // of the row before, and the focus is on the bar heard, not on the one handed over.
    for (int k = 1; k < 5; ++k) {
        sends.LetGo();
        sends.WaitUntilHeld(k);
        const int row = (k - 1) % 3;
        EXPECT_TRUE(QTest::qWaitFor([&] { return SongView()->PlayingBar() == row; }, 5000))
            << "row " << row;
        EXPECT_EQ(PlayPositionShown(), QStringLiteral("小節 %1  ステップ 16/16").arg(row + 1));
        EXPECT_EQ(SongView()->GetGrid().GetFocusCell().row, row + 1);
    }
    ASSERT_TRUE(Trigger(cmd::Stop));
    sends.LetAllGo();
    ASSERT_TRUE(PlayEnded(recording, 1));
    QApplication::processEvents();

    EXPECT_EQ(SongView()->PlayingBar(), -1);
    EXPECT_EQ(PlayPositionShown(), QString());
}

} // namespace
