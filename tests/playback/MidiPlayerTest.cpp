#include "playback/MidiPlayer.h"

#include "platform/sound/RecordingMidiOutput.h"
#include "tests/playback/FakeClock.h"
#include "tests/playback/PlaybackFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using fixtures::Bytes;
using fixtures::Hex;
using fixtures::MessageBytes;
using fixtures::Messages;
using fixtures::NoteOn;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MidiPlayerTest : public ::testing::Test {
protected:
    // Song data is shared by the whole process, so it is cleared on both sides of a test. TearDown
    // runs before the members are destroyed, so the player still exists when the data goes.
    void SetUp() override { DestroySongData(); }
    void TearDown() override { DestroySongData(); }

    // A player on the recording output, opened at the clock's current time.
    MidiPlayer& OpenPlayer(int tempo = 120, int strong = 127, int weak = 67) {
        // A second call in one test destroys the player of the first, so a reference returned
        // earlier must not be used after it.
        player_ = std::make_unique<MidiPlayer>(recording_.Opener(clock_), clock_);
        player_->tempo = tempo;
        player_->strongVelocity = strong;
        player_->weakVelocity = weak;
        player_->Open();
        return *player_;
    }

    // Microseconds of each recorded event since the clock's start.
    std::vector<std::uint64_t> EventTimes() const {
        std::vector<std::uint64_t> times;
        for (const auto& event : recording_.Events()) {
            times.push_back(MicrosOf(event.time));
        }
        return times;
    }

    // The player works on the clock and the recording. Members are destroyed in reverse order, so
    // player_ stays last.
    FakeClock clock_;
    platform::MidiRecording recording_;
    std::unique_ptr<MidiPlayer> player_;
};

// A MIDI output whose sends take time: `cost(note)` each. Writes down when each send began.
class SlowOutput final : public platform::MidiOutput {
public:
    using Cost = std::function<std::chrono::microseconds(int note)>;
    // The list of times belongs to the caller, since the player owns the output and the test reads
    // the times after playing.
    SlowOutput(FakeClock& clock, Cost cost, std::vector<std::uint64_t>& sendTimes)
        : clock_(clock), cost_(std::move(cost)), sendTimes_(sendTimes) {}

    void Send(std::uint32_t message) override {
        // Noted before the clock advances, so the entry is the start of the send and not its end.
        sendTimes_.push_back(clock_.Micros());
        // The note is the second lowest byte: 0x7F2499 >> 8 & 0x7F gives 0x24, note 36.
        clock_.Advance(cost_(message >> 8 & 0x7F));
    }

private:
    FakeClock& clock_;
    Cost cost_;
    std::vector<std::uint64_t>& sendTimes_;
};

// The stride is the number of slots from one step to the next, 48 / division for the regular
// divisions: 3 for 16, 2 for 24, 1 for 48.
struct StepCase {
    int tempo;
    int division;
    int stride;
    int beatsPerMinute; // the tempo a damaged one counts as
};

class StepTimingTest : public MidiPlayerTest, public ::testing::WithParamInterface<StepCase> {};

