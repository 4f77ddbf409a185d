// The song model on its own: every named edit undone and redone gives back the song's bytes,
// each announces what it changed, edits that change nothing record nothing, a paste is one
// step, renames merge, and the rows keep what they show.

#include "model/SongModel.h"

#include "platform/io/Archive.h"
#include "songdata/DrumSet.h"
#include "songdata/SongData.h"
#include "tests/platform/io/ByteFixtures.h"

#include <QUndoStack>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using fixtures::Bytes;

// The whole stored state as bytes, so the tests can compare songs without naming each field an
// edit might touch.
Bytes SongBytes() {
    return fixtures::StoredBytes([](platform::Archive& archive) { SerializeAll(archive); });
}

// Dereferences the lookup unchecked: the id must be registered at the time of the call. The edit
// cases call it inside their lambdas, so the pattern is looked up when the edit runs, not when the
// table is built.
Pattern& PatternNumber(std::int32_t id) {
    return *GetPatternRegistry().FindPattern(id);
}

// Unregistered patterns `ids` with a hit each, as a MIDI import makes them.
std::vector<PatternPtr> ImportedPatterns(std::initializer_list<std::int32_t> ids) {
    // The ids are set by hand because the registry has not seen these patterns; rows passed along
    // with them refer to the same ids.
    std::vector<PatternPtr> patterns;
    for (const std::int32_t id : ids) {
        auto pattern = std::make_shared<Pattern>();
        pattern->id = id;
        pattern->SetAccent(0, 36, ACCENT_STRONG);
        patterns.push_back(std::move(pattern));
    }
    return patterns;
}

// Builds one small song through the model itself and writes down each signal as a short text, so a
// test can compare both which signals came and their order. The song data is global, so it is
// destroyed before and after each test.
class SongModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        DestroySongData();
        // Patterns 0 and 1, and the song 0, 1, 0 with a comment on its second row.
        model_.AddPattern();
        model_.AddPattern();
        model_.SetRowPattern(0, 0);
        model_.SetRowPattern(1, 1);
        model_.SetRowComment(1, "Chorus");
        model_.SetRowPattern(2, 0);
        model_.SetHit(PatternNumber(0), 0, 36, ACCENT_STRONG);
        // Drops the setup's steps from the history, so the first edit of a test is at index 1.
        model_.SongLoaded();
        // Comes after the setup and SongLoaded, so that heard_ starts empty.
        Listen();
    }
    void TearDown() override { DestroySongData(); }

    // Every announcement from here on, in words.
    void Listen() {
        // The slots below capture note by value: it is a local that is gone when Listen returns,
        // while the slots live as long as the connection. The copy still holds this, so the texts
        // land in the fixture's heard_.
        const auto note = [this](std::string text) { heard_.push_back(std::move(text)); };
        QObject::connect(&model_, &SongModel::PatternChanged,
                         [note](std::int32_t id) { note("pattern " + std::to_string(id)); });
        QObject::connect(&model_, &SongModel::PatternRenamed,
                         [note](std::int32_t id) { note("renamed " + std::to_string(id)); });
        QObject::connect(&model_, &SongModel::RegistryChanged,
                         [note](const std::vector<std::int32_t>& ids) {
                             std::string text = "registry";
                             for (const std::int32_t id : ids) {
                                 text += " " + std::to_string(id);
                             }
                             note(text);
                         });
        QObject::connect(&model_, &SongModel::RowsChanged,
                         [note](std::size_t index, std::size_t removed, std::size_t inserted) {
                             // Index, rows removed, rows inserted: "rows 0 1 1" is row 0 replaced,
                             // "rows 3 0 1" a row added at 3.
                             note("rows " + std::to_string(index) + " " + std::to_string(removed) +
                                  " " + std::to_string(inserted));
                         });
        QObject::connect(&model_, &SongModel::DrumSetChanged, [note] { note("drum set"); });
        QObject::connect(&model_, &SongModel::NumbersChanged, [note] { note("numbers"); });
        QObject::connect(&model_, &SongModel::SongReplaced, [note] { note("song"); });
        QObject::connect(&model_, &SongModel::PlayheadMoved, [note] { note("playhead"); });
    }

    // Hands over the texts and leaves the list empty, so each call returns only what came since
    // the one before.
    std::vector<std::string> Heard() { return std::exchange(heard_, {}); }

    SongModel model_;
    std::vector<std::string> heard_;
};

