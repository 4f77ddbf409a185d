#include "playback/PlayThread.h"

#include "platform/sound/DefaultMidiOutput.h"
#include "tests/playback/FakeClock.h"
#include "tests/playback/PlaybackFixture.h"

#include <algorithm>
#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

using fixtures::Messages;
using fixtures::NoteOn;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A one-shot event one thread waits for and another raises.
class Signal {
public:
    // The flag is never lowered again, so a Wait that comes after Raise returns at once.
    void Raise() {
        {
            std::lock_guard lock(mutex_);
            raised_ = true;
        }
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers both a raise that came before the wait and a spurious wakeup.
        changed_.wait(lock, [this] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// Writes down the rows and positions it is told of; loops while `loop` is set; can hold the
// play thread at the first row.
class RowListener : public PlayListener {
public:
    // Atomic because the test thread sets it while the play thread may be asking for it.
    std::atomic<bool> loop{false};

    bool LoopPlayback() const override { return loop; }
    void OnPlayPositionMoved(const PlayPosition& position) override {
        std::lock_guard lock(mutex_);
        positions_.push_back(position);
    }
    std::vector<PlayPosition> Positions() const {
        std::lock_guard lock(mutex_);
        return positions_;
    }

    // The row is written down and the mutex released before the hold, so Rows() can be called
    // while the play thread is held here.
    void OnPositionChanged(int row) override {
        {
            std::lock_guard lock(mutex_);
            rows_.push_back(row);
        }
        // held_ makes the hold happen once; later rows pass straight through. Only the play thread
        // touches it.
        if (holdFirstRow_ && !held_) {
            held_ = true;
            reached_.Raise();
            released_.Wait();
        }
    }

    std::vector<int> Rows() const {
        std::lock_guard lock(mutex_);
        return rows_;
    }
    // Must be called before the request, since the play thread reads the flag without a lock.
    void HoldFirstRow() { holdFirstRow_ = true; }
    void WaitUntilHeld() { reached_.Wait(); }
    void Release() { released_.Raise(); }

private:
    mutable std::mutex mutex_;
    std::vector<int> rows_;
    std::vector<PlayPosition> positions_;
    bool holdFirstRow_ = false;
    bool held_ = false;
    Signal reached_;
    Signal released_;
};

class PlayThreadTest : public SongDataTest {
protected:
    void SetUp() override {
        SongDataTest::SetUp();
        thread_ = std::make_unique<PlayThread>(
            [this](const Exception& error) {
                {
                    std::lock_guard lock(errorMutex_);
                    errors_.push_back(error.message);
                }
                // Raised after the message is stored, so a test that wakes up on it finds the
                // message in Errors().
                errorReported_.Raise();
            },
            [this] { return OpenOutput(); }, clock_);
    }
    void TearDown() override {
        // The thread goes before the song data it plays. It also has to go here and not with the
        // members: a derived fixture's own members, which its OpenOutput uses, are destroyed
        // before thread_ would be.
        thread_.reset();
        SongDataTest::TearDown();
    }

    // Called on the play thread at each open. It is virtual so that derived fixtures can make the
    // opening fail or block.
    virtual std::unique_ptr<platform::MidiOutput> OpenOutput() { return recording_.Open(clock_); }

    // Patterns 3 and 5, each with one hit in slot 0 (notes 36 and 38); the song's rows.
    void MakeSong(std::initializer_list<int> rows) {
        const auto patterns = fixtures::RegisterPatterns({3, 5});
        patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
        patterns[1]->SetAccent(0, 38, ACCENT_WEAK);
        fixtures::SetRows(GetSong(), rows);
    }

    // After the output of a request has closed, until the thread takes requests again.
    void WaitUntilIdle() {
        // WaitForCloses can return while the play thread is still finishing the request. A new
        // request at that moment would find it busy and be dropped.
        while (thread_->busy != 0) {
            std::this_thread::yield();
        }
    }

    std::vector<std::string> Errors() {
        std::lock_guard lock(errorMutex_);
        return errors_;
    }

    FakeClock clock_;
    platform::MidiRecording recording_;
    RowListener listener_;
    std::mutex errorMutex_;
    std::vector<std::string> errors_;
    Signal errorReported_;
    std::unique_ptr<PlayThread> thread_;
};

TEST_F(PlayThreadTest, SongSkipsRowsWhosePatternIsMissing) {
    MakeSong({3, 7, 5});

    PlayFromStart(*thread_, GetSong(), &listener_);
    recording_.WaitForCloses(1);

    EXPECT_THAT(listener_.Rows(), ElementsAre(0, 2));
    const auto events = recording_.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, NoteOn(36, 127));
    EXPECT_EQ(events[1].message, NoteOn(38, 67));
    // The second pattern follows the first without a gap; the close waits half a second.
    EXPECT_EQ(MicrosOf(events[1].time), 2000000u);
    EXPECT_EQ(MicrosOf(recording_.LastCloseTime()), 4500000u);
}

TEST_F(PlayThreadTest, PlayFromSelectionStartsAtTheFocusedRow) {
    const struct {
        int focusRow;
        int startRow;
        std::vector<int> rows;
    } cases[] = {
        {3, 2, {2}},        // grid row 3 shows entry 2
        {0, 0, {0, 1, 2}},  // the heading row
        {-1, 0, {0, 1, 2}}, // no focus cell
        {4, 3, {}},         // the empty row after the last: nothing plays
    };
    MakeSong({3, 5, 3});
    for (const auto& c : cases) {
        RowListener listener;
        const int closes = recording_.CloseCount();

        PlayFromSelection(*thread_, GetSong(), c.focusRow, &listener);
        recording_.WaitForCloses(closes + 1);
        WaitUntilIdle();

        EXPECT_EQ(GetSong().playStartRow, c.startRow) << "focus row " << c.focusRow;
        EXPECT_EQ(listener.Rows(), c.rows) << "focus row " << c.focusRow;
    }
    EXPECT_EQ(recording_.OpenCount(), 4);
}

TEST_F(PlayThreadTest, RequestWhileBusyIsDroppedNotQueued) {
    const auto patterns = fixtures::RegisterPatterns({3, 5, 9});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    patterns[1]->SetAccent(0, 40, ACCENT_STRONG);
    patterns[2]->SetAccent(0, 50, ACCENT_STRONG);
    fixtures::SetRows(GetSong(), {3});
    listener_.HoldFirstRow();

    PlayFromStart(*thread_, GetSong(), &listener_);
    listener_.WaitUntilHeld();
    EXPECT_EQ(thread_->busy, 1);
    thread_->RequestPattern(patterns[1]);
    PlayFromStart(*thread_, GetSong(), &listener_);
    listener_.Release();
    recording_.WaitForCloses(1);
    WaitUntilIdle();
    thread_->RequestPattern(patterns[2]); // were anything queued, it would come first
    recording_.WaitForCloses(2);

    EXPECT_THAT(Messages(recording_), ElementsAre(NoteOn(36, 127), NoteOn(50, 127)));
    EXPECT_THAT(listener_.Rows(), ElementsAre(0));
}

// A play asked while the thread finishes the song before (its stop ends a step, or its last
// notes ring) waits for it, cuts its closing wait short and starts as the thread is free; a
// second stop drops it. The song's first row sounds 36 and 42 on its first three steps (125 ms
// each), its second row ends at 4 s; the play asked for sounds 38 once.
TEST_F(PlayThreadTest, APlayAskedWhileTheSongFinishesStartsAsTheThreadIsFree) {
    enum class Then { Play, PlayAndStop };
    const struct {
        const char* what;
        std::size_t atSleep; // the step's or closing slice's sleep during which the user acts
        bool stopFirst;
        Then then;
        std::size_t songNotes;
        std::vector<std::uint64_t> waitingPlayNotesAt;
        std::uint64_t lastCloseAt;
    } cases[] = {
        {"stop, then play as the stop ends the step", 2, true, Then::Play, 3, {375000}, 2875000},
        {"stop, play and stop again", 2, true, Then::PlayAndStop, 3, {}, 875000},
        {"play while the last notes ring", 33, false, Then::Play, 17, {4020000}, 6520000},
    };
    MakeSong({3, 5});
    const PatternPtr first = GetPatternRegistry().FindPattern(3);
    for (int slot = 3; slot < kSlotCount; slot += 3) {
        first->SetAccent(slot, 42, ACCENT_WEAK);
    }
    const PatternPtr asked = GetPatternRegistry().FindPattern(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock;
        platform::MidiRecording recording;
        RowListener listener;
        PlayThread* thread = nullptr;
        clock.onSleep = [&](std::size_t sleep) {
            if (sleep != c.atSleep) {
                return;
            }
            if (c.stopFirst) {
                StopPlaying(*thread, &listener);
            }
            thread->RequestPattern(asked);
            if (c.then == Then::PlayAndStop) {
                StopPlaying(*thread, &listener);
            }
        };
        PlayThread played(nullptr, recording.Opener(clock), clock);
        thread = &played;

        PlayFromStart(played, GetSong(), &listener);
        // The thread stays busy from the song's close through the waiting play's.
        recording.WaitForCloses(1);
        while (played.busy != 0) {
            std::this_thread::yield();
        }

        EXPECT_EQ(recording.CloseCount(), c.waitingPlayNotesAt.empty() ? 1 : 2);
        const auto events = recording.Events();
        ASSERT_EQ(events.size(), c.songNotes + c.waitingPlayNotesAt.size());
        for (std::size_t k = 0; k < c.waitingPlayNotesAt.size(); ++k) {
            const auto& event = events[c.songNotes + k];
            EXPECT_EQ(event.message, NoteOn(38, 67));
            EXPECT_EQ(MicrosOf(event.time), c.waitingPlayNotesAt[k]);
        }
        EXPECT_EQ(MicrosOf(recording.LastCloseTime()), c.lastCloseAt);
        EXPECT_FALSE(played.IsPlaying());
        // Each play's positions, its end the last of them, carry a number of the play's own.
        const auto positions = listener.Positions();
        const auto songEnd =
            std::ranges::find_if(positions, [](const PlayPosition& p) { return !p.IsPlaying(); });
        ASSERT_NE(songEnd, positions.end());
        for (auto position = positions.begin(); position != songEnd; ++position) {
            EXPECT_EQ(position->playId, songEnd->playId);
        }
        const std::vector<PlayPosition> waitingPlay(songEnd + 1, positions.end());
        EXPECT_EQ(waitingPlay.size(), c.waitingPlayNotesAt.empty() ? 0u : 16u + 1u);
        for (const PlayPosition& position : waitingPlay) {
            EXPECT_EQ(position.playId, waitingPlay.front().playId);
            EXPECT_NE(position.playId, songEnd->playId);
        }
    }
}

TEST_F(PlayThreadTest, StopWhileIdleDoesNotAffectTheNextPlay) {
    MakeSong({3, 5});

    StopPlaying(*thread_, &listener_);
    PlayFromStart(*thread_, GetSong(), &listener_);
    recording_.WaitForCloses(1);
    WaitUntilIdle();
    StopPlaying(*thread_, &listener_);
    PlayFromSelection(*thread_, GetSong(), 3, &listener_); // past the last row: nothing plays
    recording_.WaitForCloses(2);

    EXPECT_THAT(listener_.Rows(), ElementsAre(0, 1));
    EXPECT_EQ(recording_.Events().size(), 2u);
    EXPECT_EQ(MicrosOf(recording_.LastCloseTime()), 4500000u + 500000u); // both closing waits
}

TEST_F(PlayThreadTest, StopEndsThePatternAtItsNextStepAndStartsNoFurtherRow) {
    MakeSong({3, 5, 3});
    const PatternPtr first = GetPatternRegistry().FindPattern(3);
    for (int slot = 3; slot < kSlotCount; slot += 3) {
        first->SetAccent(slot, 42, ACCENT_WEAK);
    }
    clock_.onSleep = [this](std::size_t sleep) {
        if (sleep == 2) {
            StopPlaying(*thread_, &listener_);
        }
    };

    PlayFromStart(*thread_, GetSong(), &listener_);
    recording_.WaitForCloses(1);

    EXPECT_THAT(listener_.Rows(), ElementsAre(0));
    EXPECT_EQ(recording_.Events().size(), 3u);
    EXPECT_EQ(MicrosOf(recording_.LastCloseTime()), 3 * 125000u + 500000u);
}

TEST_F(PlayThreadTest, PatternPlaysWithTheSongsSettingsAndOutlivesItsDeletion) {
    Song& song = GetSong();
    song.tempo.Set(SongDataLock(), 60);
    song.strongVelocity.Set(SongDataLock(), 100);
    PatternPtr pattern = fixtures::RegisterPatterns({0})[0];
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        pattern->SetAccent(slot, 36, ACCENT_STRONG);
    }
    clock_.onSleep = [](std::size_t sleep) {
        if (sleep == 0) {
            ResetSongData(); // frees every registered pattern
        }
    };

    thread_->RequestPattern(std::move(pattern));
    recording_.WaitForCloses(1);

    const auto events = recording_.Events();
    ASSERT_EQ(events.size(), 16u);
    EXPECT_EQ(events[0].message, NoteOn(36, 100));
    EXPECT_EQ(MicrosOf(events[15].time), 15 * 250000u);
}

// Microseconds of each recorded event since the clock's start.
std::vector<std::uint64_t> EventTimes(const platform::MidiRecording& recording) {
    std::vector<std::uint64_t> times;
    for (const auto& event : recording.Events()) {
        times.push_back(MicrosOf(event.time));
    }
    return times;
}

TEST_F(PlayThreadTest, ALoopingPatternIsOneGaplessTimelineUntilStop) {
    const PatternPtr pattern = fixtures::RegisterPatterns({3})[0];
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        pattern->SetAccent(slot, 42, ACCENT_WEAK);
    }
    listener_.loop = true;
    clock_.onSleep = [this](std::size_t sleep) {
        if (sleep == 3 * 16 + 1) { // the second step of the fourth pass
            StopPlaying(*thread_, &listener_);
        }
    };

