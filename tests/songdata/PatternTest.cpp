/*
 * Checks a pattern's hits, name, division and velocities in memory, then its record bytes and
 * preset files, and last the functions that turn levels and velocities into each other. Record()
 * builds stored bytes by hand, Read() turns bytes into a pattern and Written() turns a pattern
 * into bytes, so a test can check either direction alone or chain both. Division changes go
 * through a SongDataLock passed to Set. Comparing written bytes is also the way some tests compare
 * whole patterns.
 */
#include "songdata/Pattern.h"

#include "songdata/PatternRegistry.h"
#include "tests/songdata/SongDataFixture.h"

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Int32;
using fixtures::Repeat;

namespace {

using PatternTest = SongDataTest;

// A pattern record with id 0, an empty name, `division` and the given slot records.
Bytes Record(std::int32_t division, const std::vector<Bytes>& slots) {
    // The id, the empty name and the division take 4 + 1 + 4 = 9 bytes before slot 0. Slots beyond
    // the given ones get a zero count, so a test spells out only the leading slots it cares about.
    Bytes record = Concat({Int32(0), Hex("00"), Int32(division)});
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Bytes empty = Int32(0);
        const Bytes& body = slot < static_cast<int>(slots.size()) ? slots[slot] : empty;
        record.insert(record.end(), body.begin(), body.end());
    }
    return record;
}

// Reads into a new pattern, so whatever the result holds came from the bytes or from the defaults.
Pattern Read(const Bytes& bytes) {
    Pattern pattern;
    platform::Archive in = platform::Archive::LoadFromBytes(bytes);
    pattern.Serialize(in);
    return pattern;
}

Bytes Written(const Pattern& pattern) {
    // The cast is needed because the same Serialize both reads and writes and therefore cannot be
    // const. The archive here only stores.
    return fixtures::StoredBytes([&](auto& a) { const_cast<Pattern&>(pattern).Serialize(a); });
}

TEST_F(PatternTest, NewPatternIsEmptyInDivisionSixteen) {
    const Pattern pattern;
    EXPECT_EQ(pattern.GetName(), "");
    EXPECT_EQ(pattern.division, 16);
    // A pattern has 48 slots, so division 16 puts a grid line on each third slot: 48 / 16 = 3.
    EXPECT_EQ(pattern.SlotStep(), 3);
    EXPECT_EQ(pattern.HitCount(), 0u);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        EXPECT_TRUE(pattern.GetSlot(slot).empty());
        EXPECT_EQ(pattern.GetAccent(slot, 36), 0);
    }
}

TEST_F(PatternTest, HitsAreSetReplacedAndRemoved) {
    Pattern pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    EXPECT_EQ(pattern.GetAccent(0, 36), ACCENT_STRONG);
    pattern.SetAccent(0, 36, ACCENT_WEAK);
    EXPECT_EQ(pattern.GetAccent(0, 36), ACCENT_WEAK);
    pattern.SetAccent(0, 42, 7); // any other level is weak
    pattern.SetAccent(47, 35, ACCENT_STRONG);
    pattern.SetAccent(12, 38, ACCENT_STRONG);
    EXPECT_EQ(pattern.GetAccent(0, 42), ACCENT_WEAK);
    EXPECT_EQ(pattern.GetAccent(1, 36), 0);
    // Of the four hits set so far this takes one away and leaves (0, 42), (47, 35) and (12, 38),
    // the count of 3 expected below.
    pattern.RemoveHit(0, 36);
    pattern.RemoveHit(5, 36); // no hit there: nothing changes
    EXPECT_EQ(pattern.GetAccent(0, 36), 0);
    EXPECT_EQ(pattern.GetAccent(47, 35), ACCENT_STRONG);
    EXPECT_EQ(pattern.GetAccent(12, 38), ACCENT_STRONG);
    EXPECT_EQ(pattern.HitCount(), 3u);
    pattern.SetAccent(48, 36, ACCENT_STRONG); // outside 0..47: ignored
    pattern.SetAccent(-1, 36, ACCENT_STRONG);
    EXPECT_EQ(pattern.HitCount(), 3u);
    EXPECT_EQ(pattern.GetAccent(48, 36), 0);
}