// One edit with the texts expected from it. When an edit makes several announcements, its undo
// makes them in the opposite order.
struct EditCase {
    const char* name;
    std::function<void(SongModel&)> edit;
    // The announcement of doing (and redoing) the edit, and of undoing it.
    std::vector<std::string> done;
    // Rows come back with removed and inserted swapped: an insert heard as "rows 1 0 1" is undone
    // as "rows 1 1 0".
    std::vector<std::string> undone;
};

// Every case starts from the SetUp song: patterns 0 and 1, rows 0 to 2, and a single hit on note
// 36 in pattern 0. An added pattern therefore gets id 2 and an appended row gets index 3.
const EditCase kEdits[] = {
    {"set a hit",
     [](SongModel& m) { m.SetHit(PatternNumber(1), 3, 38, ACCENT_WEAK); },
     {"pattern 1"},
     {"pattern 1"}},
    {"clear a hit",
     [](SongModel& m) { m.ClearHit(PatternNumber(0), 0, 36); },
     {"pattern 0"},
     {"pattern 0"}},
    {"clear a pattern",
     [](SongModel& m) { m.ClearPattern(PatternNumber(0)); },
     {"pattern 0"},
     {"pattern 0"}},
    {"set the division",
     [](SongModel& m) { m.SetDivision(PatternNumber(0), 48); },
     {"pattern 0"},
     {"pattern 0"}},
    {"rename",
     [](SongModel& m) { m.RenamePattern(PatternNumber(1), "Fill"); },
     {"renamed 1"},
     {"renamed 1"}},
    {"set a row's pattern",
     [](SongModel& m) { m.SetRowPattern(0, 1); },
     {"rows 0 1 1"},
     {"rows 0 1 1"}},
    {"append a row", [](SongModel& m) { m.SetRowPattern(3, 1); }, {"rows 3 0 1"}, {"rows 3 1 0"}},
    {"set a row's comment",
     [](SongModel& m) { m.SetRowComment(2, "Outro"); },
     {"rows 2 1 1"},
     {"rows 2 1 1"}},
    {"insert a bar", [](SongModel& m) { m.InsertBar(1); }, {"rows 1 0 1"}, {"rows 1 1 0"}},
    {"delete a bar", [](SongModel& m) { m.DeleteBar(0); }, {"rows 0 1 0"}, {"rows 0 0 1"}},
    {"add a pattern", [](SongModel& m) { m.AddPattern(); }, {"registry 2"}, {"registry 2"}},
    {"delete a pattern", [](SongModel& m) { m.DeletePattern(1); }, {"registry 1"}, {"registry 1"}},
    {"copy a pattern that needs a drum",
     [](SongModel& m) {
         // The source is a local outside the registry; the copy is registered under the next free
         // id, 2. Its note also brings an instrument into the drum set, within the same step.
         Pattern source;
         source.SetAccent(6, 56, ACCENT_STRONG); // cowbell: not in the default drum set
         m.CopyPattern(source);
     },
     {"registry 2", "drum set"},
     {"drum set", "registry 2"}},
    {"add a MIDI file of three patterns, one new drum",
     [](SongModel& m) {
         // Four rows for three patterns, since pattern 2 is played twice. They go behind the three
         // rows of the song, hence "rows 3 0 4".
         m.AddMidiFile(ImportedPatterns({2, 3, 4}), {{2, ""}, {3, ""}, {2, ""}, {4, ""}},
                       {FindDrumInstrument(56)});
     },
     {"registry 2 3 4", "rows 3 0 4", "drum set"},
     {"drum set", "rows 3 4 0", "registry 2 3 4"}},
    {"add a MIDI file without new drums",
     [](SongModel& m) {
         // The ids have a gap and the rows name them in another order; the registry is still
         // announced as 2 5.
         m.AddMidiFile(ImportedPatterns({2, 5}), {{5, ""}, {2, ""}}, {});
     },
     {"registry 2 5", "rows 3 0 2"},
     {"rows 3 2 0", "registry 2 5"}},
    {"set the drum set",
     [](SongModel& m) {
         // A copy with its last instrument dropped, so that it differs from the drum set in use.
         SongModel::Instruments fewer = GetDrumSet().instruments;
         fewer.pop_back();
         m.SetDrumSet(fewer);
     },
     {"drum set"},
     {"drum set"}},
    {"set the tempo", [](SongModel& m) { m.SetTempo(90); }, {"numbers"}, {"numbers"}},
    {"set the velocities",
     [](SongModel& m) { m.SetVelocities(100, 50); },
     {"numbers"},
     {"numbers"}},
};