    PlayPatternOfWindow(*thread_, pattern, &listener_);
    recording_.WaitForCloses(1);
    WaitUntilIdle();

    std::vector<std::uint64_t> expected;
    for (std::uint64_t step = 0; step < 3 * 16 + 2; ++step) {
        expected.push_back(step * 125000);
    }
    EXPECT_EQ(EventTimes(recording_), expected);
    EXPECT_EQ(recording_.OpenCount(), 1);
    EXPECT_EQ(MicrosOf(recording_.LastCloseTime()), (3 * 16 + 2) * 125000u + 500000u);

    const std::vector<PlayPosition> positions = listener_.Positions();
    ASSERT_EQ(positions.size(), 3 * 16 + 2 + 1u);
    EXPECT_EQ(positions[0], (PlayPosition{3, -1, 0, 0, 16}));
    EXPECT_EQ(positions[17], (PlayPosition{3, -1, 1, 1, 16}));
    EXPECT_EQ(positions[49], (PlayPosition{3, -1, 3, 1, 16}));
    EXPECT_FALSE(positions.back().IsPlaying());
}

// Loops, and the second time it is asked gives the stop, as the stop command does: after the
// play thread's own test for a stop and before the next pass clears the player's flag.
class StopAtTheSecondPass : public RowListener {
public:
    explicit StopAtTheSecondPass(PlayThread& thread) : thread_(thread) {}
    bool LoopPlayback() const override {
        // Asked once after each pass, so the second question falls between the second and the
        // third pass. The counter is mutable because the method is const.
        if (++asked_ == 2) {
            // Both flags are needed: the next pass clears stopFlag on entry, and stopRequested is
            // what still tells of the stop afterwards.
            thread_.stopRequested = 1;
            thread_.player.stopFlag = 1;
        }
        return true;
    }

private:
    PlayThread& thread_;
    mutable int asked_ = 0;
};

