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
    void SetUp() override { DestroySongData(); }
    void TearDown() override { DestroySongData(); }

    // A player on the recording output, opened at the clock's current time.
    MidiPlayer& OpenPlayer(int tempo = 120, int strong = 127, int weak = 67) {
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

    FakeClock clock_;
    platform::MidiRecording recording_;
    std::unique_ptr<MidiPlayer> player_;
};

// A MIDI output whose sends take time: `cost(note)` each. Writes down when each send began.
class SlowOutput final : public platform::MidiOutput {
public:
    using Cost = std::function<std::chrono::microseconds(int note)>;
    SlowOutput(FakeClock& clock, Cost cost, std::vector<std::uint64_t>& sendTimes)
        : clock_(clock), cost_(std::move(cost)), sendTimes_(sendTimes) {}

    void Send(std::uint32_t message) override {
        sendTimes_.push_back(clock_.Micros());
        clock_.Advance(cost_(message >> 8 & 0x7F));
    }

private:
    FakeClock& clock_;
    Cost cost_;
    std::vector<std::uint64_t>& sendTimes_;
};

struct StepCase {
    int tempo;
    int division;
    int stepMs;
    int stride;
};

class StepTimingTest : public MidiPlayerTest, public ::testing::WithParamInterface<StepCase> {};

// Every slot holds a hit whose note tells the slot: the slots played and their start times
// show the stride and the step length.
TEST_P(StepTimingTest, PlaysEveryStrideSlotOneStepLengthApart) {
    const StepCase c = GetParam();
    Measure pattern;
    pattern.division = c.division;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        pattern.SetAccent(slot, static_cast<std::uint16_t>(35 + slot), ACCENT_STRONG);
    }

    OpenPlayer(c.tempo).PlayMeasure(pattern);

    std::vector<std::uint32_t> expectedMessages;
    std::vector<std::uint64_t> expectedTimes;
    for (int slot = 0, step = 0; slot < kSlotCount; slot += c.stride, ++step) {
        expectedMessages.push_back(NoteOn(35 + slot, 127));
        expectedTimes.push_back(std::uint64_t(step) * c.stepMs * 1000);
    }
    EXPECT_EQ(Messages(recording_), expectedMessages);
    EXPECT_EQ(EventTimes(), expectedTimes);
    EXPECT_THAT(clock_.Sleeps(), Each(std::chrono::milliseconds(c.stepMs)));
    EXPECT_EQ(clock_.Micros(), expectedTimes.size() * c.stepMs * 1000);
}

INSTANTIATE_TEST_SUITE_P(
    TempoByDivision, StepTimingTest,
    ::testing::Values(StepCase{60, 16, 250, 3}, StepCase{60, 24, 166, 2}, StepCase{60, 48, 83, 1},
                      StepCase{120, 16, 125, 3}, StepCase{120, 24, 83, 2}, StepCase{120, 48, 41, 1},
                      StepCase{180, 16, 83, 3}, StepCase{180, 24, 55, 2}, StepCase{180, 48, 27, 1},
                      // Only a damaged file holds these: other divisions step through every
                      // slot; no tempo or division below 1 may divide by zero.
                      StepCase{120, 7, 285, 1}, StepCase{120, 0, 41, 1}, StepCase{0, 16, 250, 3},
                      StepCase{-20, 48, 83, 1}));

TEST_F(MidiPlayerTest, SendsTheHitsOfOneSlotInOneStepWithTheirAccentVelocities) {
    Measure pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    pattern.SetAccent(0, 42, ACCENT_WEAK);

    OpenPlayer(120, 127, 67).PlayMeasure(pattern);

    const auto events = recording_.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(MessageBytes(events[0].message), Hex("99 24 7F"));
    EXPECT_EQ(MessageBytes(events[1].message), Hex("99 2A 43"));
    EXPECT_EQ(MicrosOf(events[1].time), MicrosOf(events[0].time));
}