// Every slot holds a hit whose note tells the slot: the slots played show the stride, and the
// step start times, measure after measure for 10,000 steps, stay on the exact timeline: step k
// of a measure at k x 240000 / (tempo x division) ms, a measure every 240000 / tempo ms.
TEST_P(StepTimingTest, PlaysEveryStrideSlotOnTheExactTimelineWithoutDrift) {
    const StepCase c = GetParam();
    Pattern pattern;
    pattern.division.Set(SongDataLock(), c.division);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        pattern.SetAccent(slot, static_cast<std::uint16_t>(35 + slot), ACCENT_STRONG);
    }
    const int stepsPerMeasure = kSlotCount / c.stride;
    const int measures = (10000 + stepsPerMeasure - 1) / stepsPerMeasure;

    MidiPlayer& player = OpenPlayer(c.tempo);
    for (int measure = 0; measure < measures; ++measure) {
        player.PlayPattern(pattern);
    }

    std::vector<std::uint32_t> firstMeasure;
    for (int slot = 0; slot < kSlotCount; slot += c.stride) {
        firstMeasure.push_back(NoteOn(35 + slot, 127));
    }
    const auto messages = Messages(recording_);
    ASSERT_EQ(messages.size(), std::size_t(measures) * stepsPerMeasure);
    EXPECT_EQ(std::vector(messages.begin(), messages.begin() + stepsPerMeasure), firstMeasure);
    // Exact times as fractions: 240000000 us x (slots from the start) / (tempo x 48).
    const auto exactMicros = [&](std::int64_t slots) {
        return static_cast<long double>(slots) * 240000000.0L / (c.beatsPerMinute * 48.0L);
    };
    const std::vector<std::uint64_t> times = EventTimes();
    for (std::size_t k = 0; k < times.size(); ++k) {
        const std::int64_t slots = std::int64_t(k / stepsPerMeasure) * kSlotCount +
                                   std::int64_t(k % stepsPerMeasure) * c.stride;
        const long double exact = exactMicros(slots);
        ASSERT_LE(times[k], exact) << "step " << k;
        ASSERT_GT(times[k] + 2, exact) << "step " << k;
    }
    const long double end = exactMicros(std::int64_t(measures) * kSlotCount);
    EXPECT_LE(clock_.Micros(), end);
    EXPECT_GT(clock_.Micros() + 2, end);
}

INSTANTIATE_TEST_SUITE_P(
    TempoByDivision, StepTimingTest,
    ::testing::Values(StepCase{60, 16, 3, 60}, StepCase{60, 24, 2, 60}, StepCase{60, 48, 1, 60},
                      StepCase{120, 16, 3, 120}, StepCase{120, 24, 2, 120},
                      StepCase{120, 48, 1, 120}, StepCase{180, 16, 3, 180},
                      StepCase{180, 24, 2, 180}, StepCase{180, 48, 1, 180}, StepCase{97, 24, 2, 97},
                      StepCase{133, 48, 1, 133},
                      // Only a damaged file holds these: other divisions step through every
                      // slot of the one measure; a tempo below 1 counts as 60.
                      StepCase{120, 7, 1, 120}, StepCase{120, 0, 1, 120}, StepCase{0, 16, 3, 60},
                      StepCase{-20, 48, 1, 60}));

TEST_F(MidiPlayerTest, SendsTheHitsOfOneSlotInOneStepWithTheirAccentVelocities) {
    Pattern pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    pattern.SetAccent(0, 42, ACCENT_WEAK);

    OpenPlayer(120, 127, 67).PlayPattern(pattern);

    const auto events = recording_.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(MessageBytes(events[0].message), Hex("99 24 7F"));
    EXPECT_EQ(MessageBytes(events[1].message), Hex("99 2A 43"));
    EXPECT_EQ(MicrosOf(events[1].time), MicrosOf(events[0].time));
}

TEST_F(MidiPlayerTest, KeepsDataBytesOfDamagedValuesWithinMidiRange) {
    Pattern pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    pattern.SetAccent(0, 42, ACCENT_WEAK);
    pattern.SetAccent(0, 200, ACCENT_STRONG);

    OpenPlayer(120, 300, -5).PlayPattern(pattern);

    EXPECT_THAT(Messages(recording_), ElementsAre(NoteOn(36, 127), NoteOn(42, 0)));
}