TEST_F(PatternTest, SlotEnumeratesAscendingNote) {
    Pattern pattern;
    // The notes go in out of order, so the ascending result must come from the slot itself. In the
    // expected pairs 1 is strong and 2 is weak.
    for (std::uint16_t note : {51, 36, 42, 38}) {
        pattern.SetAccent(6, note, note == 42 ? ACCENT_WEAK : ACCENT_STRONG);
    }
    std::vector<Pattern::Hit> hits(pattern.GetSlot(6).begin(), pattern.GetSlot(6).end());
    EXPECT_EQ(hits, (std::vector<Pattern::Hit>{{36, 1}, {38, 1}, {42, 2}, {51, 1}}));
}

TEST_F(PatternTest, OffGridHitsSurviveADivisionChangeAndAreWritten) {
    Pattern pattern;
    // The temporary SongDataLock lives until the end of the statement, so each change of division
    // takes a lock of its own.
    pattern.division.Set(SongDataLock(), 48);
    // Slot 1 lies on the grid at division 48, where the step is 1, but between the lines at 16,
    // where the step is 3. The division must therefore never be used to drop hits, neither on a
    // change nor on writing.
    pattern.SetAccent(1, 36, ACCENT_STRONG);
    pattern.division.Set(SongDataLock(), 16);
    EXPECT_EQ(pattern.SlotStep(), 3);
    const Pattern reread = Read(Written(pattern));
    EXPECT_EQ(reread.division, 16);
    EXPECT_EQ(reread.GetAccent(1, 36), ACCENT_STRONG);
    pattern.division.Set(SongDataLock(), 48);
    EXPECT_EQ(pattern.SlotStep(), 1);
    EXPECT_EQ(pattern.GetAccent(1, 36), ACCENT_STRONG);
}

TEST_F(PatternTest, ClearAllSlotsKeepsNameIdAndDivision) {
    Pattern pattern;
    pattern.id = 4;
    pattern.division.Set(SongDataLock(), 24);
    pattern.SetName("Fill");
    pattern.SetAccent(2, 38, ACCENT_STRONG);
    // Only the hits go. Code that needs a blank pattern has to reset the name, id and division
    // itself.
    pattern.ClearAllSlots();
    EXPECT_EQ(pattern.HitCount(), 0u);
    EXPECT_EQ(pattern.GetAccent(2, 38), 0);
    EXPECT_EQ(pattern.id, 4);
    EXPECT_EQ(pattern.division, 24);
    EXPECT_EQ(pattern.GetName(), "Fill");
}

TEST_F(PatternTest, CopyContentFromMergesHitsAndTakesNameAndDivisionButNotId) {
    Pattern source;
    source.id = 9;
    source.division.Set(SongDataLock(), 48);
    source.SetName("Source");
    source.SetAccent(0, 36, ACCENT_WEAK);
    source.SetAccent(47, 49, ACCENT_STRONG);
    Pattern copy;
    copy.id = 2;
    copy.SetAccent(0, 36, ACCENT_STRONG);
    copy.SetAccent(0, 38, ACCENT_STRONG);
    // The merge replaces 36 on slot 0, keeps 38, which the source lacks, and adds 49 on slot 47,
    // which makes three hits. The id stays, since it is the key under which a registry knows the
    // pattern.
    copy.CopyContentFrom(source);
    EXPECT_EQ(copy.id, 2);
    EXPECT_EQ(copy.GetName(), "Source");
    EXPECT_EQ(copy.division, 48);
    EXPECT_EQ(copy.GetAccent(0, 36), ACCENT_WEAK); // the source's level replaces ours
    EXPECT_EQ(copy.GetAccent(0, 38), ACCENT_STRONG);
    EXPECT_EQ(copy.GetAccent(47, 49), ACCENT_STRONG);
    EXPECT_EQ(copy.HitCount(), 3u);
    // Here the source is also the target, so clearing or rebuilding the target before reading the
    // source would lose hits.
    copy.CopyContentFrom(copy);
    EXPECT_EQ(copy.HitCount(), 3u);
}