TEST_F(MidiPlayerTest, KeepsDataBytesOfDamagedValuesWithinMidiRange) {
    Measure pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    pattern.SetAccent(0, 42, ACCENT_WEAK);
    pattern.SetAccent(0, 200, ACCENT_STRONG);

    OpenPlayer(120, 300, -5).PlayMeasure(pattern);

    EXPECT_THAT(Messages(recording_), ElementsAre(NoteOn(36, 127), NoteOn(42, 0)));
}

TEST_F(MidiPlayerTest, PlayNoteSendsOneFullVelocityNoteWithoutWaiting) {
    OpenPlayer(60, 20, 20).PlayNote(38);

    const auto events = recording_.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(MessageBytes(events[0].message), Hex("99 26 7F"));
    EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

TEST_F(MidiPlayerTest, EmptyPatternSendsNothingAndLastsAFullMeasure) {
    OpenPlayer(120).PlayMeasure(Measure());

    EXPECT_THAT(recording_.Events(), IsEmpty());
    EXPECT_EQ(clock_.Micros(), 2000000u);
}

TEST_F(MidiPlayerTest, StopDuringASleepEndsThePatternAfterThatSleep) {
    Measure pattern;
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

    player.PlayMeasure(pattern);

    EXPECT_EQ(recording_.Events().size(), 3u);
    EXPECT_EQ(clock_.Micros(), 3 * 125000u);
}

TEST_F(MidiPlayerTest, LateStepIsNotMadeUp) {
    Measure pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG); // its send takes 200 ms of a 125 ms step
    pattern.SetAccent(3, 38, ACCENT_STRONG); // takes 0.3 ms: the sleep is 124.7 ms
    std::vector<std::uint64_t> sendTimes;
    const SlowOutput::Cost cost = [](int note) {
        return note == 36 ? std::chrono::microseconds(200ms) : 300us;
    };
    MidiPlayer player([&] { return std::make_unique<SlowOutput>(clock_, cost, sendTimes); },
                      clock_);
    player.tempo = 120;
    player.Open();

    player.PlayMeasure(pattern);

    EXPECT_THAT(sendTimes, ElementsAre(0u, 200000u));
    const auto sleeps = clock_.Sleeps();
    ASSERT_EQ(sleeps.size(), 15u); // none for the late step
    EXPECT_EQ(sleeps[0], 124700us);
    EXPECT_EQ(clock_.Micros(), 200000u + 125000u * 15);
}

TEST_F(MidiPlayerTest, StepTimesSurviveAWrapOfTheMillisecondCount) {
    clock_.Advance(std::chrono::milliseconds(0xFFFFFFFFull - 200));
    Measure pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);

    OpenPlayer(120).PlayMeasure(pattern);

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
    const struct {
        int stopAtSleep; // -1: given before Close
        std::uint64_t closedAfter;
    } cases[] = {{-1, 0}, {0, 10000}, {20, 210000}};
    for (const auto& c : cases) {
        MidiPlayer& player = OpenPlayer();
        const std::uint64_t calledAt = clock_.Micros();
        const std::size_t firstSleep = clock_.Sleeps().size();
        player.stopFlag = c.stopAtSleep < 0 ? 1 : 0;
        clock_.onSleep = [&](std::size_t sleep) {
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
    const struct {
        platform::MidiOutputError::Kind kind;
        const char* message;
    } cases[] = {{platform::MidiOutputError::Kind::NoDevice, "MIDIデバイスが見つかりません"},
                 {platform::MidiOutputError::Kind::OpenFailed, "MIDIデバイスのOPENに失敗しました"}};
    for (const auto& c : cases) {
        MidiPlayer player(
            [&]() -> std::unique_ptr<platform::MidiOutput> {
                throw platform::MidiOutputError(c.kind, "no audio device");
            },
            clock_);
        try {
            player.Open();
            ADD_FAILURE() << "Open did not raise";
        } catch (const Exception& error) {
            EXPECT_EQ(error.message, c.message);
        }
        EXPECT_FALSE(player.IsOpen());
    }
}

} // namespace