TEST_F(PlayThreadTest, AStopAsAPassBeginsEndsItAtItsNextStep) {
    const PatternPtr pattern = fixtures::RegisterPatterns({3})[0];
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        pattern->SetAccent(slot, 42, ACCENT_WEAK);
    }
    StopAtTheSecondPass listener(*thread_);

    PlayPatternOfWindow(*thread_, pattern, &listener);
    recording_.WaitForCloses(1);

    EXPECT_EQ(recording_.Events().size(), 2 * 16 + 1u);
}

TEST_F(PlayThreadTest, EditsWhileLoopingAreHeardOnTheNextPassFromTheEndOfTheLast) {
    const PatternPtr pattern = fixtures::RegisterPatterns({3})[0];
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    pattern->SetAccent(24, 38, ACCENT_STRONG);
    listener_.loop = true;
    clock_.onSleep = [this, pattern](std::size_t sleep) {
        if (sleep == 10) { // in the first pass, past both hits
            GetSong().tempo.Set(SongDataLock(), 60);
            GetSong().strongVelocity.Set(SongDataLock(), 90);
            pattern->SetAccent(0, 50, ACCENT_STRONG);
        }
        if (sleep == 16 + 8) { // the second pass, on its second hit
            listener_.loop = false;
        }
    };

    PlayPatternOfWindow(*thread_, pattern, &listener_);
    recording_.WaitForCloses(1);

    EXPECT_THAT(Messages(recording_), ElementsAre(NoteOn(36, 127), NoteOn(38, 127), NoteOn(36, 90),
                                                  NoteOn(50, 90), NoteOn(38, 90)));
    // One measure at tempo 120 (2 s), then the second at 60 (4 s) from its end.
    EXPECT_THAT(EventTimes(recording_), ElementsAre(0u, 1000000u, 2000000u, 2000000u, 4000000u));
    EXPECT_EQ(MicrosOf(recording_.LastCloseTime()), 6000000u + 500000u);
}