// Both velocities are set to 20, so the 7F in the message shows that PlayNote uses neither of
// them.
TEST_F(MidiPlayerTest, PlayNoteSendsOneFullVelocityNoteWithoutWaiting) {
    OpenPlayer(60, 20, 20).PlayNote(38);

    const auto events = recording_.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(MessageBytes(events[0].message), Hex("99 26 7F"));
    EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

TEST_F(MidiPlayerTest, EmptyPatternSendsNothingAndLastsAFullMeasure) {
    OpenPlayer(120).PlayPattern(Pattern());

    EXPECT_THAT(recording_.Events(), IsEmpty());
    EXPECT_EQ(clock_.Micros(), 2000000u);
}

TEST_F(MidiPlayerTest, StopDuringASleepEndsThePatternAfterThatSleep) {
    Pattern pattern;
    for (int slot = 0; slot < kSlotCount; slot += 3) {
        pattern.SetAccent(slot, 36, ACCENT_STRONG);
    }
    MidiPlayer& player = OpenPlayer(120);
    player.stopFlag = 1; // a stop before the pattern begins is cleared on entry
    clock_.onSleep = [&](std::size_t sleep) {
        if (sleep == 2) {
            player.stopFlag = 1;
        }
    };

    player.PlayPattern(pattern);

    EXPECT_EQ(recording_.Events().size(), 3u);
    EXPECT_EQ(clock_.Micros(), 3 * 125000u);
}

// Tempo 120, division 16: steps due every 125 ms. The first send takes `firstSendCost`, the
// others 0.3 ms each; the late steps go at once, every later one is on its own time again.
TEST_F(MidiPlayerTest, LateStepDelaysOnlyItself) {
    const struct {
        std::chrono::microseconds firstSendCost;
        std::vector<std::uint64_t> sendTimes; // of steps 0 to 3
    } cases[] = {
        {200ms, {0, 200000, 250000, 375000}},    // step 1 late
        {300ms, {0, 300000, 300300, 375000}},    // steps 1 and 2 late
        {124900us, {0, 125000, 250000, 375000}}, // just in time
        {0us, {0, 125000, 250000, 375000}},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        Pattern pattern;
        pattern.SetAccent(0, 36, ACCENT_STRONG);
        for (int slot = 3; slot < kSlotCount; slot += 3) {
            pattern.SetAccent(slot, 38, ACCENT_STRONG);
        }
        std::vector<std::uint64_t> sendTimes;
        const SlowOutput::Cost cost = [&](int note) {
            return note == 36 ? c.firstSendCost : std::chrono::microseconds(300us);
        };
        MidiPlayer player([&] { return std::make_unique<SlowOutput>(clock, cost, sendTimes); },
                          clock);
        player.tempo = 120;
        player.Open();

        player.PlayPattern(pattern);

        ASSERT_EQ(sendTimes.size(), 16u);
        EXPECT_EQ(std::vector(sendTimes.begin(), sendTimes.begin() + 4), c.sendTimes)
            << "first send " << c.firstSendCost.count() << " us";
        EXPECT_EQ(sendTimes[15], 15 * 125000u);
        EXPECT_EQ(clock.Micros(), 2000000u); // the measure ends on time
    }
}

TEST_F(MidiPlayerTest, EveryOpenStartsANewTimeline) {
    Pattern pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    MidiPlayer& player = OpenPlayer(180);
    player.PlayPattern(pattern);
    player.Close();
    clock_.Advance(123us);

    player.Open();
    player.PlayPattern(pattern);
    player.PlayPattern(pattern);

    // 240000 / 180 ms = 1333.333 ms a measure; the close waited 500 ms.
    EXPECT_THAT(EventTimes(), ElementsAre(0u, 1833456u, 1833456u + 1333333u));
}

TEST_F(MidiPlayerTest, StepTimesSurviveAWrapOfTheMillisecondCount) {
    clock_.Advance(std::chrono::milliseconds(0xFFFFFFFFull - 200));
    Pattern pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);

    OpenPlayer(120).PlayPattern(pattern);

    EXPECT_THAT(clock_.Sleeps(), Each(125ms));
    EXPECT_EQ(clock_.Sleeps().size(), 16u);
}

TEST_F(MidiPlayerTest, CloseReturnsNoSoonerThanHalfASecondAfterItIsCalled) {
    MidiPlayer& player = OpenPlayer();
    const std::uint64_t calledAt = clock_.Micros();

    player.Close();

    EXPECT_GE(MicrosOf(recording_.LastCloseTime()) - calledAt, 500000u);
    EXPECT_EQ(recording_.CloseCount(), 1);
    EXPECT_FALSE(player.IsOpen());
}