TEST_F(PatternTest, RestoreFromTakesHitsNameAndDivisionExactlyButNotId) {
    Pattern saved;
    saved.id = 9;
    saved.division.Set(SongDataLock(), 24);
    saved.SetName("Saved");
    saved.SetAccent(2, 36, ACCENT_WEAK);
    Pattern pattern;
    pattern.id = 2;
    pattern.SetAccent(2, 38, ACCENT_STRONG); // not in `saved`: goes
    pattern.SetAccent(47, 49, ACCENT_STRONG);
    pattern.RestoreFrom(saved);
    EXPECT_EQ(pattern.id, 2);
    // The id is the first field of the record, so it has to match before the two byte strings can
    // be equal. The comparison then covers name, division and all slots at once.
    saved.id = 2;
    EXPECT_EQ(Written(pattern), Written(saved));
    // Restoring from itself must not empty the pattern, though a restore drops the hits the target
    // had before.
    pattern.RestoreFrom(pattern);
    EXPECT_EQ(Written(pattern), Written(saved));
}

TEST_F(PatternTest, EmptyCreatedPatternIsTheTwoHundredThirteenByteRecord) {
    const PatternPtr pattern = GetPatternRegistry().CreatePattern();
    // The size is 4 for the id, 1 + 12 for "Drum Pattern", 4 for the division and 48 * 4 for the
    // empty slots, together 213. Slot 0 therefore starts at byte 21.
    EXPECT_EQ(Written(*pattern), fixtures::EmptyPatternRecord());
    pattern->SetAccent(3, 38, ACCENT_WEAK);
    pattern->SetAccent(0, 42, ACCENT_STRONG);
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    Bytes expected = fixtures::EmptyPatternRecord();
    // Slot 0 (at byte 21): two hits, ascending note; slot 1 empty; slot 3 one weak hit.
    const Bytes slot3 = Hex("01 00 00 00 26 00 02 00 00 00");
    // Slot 3 is patched before slot 0: its count sits at 21 + 3 * 4 only while the slots before it
    // are still empty. Growing slot 0 first would shift it by 12 bytes.
    expected.erase(expected.begin() + 21 + 12, expected.begin() + 21 + 16);
    expected.insert(expected.begin() + 21 + 12, slot3.begin(), slot3.end());
    const Bytes slot0 = Hex("02 00 00 00 24 00 01 00 00 00 2A 00 01 00 00 00");
    expected.erase(expected.begin() + 21, expected.begin() + 25);
    expected.insert(expected.begin() + 21, slot0.begin(), slot0.end());
    EXPECT_EQ(Written(*pattern), expected);
    // A hit adds 6 bytes, a 16-bit note and a 32-bit level, and there are three of them.
    EXPECT_EQ(expected.size(), 213u + 3 * 6);
}

TEST_F(PatternTest, NameOfTwoHundredFiftyFiveBytesHasTheLongPrefix) {
    Pattern pattern;
    pattern.SetName(std::string(255, 'n'));
    const Bytes bytes = Written(pattern);
    // A length byte of FF announces a 16-bit length after it, so 255 itself no longer fits the
    // short form and is stored as FF, then FF 00.
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 7), Hex("FF FF 00"));
    // The empty pattern's 13 name bytes are replaced by a 3-byte prefix and 255 characters, which
    // gives 458.
    EXPECT_EQ(bytes.size(), 213u - 13 + 3 + 255);
    EXPECT_EQ(Read(bytes).GetName(), std::string(255, 'n'));
}

TEST_F(PatternTest, JapaneseNameIsWrittenAsCp932AndReadBack) {
    Pattern pattern;
    pattern.SetName("パターン");
    const Bytes bytes = Written(pattern);
    // The prefix counts encoded bytes, not characters: four katakana at two bytes each give 08. In
    // memory the same name is UTF-8 and takes 12 bytes.
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 13), Hex("08 83 70 83 5E 81 5B 83 93"));
    EXPECT_EQ(Read(bytes).GetName(), "パターン");
}

