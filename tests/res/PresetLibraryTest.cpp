// The groove text reader, and the preset library and startup.pat that the build makes from the
// texts in res/presets.
#include "res/presets/PresetText.h"
#include "songdata/PatternRegistry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The defaulted comparison covers slot, note and level, so two lists of hits are equal just when
// they agree in strength and order too.
struct Hit {
    int slot;
    std::uint16_t note;
    std::int32_t level;
    bool operator==(const Hit&) const = default;
};

// Flattens a pattern into a list in ascending slot order, and within a slot in the order GetSlot
// gives. This lets a parsed pattern and a loaded one be compared with a single EXPECT_EQ.
std::vector<Hit> HitsOf(const Pattern& measure) {
    std::vector<Hit> hits;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (const auto& [note, level] : measure.GetSlot(slot)) {
            hits.push_back({slot, note, level});
        }
    }
    return hits;
}

// Binary mode leaves line ends as they are in the file. One that cannot be opened gives an empty
// text, without an error from here.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order of directory entries is unspecified, so callers may use the count and the set of files
// but not their sequence.
std::vector<fs::path> GrooveSources() {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(VORREL_GROOVE_DIR)) {
        if (entry.path().extension() == ".txt") {
            sources.push_back(entry.path());
        }
    }
    return sources;
}