TEST_F(MidiPlayerTest, StopEndsTheClosingWait) {
    // The closing wait is made of 10 ms sleeps and looks for a stop between them: a stop in sleep
    // 20 ends it after 21 sleeps, 210 ms.
    const struct {
        int stopAtSleep; // -1: given before Close
        std::uint64_t closedAfter;
    } cases[] = {{-1, 0}, {0, 10000}, {20, 210000}};
    for (const auto& c : cases) {
        MidiPlayer& player = OpenPlayer();
        const std::uint64_t calledAt = clock_.Micros();
        // The clock keeps counting sleeps from case to case, so each case counts from here.
        const std::size_t firstSleep = clock_.Sleeps().size();
        player.stopFlag = c.stopAtSleep < 0 ? 1 : 0;
        clock_.onSleep = [&](std::size_t sleep) {
            // With -1 the unsigned sum names no sleep still to come, so the hook stays quiet in
            // that case.
            if (sleep == firstSleep + c.stopAtSleep) {
                player.stopFlag = 1;
            }
        };

        player.Close();

        EXPECT_EQ(MicrosOf(recording_.LastCloseTime()) - calledAt, c.closedAfter)
            << "stop at sleep " << c.stopAtSleep;
    }
}

TEST_F(MidiPlayerTest, OpenFailureRaisesTheDeviceMessageAndLeavesThePlayerClosed) {
    // The detail appears in the message for NoSoundFont and NoAudioOutput; for NoSequencer and
    // OpenFailed the text is fixed.
    const struct {
        platform::MidiOutputError::Kind kind;
        const char* detail;
        std::string message;
    } cases[] = {
        {platform::MidiOutputError::Kind::NoSoundFont, "/fonts/gm.sf2",
         "MIDIデバイスが見つかりません\nサウンドフォント /fonts/gm.sf2 "
         "を読み込めませんでした。ほかの出力はﾌｧｲﾙメニューの「サウンド出力の設定」で選べます。"},
        {platform::MidiOutputError::Kind::NoSequencer, "no ALSA sequencer",
         "MIDIデバイスが見つかりません\nALSAシーケンサを開けませんでした。ほかの出力は"
         "ﾌｧｲﾙメニューの「サウンド出力の設定」で選べます。"},
        {platform::MidiOutputError::Kind::OpenFailed, "busy", "MIDIデバイスのOPENに失敗しました"},
        {platform::MidiOutputError::Kind::NoAudioOutput, "pulseaudio, alsa",
         "MIDIデバイスが見つかりません\nオーディオ出力を開けませんでした（pulseaudio, alsa "
         "を試しました）。ほかの出力はﾌｧｲﾙメニューの「サウンド出力の設定」で選べます。"},
    };
    for (const auto& c : cases) {
        MidiPlayer player(
            [&]() -> std::unique_ptr<platform::MidiOutput> {
                throw platform::MidiOutputError(c.kind, c.detail);
            },
            clock_);
        try {
            player.Open();
            // Without this, an Open that returned normally would skip the comparison in the
            // handler unnoticed.
            ADD_FAILURE() << "Open did not raise";
        } catch (const Exception& error) {
            EXPECT_EQ(error.message, c.message);
        }
        EXPECT_FALSE(player.IsOpen());
    }
}

} // namespace

namespace {

constexpr auto kLookahead = platform::kScheduledLookahead;

// A player on a scheduled recording output: notes handed over kLookahead ahead.
class ScheduledPlayerTest : public MidiPlayerTest {
protected:
    MidiPlayer& OpenScheduledPlayer(int tempo) {
        player_ = std::make_unique<MidiPlayer>(recording_.Opener(clock_, kLookahead), clock_);
        player_->tempo = tempo;
        player_->Open();
        return *player_;
    }
};

class ScheduledStepTest : public ScheduledPlayerTest,
                          public ::testing::WithParamInterface<StepCase> {};

// Every step's notes are stamped with its exact place on the timeline, 10,000 steps on, and are
// handed over the lookahead before it (the timeline starts the lookahead after the play, so the
// first notes too): the thread sleeps at most once a step, between hand-overs, and a measure
// follows the one before without a gap.
TEST_P(ScheduledStepTest, StampsEveryStepExactlyAndHandsItOverTheLookaheadAhead) {
    const StepCase c = GetParam();
    Pattern pattern;
    pattern.division.Set(SongDataLock(), c.division);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        pattern.SetAccent(slot, static_cast<std::uint16_t>(35 + slot), ACCENT_STRONG);
    }
    const int stepsPerMeasure = kSlotCount / c.stride;
    const int measures = (10000 + stepsPerMeasure - 1) / stepsPerMeasure;