TEST_F(PatternTest, ReadingMapsCountsLevelsAndDivisions) {
    const Bytes pair = Hex("24 00 01 00 00 00");
    // The counts 0, -1 and -5 all read as empty slots. The hit found in slot 3 shows that a
    // negative count takes up just its own 4 bytes and the next slot is read from the right place.
    const Pattern counts = Read(Record(16, {Hex("00 00 00 00"), Hex("FF FF FF FF"),
                                            Concat({Int32(-5)}), Concat({Int32(1), pair})}));
    EXPECT_EQ(counts.HitCount(), 1u);
    EXPECT_EQ(counts.GetAccent(3, 36), ACCENT_STRONG);

    // Only a stored 1 is strong. The value 256 would look like 0 if just its low byte were read,
    // and -1 checks the sign; both end up weak.
    for (std::int32_t level : {0, 2, 5, 7, -1, 256}) {
        const Pattern weak = Read(Record(16, {Concat({Int32(1), Hex("24 00"), Int32(level)})}));
        EXPECT_EQ(weak.GetAccent(0, 36), ACCENT_WEAK) << level;
    }

    struct DivisionCase {
        std::int32_t stored;
        std::int32_t read;
    };
    // Divisions other than 16, 24 and 48 read as 16. The hit on slot 1 must survive that as well,
    // though it lies off the grid of 16.
    const DivisionCase divisions[] = {{16, 16}, {24, 24},  {48, 48}, {0, 16},
                                      {20, 16}, {-48, 16}, {32, 16}};
    for (const DivisionCase c : divisions) {
        const Pattern pattern = Read(Record(c.stored, {Int32(0), Concat({Int32(1), pair})}));
        EXPECT_EQ(pattern.division, c.read) << c.stored;
        EXPECT_EQ(pattern.GetAccent(1, 36), ACCENT_STRONG) << "hits kept";
    }
}

TEST_F(PatternTest, SlotRecordInAnyOrderWithARepeatedNoteKeepsTheLastLevel) {
    // Note 42 comes twice, first strong and then weak, so four stored pairs become three hits and
    // 42 ends up weak. Writing gives the tidy form, with count 3 and ascending notes.
    const Bytes slot = Concat({Int32(4), Hex("2A 00"), Int32(1), Hex("24 00"), Int32(1),
                               Hex("2A 00"), Int32(2), Hex("26 00"), Int32(2)});
    const Pattern pattern = Read(Record(48, {slot}));
    std::vector<Pattern::Hit> hits(pattern.GetSlot(0).begin(), pattern.GetSlot(0).end());
    EXPECT_EQ(hits, (std::vector<Pattern::Hit>{{36, 1}, {38, 2}, {42, 2}}));
    EXPECT_EQ(Written(pattern), Record(48, {Concat({Int32(3), Hex("24 00"), Int32(1), Hex("26 00"),
                                                    Int32(2), Hex("2A 00"), Int32(2)})}));
}

TEST_F(PatternTest, FilesRoundTripAndShortFilesFailLeavingThePatternUnchanged) {
    fixtures::ScratchFolder folder;
    Pattern pattern;
    pattern.id = 12;
    pattern.SetName("サビ前");
    pattern.division.Set(SongDataLock(), 24);
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    pattern.SetAccent(20, 38, ACCENT_WEAK);
    pattern.SetAccent(47, 49, ACCENT_STRONG);
    ASSERT_TRUE(pattern.SaveToFile(folder / "a.pat"));
    const Bytes bytes = fixtures::ReadFile(folder / "a.pat");
    // A preset file is the bare pattern record, id included, with no header around it.
    EXPECT_EQ(bytes, Written(pattern));

    Pattern loaded;
    ASSERT_TRUE(loaded.LoadFromFile(folder / "a.pat"));
    EXPECT_EQ(Written(loaded), bytes);

    // Cut inside slot 20 (its hit), and at every few bytes before.
    const std::size_t slot20Pair = 4 + 7 + 4 + 4 + 6 + 19 * 4 + 4;
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{16},
                            slot20Pair, slot20Pair + 5, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        fixtures::WriteFile(folder / "cut.pat", Bytes(bytes.begin(), bytes.begin() + cut));
        // The name precedes the slots in the record, so a loader that filled the target as it read
        // would already have lost "before" at the later cuts.
        Pattern target;
        target.SetName("before");
        EXPECT_FALSE(target.LoadFromFile(folder / "cut.pat"));
        EXPECT_EQ(target.GetName(), "before");
        EXPECT_EQ(target.HitCount(), 0u);
    }
    EXPECT_FALSE(loaded.LoadFromFile(folder / "missing.pat"));
}

