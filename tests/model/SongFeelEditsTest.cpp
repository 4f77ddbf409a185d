// The song model's edits of the feel on their own: swing, mute, solo and a hit's velocity steps
// each undone and redone to the song's bytes (the extension block included) and announced;
// successive velocity steps on one hit are one step, on another hit a step of their own.

#include "model/SongModel.h"
#include "platform/io/Archive.h"
#include "songdata/SongData.h"
#include "tests/platform/io/ByteFixtures.h"

#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Compares songs by what SerializeAll stores, so a part of the song that an undo leaves different
// shows up if it is stored at all.
fixtures::Bytes SongBytes() {
    return fixtures::StoredBytes([](platform::Archive& archive) { SerializeAll(archive); });
}

// Looks the pattern up anew on each call and dereferences it unchecked, so pattern 0 must exist;
// SetUp adds it first.
Pattern& FirstPattern() {
    return *GetPatternRegistry().FindPattern(0);
}

class SongFeelEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DestroySongData();
        model_.AddPattern();
        model_.SetRowPattern(0, 0);
        model_.SetHit(FirstPattern(), 0, 42, ACCENT_STRONG);
        model_.SetHit(FirstPattern(), 3, 42, ACCENT_WEAK);
        // Empties the history of the edits above; the tests count steps from 0.
        model_.SongLoaded();
        // Connected after the setup edits, so both counters start at 0.
        QObject::connect(&model_, &SongModel::FeelChanged, [this] { ++feelHeard_; });
        QObject::connect(&model_, &SongModel::PatternChanged, [this] { ++patternsHeard_; });
    }
    void TearDown() override { DestroySongData(); }

    SongModel model_;
    int feelHeard_ = 0;
    int patternsHeard_ = 0;
};

TEST_F(SongFeelEditsTest, EachEditIsOneStepUndoneAndRedoneToTheBytesAndAnnounced) {
    const struct {
        const char* name;
        std::function<void(SongModel&)> edit;
        bool feel; // announced as the feel, else as the pattern
    } cases[] = {
        {"swing",
         [](SongModel& m) {
             m.SetSwing({66, 8});
         },
         true},
        {"mute", [](SongModel& m) { m.ToggleMute(42); }, true},
        {"solo", [](SongModel& m) { m.ToggleSolo(36); }, true},
        {"velocity", [](SongModel& m) { m.StepHitVelocity(FirstPattern(), 3, 42, 2); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fixtures::Bytes before = SongBytes();
        const int steps = model_.History().index();
        c.edit(model_);
        const fixtures::Bytes after = SongBytes();
        EXPECT_NE(after, before);
        EXPECT_EQ(model_.History().index(), steps + 1);
        model_.Undo();
        EXPECT_EQ(SongBytes(), before);
        model_.Redo();
        EXPECT_EQ(SongBytes(), after);
        // Three announcements: the edit, its undo and its redo. The other counter must stay at 0.
        EXPECT_EQ(c.feel ? feelHeard_ : patternsHeard_, 3);
        EXPECT_EQ(c.feel ? patternsHeard_ : feelHeard_, 0);
        // Takes the song back to the setup for the next case, whose edit then replaces the undone
        // step. This fourth announcement is dropped by zeroing the counters.
        model_.Undo();
        feelHeard_ = patternsHeard_ = 0;
    }
}

TEST_F(SongFeelEditsTest, MuteAndSoloFlipOneNoteEachTime) {
    model_.ToggleMute(42);
    model_.ToggleSolo(36);
    model_.ToggleSolo(42);
    // Note 42 is both muted and soloed here, and the mute wins.
    EXPECT_FALSE(GetSong().Sounds(42)) << "muted, though soloed";
    EXPECT_TRUE(GetSong().Sounds(36));
    model_.ToggleMute(42);
    EXPECT_TRUE(GetSong().Sounds(42));
    model_.ToggleSolo(36);
    EXPECT_EQ(GetSong().soloed.Get(), NoteSet().set(42));
    EXPECT_TRUE(GetSong().muted.Get().none());
    // Five toggles give five steps: unlike velocity steps, toggles of the same note do not merge.
    EXPECT_EQ(model_.History().count(), 5);
}

TEST_F(SongFeelEditsTest, SuccessiveVelocityStepsOnOneHitAreOneStep) {
    // The song's strong 127 and weak 67: the weak hit at 3 plays at 67.
    EXPECT_EQ(model_.StepHitVelocity(FirstPattern(), 3, 42, 1), 75);
    // Each step is worth 8: 67 + 8 = 75, then 83, then three at once give 83 + 24 = 107.
    EXPECT_EQ(model_.StepHitVelocity(FirstPattern(), 3, 42, 1), 83);
    EXPECT_EQ(model_.StepHitVelocity(FirstPattern(), 3, 42, 3), 107);
    // 107 is 20 away from 127 but 40 from 67, so the hit's accent turns strong.
    EXPECT_EQ(FirstPattern().GetAccent(3, 42), ACCENT_STRONG) << "nearer to 127";
    EXPECT_EQ(model_.History().count(), 1);
    // The strong hit starts from 127, so one step down gives 119.
    EXPECT_EQ(model_.StepHitVelocity(FirstPattern(), 0, 42, -1), 119);
    EXPECT_EQ(model_.History().count(), 2) << "another hit, another step";
    EXPECT_EQ(model_.StepHitVelocity(FirstPattern(), 5, 42, 1), 0) << "no hit";
    EXPECT_EQ(model_.History().count(), 2);

    model_.Undo();
    // 0 means the hit has no velocity of its own and plays at its accent's.
    EXPECT_EQ(FirstPattern().GetVelocity(0, 42), 0);
    EXPECT_EQ(FirstPattern().GetVelocity(3, 42), 107);
    // One undo takes back all three calls on the hit at 3, accent included.
    model_.Undo();
    EXPECT_EQ(FirstPattern().GetVelocity(3, 42), 0);
    EXPECT_EQ(FirstPattern().GetAccent(3, 42), ACCENT_WEAK);
}

} // namespace