// A step lands on slot step * 48 / division: at 16, step 3 is slot 9 and step 15 is slot 45; at
// 24, step 23 is slot 46. An x is a strong hit and an o a weak one, dots and dashes are rests, and
// spaces and bars between groups do not count as steps. The cases also take in comments, blank
// lines, CRLF line ends and a missing space after the colon.
TEST(PresetText, StepsBecomeHitsOnTheDivisionsSlots) {
    struct Case {
        std::string text;
        std::int32_t division;
        std::vector<Hit> hits;
    };
    const Case cases[] = {
        {"name: A\ndivision: 16\nBass_Drum1 x..o .... .... ...x\n",
         16,
         {{0, 36, ACCENT_STRONG}, {9, 36, ACCENT_WEAK}, {45, 36, ACCENT_STRONG}}},
        {"name: B\ndivision: 24\n# comment\n\nAcoustic_Snare |.x....|......|......|....-o| # end\n",
         24,
         {{2, 38, ACCENT_STRONG}, {46, 38, ACCENT_WEAK}}},
        {"name:C\r\ndivision:48\r\nClosed_Hi_Hat x" + std::string(46, '.') + "o\r\n",
         48,
         {{0, 42, ACCENT_STRONG}, {47, 42, ACCENT_WEAK}}},
        {"name: D\ndivision: 16\nOpen_Hi_Hat ..x. ..x. ..x. ..x.\nBass_Drum1 x... x... x... x...\n",
         16,
         {{0, 36, 1},
          {6, 46, 1},
          {12, 36, 1},
          {18, 46, 1},
          {24, 36, 1},
          {30, 46, 1},
          {36, 36, 1},
          {42, 46, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Pattern measure = ParsePresetText(c.text);
        EXPECT_EQ(measure.division, c.division);
        // The hits are expected by slot and not by line of text: case D lists the hi-hat first,
        // yet the bass drum on slot 0 leads.
        EXPECT_EQ(HitsOf(measure), c.hits);
    }
    // A name may start with a digit and keeps its inner spaces, which matters because preset files
    // are named after it.
    EXPECT_EQ(ParsePresetText("name: 8 Beat Open\ndivision: 16\n").GetName(), "8 Beat Open");
}

TEST(PresetText, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"name: A\ndivision: 16\nBass_Drum ................\n", 3, "unknown instrument"},
        {"name: A\ndivision: 16\nBass_Drum1 ...............\n", 3, "15 steps"},
        {"name: A\ndivision: 16\nBass_Drum1 ........X.......\n", 3, "unknown step mark 'X'"},
        {"name: A\ndivision: 12\n", 2, "division must be 16, 24 or 48"},
        {"name: A\nBass_Drum1 ................\n", 2, "division"},
        {"division: 16\n", 1, "no \"name:\""},
        {"name: A\n", 1, "no \"division:\""},
        {"name: A\ndivision: 16\nBass_Drum1 x...............\nBass_Drum1 ....x...........\n", 4,
         "listed twice"},
        {"name: A\ndivision: 16\nBass_Drum1 x...............\nname: B\n", 4, "must come before"},
        {"name: A\ntempo: 120\n", 2, "unknown setting"},
        {"name:\ndivision: 16\n", 1, "not empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParsePresetText(c.text);
            // Reached just when the text was parsed without an exception, which is itself the
            // failure.
            ADD_FAILURE() << "accepted";
        } catch (const PresetTextError& error) {
            EXPECT_EQ(error.Line(), c.line);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST(PresetLibrary, EveryShippedPresetHoldsTheHitsItsSourceSays) {
    const std::vector<fs::path> sources = GrooveSources();
    // Without a lower bound, an empty folder would let the loop below pass with nothing checked.
    EXPECT_GE(sources.size(), 24u);
    std::set<std::string> names;
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        const Pattern expected = ParsePresetText(ReadText(source));
        // Two empty patterns would compare as equal further down, so a groove without hits is
        // ruled out first.
        EXPECT_FALSE(HitsOf(expected).empty());
        names.insert(expected.GetName());
        Pattern shipped;
        // The shipped file carries the groove's name and not that of its source text, so the name
        // has to be parsed before the file can be found.
        ASSERT_TRUE(
            shipped.LoadFromFile(fs::path(VORREL_PRESET_DIR) / (expected.GetName() + ".pat")));
        EXPECT_EQ(shipped.GetName(), expected.GetName());
        EXPECT_EQ(shipped.division, expected.division);
        EXPECT_EQ(HitsOf(shipped), HitsOf(expected));
    }
    // Grooves with the same name would also share one .pat path, so the set of names must be as
    // large as the list of sources.
    EXPECT_EQ(names.size(), sources.size()) << "two grooves share a name";

    // The program's own loader finds every one of them.
    PatternRegistry factory;
    factory.LoadPresets({VORREL_PRESET_DIR});
    std::set<std::string> loaded;
    for (int i = 0; i < factory.GetPresetCount(); ++i) {
        loaded.insert(factory.GetPreset(i)->GetName());
    }
    for (const std::string& name : names) {
        EXPECT_TRUE(loaded.count(name)) << name;
    }
}

TEST(PresetLibrary, EightBeatIsTheBasicRockGroove) {
    Pattern eightBeat;
    ASSERT_TRUE(eightBeat.LoadFromFile(fs::path(VORREL_PRESET_DIR) / "01 8 Beat.pat"));
    EXPECT_EQ(eightBeat.division, 16);
    const std::vector<Hit> hits = HitsOf(eightBeat);
    // Matches the level as well as slot and note, so a hit of the wrong strength counts as
    // missing.
    const auto has = [&](int slot, std::uint16_t note, std::int32_t level) {
        return std::find(hits.begin(), hits.end(), Hit{slot, note, level}) != hits.end();
    };
    // Beats are 12 slots apart and the eighth between them 6 slots later: strong hi-hats on 0, 12,
    // 24 and 36, weak ones on 6, 18, 30 and 42.
    for (int slot : {0, 12, 24, 36}) {
        EXPECT_TRUE(has(slot, 42, ACCENT_STRONG)) << slot;
        EXPECT_TRUE(has(slot + 6, 42, ACCENT_WEAK)) << slot;
    }
    EXPECT_TRUE(has(12, 38, ACCENT_STRONG));
    EXPECT_TRUE(has(36, 38, ACCENT_STRONG));
    // The bass drum plays on beats one and three and once more on slot 30, the eighth after beat
    // three.
    for (int slot : {0, 24, 30}) {
        EXPECT_TRUE(has(slot, 36, ACCENT_STRONG)) << slot;
    }
    // Eight hi-hats, two snares and three bass drums. With each of them found above, the total of
    // 13 leaves no room for extra hits.
    EXPECT_EQ(hits.size(), 8u + 2u + 3u);
}

TEST(PresetLibrary, IsListedBasicBeatsFirstStylesNextFillsLast) {
    PatternRegistry factory;
    factory.LoadPresets({VORREL_PRESET_DIR});
    std::vector<std::string> names;
    for (int i = 0; i < factory.GetPresetCount(); ++i) {
        names.push_back(factory.GetPreset(i)->GetName());
    }
    // As many presets as sources, so the registry lists neither extra ones nor fewer, and the
    // numbering below covers the whole library.
    ASSERT_EQ(names.size(), GrooveSources().size());
    // Numbered in a row from 01: the number is what places a preset.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Pads to two digits and adds a space: index 0 gives "01 " and index 9 gives "10 ". The
        // min keeps the unsigned subtraction from wrapping below zero should the number ever have
        // three digits.
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(names[i].substr(0, 3),
                  std::string(2 - std::min<std::size_t>(number.size(), 2), '0') + number + " ")
            << names[i];
    }
    EXPECT_EQ(names.front(), "01 8 Beat");
    const auto isFill = [](const std::string& name) {
        return name.find(" Fill ") != std::string::npos;
    };
    const auto firstFill = std::find_if(names.begin(), names.end(), isFill);
    // Must hold before the next check, because all_of over an empty range is true and a library
    // without fills would pass.
    ASSERT_NE(firstFill, names.end());
    EXPECT_TRUE(std::all_of(firstFill, names.end(), isFill)) << "fills close the library";
    const auto position = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    for (const char* basic : {"02 8 Beat Open Hi-Hat", "04 16 Beat", "06 Shuffle", "11 Waltz"}) {
        for (const char* style : {"16 Funk", "26 Bossa Nova", "29 Salsa"}) {
            EXPECT_LT(position(basic), position(style)) << basic << " before " << style;
        }
    }
}

TEST(PresetLibrary, WaltzIsOneBarOfThreeBeatsPerMeasure) {
    Pattern waltz;
    ASSERT_TRUE(waltz.LoadFromFile(fs::path(VORREL_PRESET_DIR) / "11 Waltz.pat"));
    EXPECT_EQ(waltz.division, 24);
    // Steps 0, 8 and 16 of 24 are slots 0, 16 and 32: the bass drum on one, then two
    // after-beats; nothing between the beats.
    std::set<int> slots;
    for (const Hit& hit : HitsOf(waltz)) {
        slots.insert(hit.slot);
    }
    // The set has to match exactly, so a hit on any other slot fails the test as well as a missing
    // beat.
    EXPECT_EQ(slots, (std::set<int>{0, 16, 32}));
    const std::vector<Hit> hits = HitsOf(waltz);
    const auto notesAt = [&](int slot) {
        std::set<std::uint16_t> notes;
        for (const Hit& hit : hits) {
            if (hit.slot == slot) {
                notes.insert(hit.note);
            }
        }
        return notes;
    };
    EXPECT_TRUE(notesAt(0).count(36));
    EXPECT_FALSE(notesAt(16).count(36));
    EXPECT_FALSE(notesAt(32).count(36));
    // The two after-beats must use the same instruments. Their levels are not compared.
    EXPECT_EQ(notesAt(16), notesAt(32));
}

TEST(PresetLibrary, StartupSoloIsItsSourceAndLastsAboutTwoSeconds) {
    const Pattern expected = ParsePresetText(ReadText(VORREL_STARTUP_SOURCE));
    Pattern solo;
    ASSERT_TRUE(solo.LoadFromFile(VORREL_STARTUP_PAT));
    EXPECT_EQ(solo.division, expected.division);
    EXPECT_EQ(HitsOf(solo), HitsOf(expected));
    // Played at tempo 120: division steps of 240000 / 120 / division whole milliseconds.
    const int stepMs = 240000 / 120 / solo.division;
    const int lengthMs = stepMs * solo.division;
    EXPECT_GE(lengthMs, 1800);
    EXPECT_LE(lengthMs, 2200);
}

} // namespace