    MidiPlayer& player = OpenScheduledPlayer(c.tempo);
    for (int measure = 0; measure < measures; ++measure) {
        player.PlayPattern(pattern);
    }

    const auto events = recording_.Events();
    ASSERT_EQ(events.size(), std::size_t(measures) * stepsPerMeasure);
    for (std::size_t k = 0; k < events.size(); ++k) {
        const std::int64_t slots = std::int64_t(k / stepsPerMeasure) * kSlotCount +
                                   std::int64_t(k % stepsPerMeasure) * c.stride;
        const long double exact =
            static_cast<long double>(slots) * 240000000.0L / (c.beatsPerMinute * 48.0L);
        const std::uint64_t stamp = MicrosOf(events[k].stamp) - kLookahead.count();
        ASSERT_LE(stamp, exact) << "step " << k;
        ASSERT_GT(stamp + 2, exact) << "step " << k;
        ASSERT_EQ(MicrosOf(events[k].time), stamp) << "step " << k;
    }
    EXPECT_LE(clock_.Sleeps().size(), events.size()); // at most one sleep a step: no spin
    const long double end = static_cast<long double>(measures) * 240000000.0L / c.beatsPerMinute;
    EXPECT_LE(clock_.Micros(), end);
    EXPECT_GT(clock_.Micros() + 2, end);
}

INSTANTIATE_TEST_SUITE_P(TempoByDivision, ScheduledStepTest,
                         ::testing::Values(StepCase{60, 16, 3, 60}, StepCase{60, 24, 2, 60},
                                           StepCase{60, 48, 1, 60}, StepCase{120, 16, 3, 120},
                                           StepCase{120, 24, 2, 120}, StepCase{120, 48, 1, 120},
                                           StepCase{180, 16, 3, 180}, StepCase{180, 24, 2, 180},
                                           StepCase{180, 48, 1, 180}, StepCase{97, 24, 2, 97},
                                           StepCase{133, 48, 1, 133}, StepCase{300, 48, 1, 300},
                                           StepCase{0, 16, 3, 60}));

// A stop withdraws what was handed over and has not sounded: Stop, given at the start of sleep
// n (just after the hand-over of step n, the lookahead before it sounds), takes step n back at
// once; the flag alone is seen at the next hand-over, when step n has sounded. Nothing later is
// handed over. Tempo 120, division 16: step k is handed over at k x 125 ms.
TEST_F(ScheduledPlayerTest, StopWithdrawsWhatWasHandedOverAndNotYetSounded) {
    const struct {
        std::size_t stopAtSleep;
        bool byStop; // Stop(), else the flag alone
        std::vector<std::uint64_t> kept;
        std::vector<std::uint64_t> withdrawn;
    } cases[] = {
        {0, true, {}, {0}},
        {2, true, {0, 125000}, {250000}},
        {5, true, {0, 125000, 250000, 375000, 500000}, {625000}},
        {2, false, {0, 125000, 250000}, {}},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        platform::MidiRecording recording;
        Pattern pattern;
        for (int slot = 0; slot < kSlotCount; slot += 3) {
            pattern.SetAccent(slot, 36, ACCENT_STRONG);
        }
        MidiPlayer player(recording.Opener(clock, kLookahead), clock);
        player.Open();
        std::uint64_t stoppedAt = 0;
        clock.onSleep = [&](std::size_t sleep) {
            if (sleep == c.stopAtSleep) {
                stoppedAt = clock.Micros();
                if (c.byStop) {
                    player.Stop();
                } else {
                    player.stopFlag = 1;
                }
                if (c.byStop) { // withdrawn before the play thread wakes
                    EXPECT_EQ(recording.Withdrawn().size(), c.withdrawn.size());
                }
            }
        };

        player.PlayPattern(pattern);

        std::vector<std::uint64_t> kept;
        for (const auto& event : recording.Events()) {
            kept.push_back(MicrosOf(event.stamp) - kLookahead.count());
            EXPECT_LE(MicrosOf(event.stamp), stoppedAt + kLookahead.count());
        }
        std::vector<std::uint64_t> withdrawn;
        for (const auto& event : recording.Withdrawn()) {
            withdrawn.push_back(MicrosOf(event.stamp) - kLookahead.count());
        }
        EXPECT_EQ(kept, c.kept) << "stop at sleep " << c.stopAtSleep;
        EXPECT_EQ(withdrawn, c.withdrawn) << "stop at sleep " << c.stopAtSleep;
    }
}