TEST_F(PlayThreadTest, ALoopingSongRepeatsFromItsStartRow) {
    const struct {
        const char* what;
        std::initializer_list<int> rows;
        int focusRow;
        std::vector<int> played;
    } cases[] = {
        {"from the start", {3, 5}, -1, {0, 1, 0, 1, 0, 1}},
        {"from the selection", {3, 5, 3}, 3, {2, 2, 2, 2, 2, 2}},
        {"rows without patterns", {7, 7}, -1, {}},
        {"past the last row", {3}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSong(c.rows);
        RowListener listener;
        listener.loop = true;
        const std::size_t sixthMeasure = clock_.Sleeps().size() + 5 * 16;
        clock_.onSleep = [this, &listener, sixthMeasure](std::size_t sleep) {
            if (sleep == sixthMeasure) {
                StopPlaying(*thread_, &listener);
            }
        };
        const int closes = recording_.CloseCount();
        const std::size_t sent = recording_.Events().size();

        PlayFromSelection(*thread_, GetSong(), c.focusRow, &listener);
        recording_.WaitForCloses(closes + 1);
        WaitUntilIdle();

        EXPECT_EQ(listener.Rows(), c.played);
        EXPECT_EQ(recording_.Events().size() - sent, c.played.size());
    }
}

class FailingOpenTest : public PlayThreadTest {
protected:
    std::unique_ptr<platform::MidiOutput> OpenOutput() override {
        // The first open finds 1 and throws; later ones find 0 or less and succeed.
        if (failuresLeft_-- > 0) {
            throw platform::MidiOutputError(platform::MidiOutputError::Kind::OpenFailed, "none");
        }
        return recording_.Open(clock_);
    }

    std::atomic<int> failuresLeft_{1};
};

TEST_F(FailingOpenTest, OpenFailureIsReportedAndTheThreadPlaysAgain) {
    MakeSong({3});

    PlayFromStart(*thread_, GetSong(), &listener_);
    errorReported_.Wait();
    WaitUntilIdle();
    PlayFromStart(*thread_, GetSong(), &listener_);
    recording_.WaitForCloses(1);

    EXPECT_THAT(Errors(), ElementsAre("MIDIデバイスのOPENに失敗しました"));
    EXPECT_THAT(listener_.Rows(), ElementsAre(0));
    EXPECT_EQ(recording_.OpenCount(), 1);
}

struct StopWhileOpeningCase {
    const char* name;
    bool song; // else a pattern
    bool quit; // else the stop command
};

// GoogleTest finds this by argument type and shows the case's name instead of its raw bytes.
void PrintTo(const StopWhileOpeningCase& c, std::ostream* out) {
    *out << c.name;
}

// An output whose opening blocks until the test releases it, as the built-in synth does while
// it loads its sound font.
class BlockingOpenTest : public PlayThreadTest,
                         public ::testing::WithParamInterface<StopWhileOpeningCase> {
protected:
    std::unique_ptr<platform::MidiOutput> OpenOutput() override {
        // Tells the test that the play thread is now inside the open, then stays there until
        // released.
        opening_.Raise();
        released_.Wait();
        return recording_.Open(clock_);
    }

    Signal opening_;
    Signal released_;
};

// Once the output has opened, nothing plays and it closes at once: no step and no closing
// wait, which at tempo 60 came to 4.5 s.
TEST_P(BlockingOpenTest, StopWhileTheOutputOpensPlaysNothingAndClosesAtOnce) {
    const StopWhileOpeningCase c = GetParam();
    MakeSong({3, 5});
    GetSong().tempo.Set(SongDataLock(), 60);
    if (c.song) {
        PlayFromStart(*thread_, GetSong(), &listener_);
    } else {
        thread_->RequestPattern(GetPatternRegistry().FindPattern(3));
    }
    opening_.Wait();

    std::thread quitter;
    if (c.quit) {
        quitter = std::thread([this] { thread_->Quit(); });
        while (thread_->player.stopFlag == 0) { // until Quit has raised the flags
            std::this_thread::yield();
        }
    } else {
        StopPlaying(*thread_, &listener_);
    }
    released_.Raise();
    recording_.WaitForCloses(1);
    if (quitter.joinable()) {
        quitter.join();
    }

    EXPECT_THAT(recording_.Events(), IsEmpty());
    EXPECT_THAT(listener_.Rows(), IsEmpty());
    EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(StopOrQuit, BlockingOpenTest,
                         ::testing::Values(StopWhileOpeningCase{"StopPattern", false, false},
                                           StopWhileOpeningCase{"StopSong", true, false},
                                           StopWhileOpeningCase{"QuitPattern", false, true},
                                           StopWhileOpeningCase{"QuitSong", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayThreadTest, QuitStopsThePlayAndWaitsForTheThread) {
    MakeSong({3, 3, 3, 3, 3, 3, 3, 3});
    Signal playing;
    clock_.onSleep = [&](std::size_t sleep) {
        if (sleep == 1) {
            playing.Raise();
            while (thread_->player.stopFlag == 0) { // until Quit has raised the flags
                std::this_thread::yield();
            }
        }
    };
    PlayFromStart(*thread_, GetSong(), &listener_);
    playing.Wait();

    thread_->Quit();

    EXPECT_EQ(recording_.CloseCount(), 1);
    EXPECT_EQ(MicrosOf(recording_.LastCloseTime()), 2 * 125000u); // no closing wait
    EXPECT_EQ(thread_->busy, 0);
    EXPECT_THAT(listener_.Rows(), ElementsAre(0));
    thread_->RequestPattern(GetPatternRegistry().FindPattern(3)); // ignored: no thread any more
    EXPECT_EQ(recording_.OpenCount(), 1);
}

TEST(ProcessPlayThreadTest, ReportsOpenErrorsToTheProcessHandlerAndQuits) {
    platform::SetDefaultMidiOutputOpener([]() -> std::unique_ptr<platform::MidiOutput> {
        throw platform::MidiOutputError(platform::MidiOutputError::Kind::OpenFailed, "busy");
    });
    std::mutex mutex;
    std::vector<std::string> errors;
    Signal reported;
    SetPlayErrorHandler([&](const Exception& error) {
        {
            std::lock_guard lock(mutex);
            errors.push_back(error.message);
        }
        reported.Raise();
    });

    PlayThread& thread = GetPlayThread();
    EXPECT_EQ(&GetPlayThread(), &thread);
    PlayFromStart(thread, GetSong(), nullptr);
    reported.Wait();
    QuitPlayThread();

    SetPlayErrorHandler(nullptr);
    platform::SetDefaultMidiOutputOpener(nullptr);
    DestroySongData();
    EXPECT_THAT(errors, ElementsAre("MIDIデバイスのOPENに失敗しました"));
}

} // namespace