TEST_F(SongModelTest, EveryEditIsUndoneAndRedoneToTheBytesAndAnnouncedEachTime) {
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        const Bytes before = SongBytes();
        c.edit(model_);
        const Bytes after = SongBytes();
        EXPECT_NE(after, before);
        // Holds for each case, not just the first: the closing undo takes the index back to 0, and
        // the next edit replaces the undone step.
        EXPECT_EQ(model_.History().index(), 1);
        EXPECT_EQ(Heard(), c.done);

        model_.Undo();
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(Heard(), c.undone);
        model_.Redo();
        EXPECT_EQ(SongBytes(), after);
        EXPECT_EQ(Heard(), c.done);
        // Restores the setup song for the next case; the Heard() after it throws away the
        // announcement of this undo.
        model_.Undo();
        Heard();
    }
}

// Each case hands the model the state it has already, or a place that does not exist. A step
// recorded for it would give the user an undo without effect and mark the song as changed.
TEST_F(SongModelTest, AnEditThatChangesNothingRecordsAndAnnouncesNothing) {
    const struct {
        const char* name;
        std::function<void(SongModel&)> edit;
    } cases[] = {
        {"clear a hit that is not there",
         [](SongModel& m) { m.ClearHit(PatternNumber(1), 0, 36); }},
        {"clear a pattern without hits", [](SongModel& m) { m.ClearPattern(PatternNumber(1)); }},
        {"the division it has", [](SongModel& m) { m.SetDivision(PatternNumber(0), 16); }},
        {"the pattern a row has", [](SongModel& m) { m.SetRowPattern(1, 1); }},
        {"the comment a row has", [](SongModel& m) { m.SetRowComment(1, "Chorus"); }},
        {"delete a bar past the end", [](SongModel& m) { m.DeleteBar(3); }},
        {"insert a bar past the appending row", [](SongModel& m) { m.InsertBar(4); }},
        {"delete a pattern that is not there", [](SongModel& m) { m.DeletePattern(7); }},
        {"the drum set it has", [](SongModel& m) { m.SetDrumSet(GetDrumSet().instruments); }},
        {"the tempo it has", [](SongModel& m) { m.SetTempo(GetSong().tempo); }},
        {"the velocities it has",
         [](SongModel& m) { m.SetVelocities(GetSong().strongVelocity, GetSong().weakVelocity); }},
    };
    // Taken once for all cases, as none of them may change the song. With three rows, 3 is the
    // appending row: there is no bar there to delete, and inserting at 4 would leave a gap.
    const Bytes bytes = SongBytes();
    for (const auto& c : cases) {
        c.edit(model_);
        // Checks count() rather than index(), so a step that was pushed and undone again would be
        // noticed too.
        EXPECT_EQ(model_.History().count(), 0) << c.name;
        EXPECT_EQ(Heard(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(SongBytes(), bytes) << c.name;
    }
}

TEST_F(SongModelTest, APasteIsOneStepAndAnEmptyPasteKeepsWhatCanBeRedone) {
    // Leaves one undone step in the history, which the empty paste must not drop.
    model_.SetTempo(90);
    model_.Undo();
    const Bytes before = SongBytes();
    Heard();

    // QUndoStack::beginMacro discards undone steps at once, even if nothing follows, so a paste
    // may not open its macro before its first edit.
    model_.BeginPaste();
    model_.EndPaste();
    EXPECT_TRUE(model_.History().canRedo());

    model_.BeginPaste();
    model_.SetRowPattern(0, 1);
    model_.SetRowPattern(3, 1);
    model_.EndPaste();
    // The undone tempo step gives way to the paste, and both row edits are in the one step.
    EXPECT_EQ(model_.History().count(), 1);
    EXPECT_EQ(model_.History().undoText(), "貼り付け");
    EXPECT_EQ(Heard(), (std::vector<std::string>{"rows 0 1 1", "rows 3 0 1"}));
    model_.Undo();
    EXPECT_EQ(SongBytes(), before);
    // The undo runs the paste's edits backwards: the appended row 3 goes first, then row 0 gets
    // its pattern back.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"rows 3 1 0", "rows 0 1 1"}));
}

TEST_F(SongModelTest, RenamesOfOnePatternMergeIntoOneStep) {
    // Three calls, as from typing in a name field, which end up as a single step.
    for (const char* name : {"F", "Fi", "Fill"}) {
        model_.RenamePattern(PatternNumber(1), name);
    }
    // Another pattern's name starts a step of its own, so there are two in all.
    model_.RenamePattern(PatternNumber(0), "Beat");
    EXPECT_EQ(model_.History().count(), 2);
    model_.Undo();
    model_.Undo();
    // Two undos are enough to reach the name from before "F"; the names in between are not stops.
    EXPECT_EQ(PatternNumber(1).GetName(), "Drum Pattern");
    model_.Redo();
    // The merged step redoes straight to the last name, not to the first one it recorded.
    EXPECT_EQ(PatternNumber(1).GetName(), "Fill");
}

TEST_F(SongModelTest, ARowsOtherHalfIsWhatTheRowShows) {
    // Row 1's pattern goes: the row shows neither its id nor its comment.
    model_.DeletePattern(1);
    // The row itself is still there; only what it shows is empty, because its pattern id no longer
    // leads to a pattern.
    EXPECT_EQ(model_.ShownPatternId(1), std::nullopt);
    EXPECT_EQ(model_.ShownComment(1), "");
    EXPECT_EQ(model_.ShownPatternId(0), 0);
    EXPECT_EQ(model_.ShownPatternId(3), std::nullopt); // the appending row

    // A comment typed there comes with the id shown, none: 0.
    model_.SetRowComment(1, "Bridge");
    // Id 0 is a real pattern here, so from now on the row shows pattern 0 along with its new
    // comment. The hidden id 1 and "Chorus" are both gone.
    EXPECT_EQ(GetSong().entries[1], (SongEntry{0, "Bridge"}));
    // An id typed into a row keeps the comment it shows.
    model_.SetRowPattern(1, 0);
    EXPECT_EQ(GetSong().entries[1], (SongEntry{0, "Bridge"}));
    model_.SetRowPattern(3, 0);
    // The appending row shows no comment, so the new entry gets an empty one.
    EXPECT_EQ(GetSong().entries[3], (SongEntry{0, ""}));
}

TEST_F(SongModelTest, ResetEmptiesTheSongAndTheHistoryAndAnnouncesTheWholeSong) {
    model_.SetTempo(90);
    // The history goes with the song: its steps refer to patterns and rows that no longer exist.
    model_.Reset();
    EXPECT_TRUE(GetSong().entries.empty());
    EXPECT_TRUE(GetPatternRegistry().Patterns().empty());
    EXPECT_EQ(model_.History().count(), 0);
    EXPECT_TRUE(model_.History().isClean());
    // "numbers" comes from SetTempo above; the reset itself is heard only as "song".
    EXPECT_EQ(Heard(), (std::vector<std::string>{"numbers", "song"}));
}

// The playhead is announced when the play is heard at another place, not again for the same
// place heard later (a stored position told twice), and it goes with the song it played.
TEST_F(SongModelTest, ThePlayheadIsAnnouncedWhenItMovesAndGoesWithTheSong) {
    // Songs rows are counted from 0, so this position is on row 1, the row the first case expects.
    PlayPosition first{0, 1, 0, 3, 16};
    first.heardAt = {1000, 0};
    // The same place with only the time changed; it must compare as no move.
    PlayPosition again = first;
    again.heardAt = {1001, 0};
    // The cases build on each other and must run in this order: each starts from the playhead the
    // one before left. That is how "nothing plays" can be silent, since opening the song has
    // already taken the playhead away.
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> heard;
        std::int32_t row;
    } cases[] = {
        {"a step heard", [&] { model_.MovePlayhead(first); }, {"playhead"}, 1},
        {"the same step", [&] { model_.MovePlayhead(again); }, {}, 1},
        {"the next pass",
         [&] {
             // Same row and step as before, but a different pass, which counts as a move.
             model_.MovePlayhead({0, 1, 1, 3, 16});
         },
         {"playhead"},
         1},
        {"a song opened", [&] { model_.SongLoaded(); }, {"song", "playhead"}, -1},
        {"nothing plays", [&] { model_.MovePlayhead(PlayPosition{}); }, {}, -1},
        {"a song reset while nothing plays", [&] { model_.Reset(); }, {"song"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(Heard(), c.heard);
        // Checked after silent cases too: -1 stands for no row, 1 for the row still being played.
        EXPECT_EQ(model_.Playhead().songRow, c.row);
    }
}

} // namespace