TEST_F(PatternTest, SaveOfANameCp932CannotHoldFailsAndKeepsTheOldFile) {
    fixtures::ScratchFolder folder;
    Pattern pattern;
    pattern.SetName("old");
    ASSERT_TRUE(pattern.SaveToFile(folder / "p.pat"));
    const Bytes before = fixtures::ReadFile(folder / "p.pat");
    // CP932 has no code for the drum emoji, so the name cannot be stored.
    pattern.SetName("ドラム🥁");
    EXPECT_FALSE(pattern.SaveToFile(folder / "p.pat"));
    EXPECT_EQ(fixtures::ReadFile(folder / "p.pat"), before);
    // The folder listing shows that the failed save leaves no half-written or temporary file
    // beside the old one, and below that it creates no new file either.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.pat"});
    EXPECT_FALSE(pattern.SaveToFile(folder / "new.pat"));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.pat"});
}

} // namespace

namespace {

// Copies the range into a vector so that it can be compared whole, including its order by slot and
// then note.
std::vector<Pattern::OwnVelocity> OwnVelocities(const Pattern& pattern) {
    return {pattern.OwnVelocities().begin(), pattern.OwnVelocities().end()};
}

TEST_F(PatternTest, VelocitiesOfTheirOwnBelongToHitsAndGoWithThem) {
    Pattern pattern;
    pattern.SetAccent(3, 42, ACCENT_WEAK);
    pattern.SetAccent(3, 36, ACCENT_STRONG);
    pattern.SetAccent(0, 42, ACCENT_WEAK);
    pattern.SetVelocity(4, 42, 90);  // no hit there
    pattern.SetVelocity(48, 42, 90); // no slot
    EXPECT_TRUE(pattern.OwnVelocities().empty());

    // Velocities are held to 1..127: 200 becomes 127 and -5 becomes 1. Zero is never stored for a
    // hit, which leaves it free to mean that the hit has no velocity of its own.
    pattern.SetVelocity(3, 42, 200);
    pattern.SetVelocity(3, 36, -5);
    pattern.SetVelocity(0, 42, 50);
    EXPECT_EQ(OwnVelocities(pattern),
              (std::vector<Pattern::OwnVelocity>{{0, 42, 50}, {3, 36, 1}, {3, 42, 127}}));
    EXPECT_EQ(pattern.GetAccent(3, 42), ACCENT_WEAK) << "the level stays";

    Pattern copy;
    copy.SetAccent(3, 42, ACCENT_STRONG);
    copy.SetAccent(5, 38, ACCENT_STRONG);
    copy.SetVelocity(5, 38, 10);
    // For (3, 42), which both patterns have, the merge takes the source's 127; (5, 38) is only in
    // the target and keeps its 10. Restoring drops (5, 38) along with its velocity.
    Pattern merged = copy;
    merged.CopyContentFrom(pattern);
    EXPECT_EQ(OwnVelocities(merged), (std::vector<Pattern::OwnVelocity>{
                                         {0, 42, 50}, {3, 36, 1}, {3, 42, 127}, {5, 38, 10}}));
    Pattern restored = copy;
    restored.RestoreFrom(pattern);
    EXPECT_EQ(OwnVelocities(restored), OwnVelocities(pattern));

    pattern.SetAccent(3, 42, ACCENT_STRONG); // a click: the song's velocity again
    pattern.RemoveHit(0, 42);
    EXPECT_EQ(OwnVelocities(pattern), (std::vector<Pattern::OwnVelocity>{{3, 36, 1}}));
    EXPECT_EQ(pattern.GetVelocity(3, 42), 0);
    merged.ClearAllSlots();
    EXPECT_TRUE(merged.OwnVelocities().empty());
}

TEST_F(PatternTest, APresetHoldsStrongAndWeakOnly) {
    fixtures::ScratchFolder folder;
    Pattern pattern;
    pattern.SetAccent(0, 36, ACCENT_STRONG);
    pattern.SetVelocity(0, 36, 99);
    Pattern plain;
    plain.SetAccent(0, 36, ACCENT_STRONG);
    // The velocity 99 is no part of the record, so both patterns write the same bytes and a loaded
    // preset has only levels.
    EXPECT_EQ(Written(pattern), Written(plain));
    ASSERT_TRUE(pattern.SaveToFile(folder / "a.pat"));
    Pattern loaded;
    ASSERT_TRUE(loaded.LoadFromFile(folder / "a.pat"));
    EXPECT_TRUE(loaded.OwnVelocities().empty());
    EXPECT_EQ(loaded.GetAccent(0, 36), ACCENT_STRONG);
}

TEST_F(PatternTest, StepHitVelocityMovesInEightsFromWhatTheHitPlaysAt) {
    Pattern pattern;
    pattern.SetAccent(0, 42, ACCENT_STRONG);
    struct Case {
        int steps;
        std::int32_t velocity;
        std::int32_t level; // with the song's 127 and 67
    };
    // The cases build on one another, so their order matters. From the strong 127 one step down
    // gives 119, three more give 95, which is nearer to 67 (28 away) than to 127 (32 away) and
    // turns weak. One up gives 103, strong again; the large steps stop at 1 and 127.
    const Case cases[] = {{-1, 119, ACCENT_STRONG}, {-3, 95, ACCENT_WEAK},
                          {+1, 103, ACCENT_STRONG}, {-20, 1, ACCENT_WEAK},
                          {+1, 9, ACCENT_WEAK},     {+100, 127, ACCENT_STRONG},
                          {0, 127, ACCENT_STRONG}};
    for (const Case c : cases) {
        EXPECT_EQ(StepHitVelocity(pattern, 0, 42, c.steps, 127, 67), c.velocity) << c.steps;
        EXPECT_EQ(pattern.GetVelocity(0, 42), c.velocity);
        EXPECT_EQ(pattern.GetAccent(0, 42), c.level);
    }
    // SetAccent drops the velocity the hit had, so the next step starts from the song's weak 67
    // and gives 67 + 8 = 75.
    pattern.SetAccent(0, 42, ACCENT_WEAK); // back to the song's weak velocity
    EXPECT_EQ(StepHitVelocity(pattern, 0, 42, 1, 127, 67), 75);
    // Without a hit there is nothing to step: the result is 0 and no hit is created.
    EXPECT_EQ(StepHitVelocity(pattern, 1, 42, 1, 127, 67), 0);
    EXPECT_EQ(pattern.GetAccent(1, 42), 0);
}

TEST(HitVelocity, NearerLevelAndSoundingVelocity) {
    struct Case {
        std::int32_t velocity, strong, weak, level;
    };
    // 97 is 30 away from both levels, and a tie goes to strong; 96 is nearer to 67 and is weak.
    // The last two cases have a strong velocity below the weak one, so the distance decides and
    // not which is louder; 70 is again a tie.
    const Case cases[] = {{127, 127, 67, ACCENT_STRONG}, {97, 127, 67, ACCENT_STRONG},
                          {96, 127, 67, ACCENT_WEAK},    {1, 127, 67, ACCENT_WEAK},
                          {100, 40, 100, ACCENT_WEAK},   {70, 40, 100, ACCENT_STRONG}};
    for (const Case c : cases) {
        EXPECT_EQ(NearerLevel(c.velocity, c.strong, c.weak), c.level) << c.velocity;
    }
    // An own velocity of 0 falls back to the song's velocity for the hit's level; any other, like
    // the 30 below, is used whatever the level.
    EXPECT_EQ(SoundingVelocity(ACCENT_STRONG, 0, 127, 67), 127);
    EXPECT_EQ(SoundingVelocity(ACCENT_WEAK, 0, 127, 67), 67);
    EXPECT_EQ(SoundingVelocity(ACCENT_WEAK, 30, 127, 67), 30);
}

} // namespace
