/*
 * Exercises the shared pattern registry: how it hands out ids, what removal and replacement do to
 * patterns still held elsewhere, how it reads and writes its block, and how it loads preset files.
 * Tests reach it through GetPatternRegistry(), and the fixture destroys the shared data before and
 * after each one, so ids start from 0 again. Blocks are built by hand from Record() and read
 * through ReadRegistry(); results are checked with RegisteredIds() or by storing the registry
 * again. Presets form a separate list that PresetLibrary fills from files in a scratch folder.
 */
#include "songdata/PatternRegistry.h"

#include "songdata/SongData.h"
#include "tests/songdata/SongDataFixture.h"

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Int32;
using fixtures::Repeat;

namespace {

using PatternRegistryTest = SongDataTest;

// A pattern record with `id`, a one-letter `name`, division 16 and no hits.
Bytes Record(std::int32_t id, char name) {
    // The 1 is the length byte of the name, so with 48 empty slots a record takes 4 + 2 + 4 + 48 *
    // 4 = 202 bytes.
    return Concat({Int32(id), Bytes{1, static_cast<std::uint8_t>(name)}, Int32(16),
                   Repeat(Int32(0), kSlotCount)});
}

void ReadRegistry(const Bytes& block) {
    // Serialize reads or writes depending on the archive; one loaded from bytes makes it read. An
    // ArchiveError from a short block passes through to the caller.
    platform::Archive in = platform::Archive::LoadFromBytes(block);
    GetPatternRegistry().Serialize(in);
}

std::vector<std::int32_t> RegisteredIds() {
    std::vector<std::int32_t> ids;
    for (const auto& [key, pattern] : GetPatternRegistry().Patterns()) {
        // The key is the id cut to 16 bits, which limits the registry to 65536 patterns. The ids
        // are collected in map order, so the expected lists check the ascending order too.
        EXPECT_EQ(key, static_cast<std::uint16_t>(pattern->id));
        ids.push_back(pattern->id);
    }
    return ids;
}

TEST_F(PatternRegistryTest, CreatePatternTakesTheFirstFreeIdFromZero) {
    PatternRegistry& factory = GetPatternRegistry();
    const PatternPtr first = factory.CreatePattern();
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(first->GetName(), "Drum Pattern");
    EXPECT_EQ(first->division, 16);
    EXPECT_EQ(factory.CreatePattern()->id, 1);
    EXPECT_EQ(factory.CreatePattern()->id, 2);
    EXPECT_EQ(factory.FindPattern(0), first);

    // Opens a gap at 1. The next two patterns then get 1 and 3, because the search takes the
    // lowest free id and not the one after the highest.
    factory.RemovePattern(1);
    factory.RemovePattern(7); // not registered: nothing changes
    EXPECT_EQ(factory.FindPattern(1), nullptr);
    EXPECT_EQ(RegisteredIds(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(factory.FirstFreeId(0), 1);
    // The argument is where the search starts: 2 is taken, so 3 comes back even though 1 is free.
    EXPECT_EQ(factory.FirstFreeId(2), 3);
    EXPECT_EQ(factory.CreatePattern()->id, 1);
    EXPECT_EQ(factory.CreatePattern()->id, 3);
}

TEST_F(PatternRegistryTest, RemovedPatternLivesOnWhileSomeoneHoldsIt) {
    const PatternPtr playing = GetPatternRegistry().CreatePattern();
    playing->SetAccent(0, 36, ACCENT_STRONG);
    GetPatternRegistry().RemovePattern(playing->id);
    // With the registry emptied as well, `playing` must be the last owner; a use count above 1
    // would mean something still refers to the removed pattern.
    ResetSongData();
    EXPECT_EQ(playing->GetAccent(0, 36), ACCENT_STRONG);
    EXPECT_EQ(playing.use_count(), 1);
}

TEST_F(PatternRegistryTest, AddedPatternIsRegisteredUnderItsIdReplacingAnother) {
    const PatternPtr removed = GetPatternRegistry().CreatePattern();
    GetPatternRegistry().RemovePattern(removed->id);
    GetPatternRegistry().AddPattern(removed);
    EXPECT_EQ(GetPatternRegistry().FindPattern(removed->id), removed);
    auto other = std::make_shared<Pattern>();
    other->id = removed->id;
    GetPatternRegistry().AddPattern(other);
    EXPECT_EQ(GetPatternRegistry().FindPattern(removed->id), other);
    EXPECT_EQ(GetPatternRegistry().Patterns().size(), 1u);
}

TEST_F(PatternRegistryTest, WhenAllIdsAreTakenCreatePatternReturnsNone) {
    // One record serves as the template for all 65536: its first 4 bytes, the id, are skipped and
    // the loop's own id goes in front. This fills the registry without creating the patterns one
    // by one.
    const Bytes record = Record(0, 'r');
    Bytes block = Int32(65536);
    block.reserve(4 + 65536 * record.size());
    for (std::int32_t id = 0; id < 65536; ++id) {
        const Bytes idBytes = Int32(id);
        block.insert(block.end(), idBytes.begin(), idBytes.end());
        block.insert(block.end(), record.begin() + 4, record.end());
    }
    ReadRegistry(block);
    PatternRegistry& factory = GetPatternRegistry();
    ASSERT_EQ(factory.Patterns().size(), 65536u);
    EXPECT_EQ(factory.FirstFreeId(0), -1);
    EXPECT_EQ(factory.CreatePattern(), nullptr);
    EXPECT_EQ(factory.Patterns().size(), 65536u);
    EXPECT_EQ(factory.FindPattern(0)->GetName(), "r");
    // A single free id high in the range must still be found after 40000 taken ones.
    factory.RemovePattern(40000);
    EXPECT_EQ(factory.CreatePattern()->id, 40000);
}

TEST_F(PatternRegistryTest, EmptyRegistryIsFourZeroBytes) {
    EXPECT_EQ(fixtures::StoredBytes([](auto& a) { GetPatternRegistry().Serialize(a); }),
              Hex("00 00 00 00"));
    // A count of -3 reads as no patterns, and the record behind it is not registered.
    for (const Bytes& block : {Hex("00 00 00 00"), Concat({Int32(-3), Record(1, 'x')})}) {
        ReadRegistry(block);
        EXPECT_TRUE(GetPatternRegistry().Patterns().empty());
    }
}

TEST_F(PatternRegistryTest, ReadingRegistersUnderTheIdReadAndTheLaterDuplicateWins) {
    // Four records give three patterns: id 5 comes twice, and the second one, "d", replaces "b".
    ReadRegistry(
        Concat({Int32(4), Record(7, 'a'), Record(5, 'b'), Record(3, 'c'), Record(5, 'd')}));
    EXPECT_EQ(RegisteredIds(), (std::vector<std::int32_t>{3, 5, 7}));
    EXPECT_EQ(GetPatternRegistry().FindPattern(5)->GetName(), "d");
    // Written back in ascending id.
    EXPECT_EQ(fixtures::StoredBytes([](auto& a) { GetPatternRegistry().Serialize(a); }),
              Concat({Int32(3), Record(3, 'c'), Record(5, 'd'), Record(7, 'a')}));
}

TEST_F(PatternRegistryTest, ShortBlockKeepsThePatternsReadSoFar) {
    const Bytes full = Concat({Int32(3), Record(1, 'a'), Record(2, 'b'), Record(3, 'c')});
    ReadRegistry(Hex("00 00 00 00"));
    // The block is 4 + 3 * 202 = 610 bytes, so cutting 10 ends it inside the third record. That
    // pattern is not registered, while the two complete ones stay despite the exception.
    EXPECT_THROW(ReadRegistry(Bytes(full.begin(), full.end() - 10)), platform::ArchiveError);
    EXPECT_EQ(RegisteredIds(), (std::vector<std::int32_t>{1, 2}));
}

class PresetLibrary : public SongDataTest {
protected:
    fixtures::ScratchFolder folder_;

    void WritePreset(const std::string& file, const std::string& name) {
        // Lets a test name a file in a subfolder, such as "shipped/rock.pat".
        std::filesystem::create_directories((folder_ / file).parent_path());
        Pattern pattern;
        pattern.SetName(name);
        pattern.SetAccent(0, 36, ACCENT_STRONG);
        // A failed ASSERT_TRUE leaves only this helper, not the calling test, and compiles only
        // because the helper returns void.
        ASSERT_TRUE(pattern.SaveToFile(folder_ / file));
    }

    std::vector<std::string> PresetNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < GetPatternRegistry().GetPresetCount(); ++i) {
            names.push_back(GetPatternRegistry().GetPreset(i)->GetName());
        }
        return names;
    }
};

TEST_F(PresetLibrary, LoadsTheCompleteFilesInFileNameOrder) {
    WritePreset("rock.pat", "Rock");
    WritePreset("ballad.pat", "Ballad");
    WritePreset("cut.pat", "Cut");
    const Bytes cut = fixtures::ReadFile(folder_ / "cut.pat");
    // The whole file would be 210 bytes, so the first 100 end among the slot counts and the preset
    // is skipped.
    fixtures::WriteFile(folder_ / "cut.pat", Bytes(cut.begin(), cut.begin() + 100));
    WritePreset("notes.txt", "Not a preset");
    WritePreset(".pat", "Unnamed");
    WritePreset("LOUD.PAT", "Loud");
    std::filesystem::create_directory(folder_ / "folder.pat");

    PatternRegistry& factory = GetPatternRegistry();
    factory.LoadPresets({folder_.Path()});
    // The order is by character code: '.' before 'L' before 'b' before 'r'. The extension matches
    // in either case, and a file named just ".pat" counts, although std::filesystem sees no
    // extension in it.
    const std::vector<std::string> loaded{"Unnamed", "Loud", "Ballad", "Rock"};
    EXPECT_EQ(PresetNames(), loaded);
    EXPECT_EQ(factory.GetPreset(0)->GetAccent(0, 36), ACCENT_STRONG);

    // A second load replaces the list instead of adding to it, and a missing folder leaves it
    // empty without an exception.
    factory.LoadPresets({folder_.Path()});
    EXPECT_EQ(PresetNames(), loaded);
    EXPECT_TRUE(factory.Patterns().empty()); // presets are never registered

    factory.LoadPresets({folder_ / "missing"});
    EXPECT_EQ(factory.GetPresetCount(), 0);
}

TEST_F(PresetLibrary, ListsFolderAfterFolderEachInFileNameOrder) {
    WritePreset("shipped/rock.pat", "Rock");
    WritePreset("shipped/ballad.pat", "Ballad");
    WritePreset("own/a.pat", "Mine");
    // Files are sorted within a folder only, so "a.pat" of the last folder comes after "rock.pat"
    // of the first. The missing folder in between does not stop the load.
    GetPatternRegistry().LoadPresets({folder_ / "shipped", folder_ / "missing", folder_ / "own"});
    EXPECT_EQ(PresetNames(), (std::vector<std::string>{"Ballad", "Rock", "Mine"}));
}

TEST_F(PresetLibrary, SurvivesTheResetAndIsClearedOnRequest) {
    WritePreset("a.pat", "A");
    GetPatternRegistry().LoadPresets({folder_.Path()});
    const PatternPtr held = GetPatternRegistry().GetPreset(0);
    ResetSongData();
    EXPECT_EQ(PresetNames(), std::vector<std::string>{"A"});
    // Clearing drops the registry's list, but `held` shares ownership and keeps its pattern alive.
    GetPatternRegistry().ClearPresets();
    EXPECT_EQ(GetPatternRegistry().GetPresetCount(), 0);
    EXPECT_EQ(held->GetName(), "A");
}

} // namespace