// An edit is heard from the first step handed over after it: at most the lookahead later than
// an immediate output would sound it. The hit added to step `edited` during sleep `atSleep`
// (which ends at the hand-over of step atSleep + 1) sounds at that step when it is the edited
// one, else at the edited step; never before.
TEST_F(ScheduledPlayerTest, AnEditIsHeardFromTheNextStepHandedOver) {
    const struct {
        std::size_t atSleep;
        int edited; // the step given the hit
        bool heard;
    } cases[] = {{3, 4, true}, {3, 5, true}, {4, 4, false}, {15, 0, false}};
    for (const auto& c : cases) {
        FakeClock clock;
        platform::MidiRecording recording;
        Pattern pattern;
        MidiPlayer player(recording.Opener(clock, kLookahead), clock);
        player.Open();
        std::uint64_t editedAt = 0;
        clock.onSleep = [&](std::size_t sleep) {
            if (sleep == c.atSleep) {
                editedAt = clock.Micros();
                std::lock_guard lock(SongDataMutex());
                pattern.SetAccent(c.edited * 3, 38, ACCENT_STRONG);
            }
        };

        player.PlayPattern(pattern);

        const auto events = recording.Events();
        ASSERT_EQ(events.size(), c.heard ? 1u : 0u) << "edit at sleep " << c.atSleep;
        if (c.heard) {
            const std::uint64_t stamp = MicrosOf(events[0].stamp);
            EXPECT_EQ(stamp, c.edited * 125000u + kLookahead.count());
            EXPECT_GE(MicrosOf(events[0].time), editedAt);
            if (c.edited == int(c.atSleep) + 1) {
                // The next step: heard one step and the lookahead after the edit.
                EXPECT_EQ(stamp - editedAt, 125000u + kLookahead.count());
            }
        }
    }
}

// The step observer is told of each step as it is handed over, with when it will be heard: its
// place on the timeline and the output's latency, so a playhead can show what sounds.
TEST_F(ScheduledPlayerTest, TellsEachStepWithTheMomentItIsHeard) {
    constexpr auto kLatency = std::chrono::microseconds(23456);
    player_ = std::make_unique<MidiPlayer>(recording_.Opener(clock_, kLookahead, kLatency), clock_);
    player_->tempo = 120;
    player_->Open();
    std::vector<std::uint64_t> heard;
    std::vector<std::uint64_t> toldAt;

    player_->PlayPattern(Pattern(), [&](const StepPlayed& step) {
        heard.push_back(MicrosOf(step.heardAt));
        toldAt.push_back(clock_.Micros());
    });

    ASSERT_EQ(heard.size(), 16u);
    for (std::size_t k = 0; k < heard.size(); ++k) {
        EXPECT_EQ(heard[k], k * 125000 + kLookahead.count() + kLatency.count()) << "step " << k;
        EXPECT_EQ(toldAt[k], k * 125000) << "step " << k;
    }
}

} // namespace
