// The render split into bar ranges on several synths at once, against the one-pass render.

#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/MidiOutput.h"
#include "playback/MidiPlayer.h"
#include "playback/SongRender.h"
#include "tests/platform/sound/AudioFileFixture.h"
#include "tests/playback/PlaybackFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Under ThreadSanitizer: FluidSynth, libinstpatch (its font loader) and GLib under them guard
// what their objects share (FluidSynth's sample cache, GLib's type system and slice allocator)
// with GLib mutexes, which lock with futexes ThreadSanitizer does not see; synths loading a font
// at once look to it as if they raced there.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name ThreadSanitizer asks for.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfluidsynth.so\n"
           "race:libinstpatch-1.0.so\n"
           "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n";
}

namespace {

using std::chrono::microseconds;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::filesystem::path kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const std::filesystem::path kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// Four synths at once, four bars to a range: many boundaries in a short song.
constexpr RenderSplit kSmallRanges{4, 4};
constexpr RenderSplit kOnePass{1, 0};

class SplitRenderTest : public SongDataTest {
protected:
    // At tempo 150 a bar is 70560 frames, so every other bar starts half-way through a 64-frame
    // block. A crash on the last sixteenth of every bar rings across the next bar's start, and
    // every range boundary, for seconds; the second pattern is in triplets. The song is 51 s
    // long, so that the ranges from bar 20 on (after their pre-roll of some 17 s) start rendering
    // later than the synth's first 16 s cycle.
    void SetUp() override {
        SongDataTest::SetUp();
        const auto patterns = fixtures::RegisterPatterns({0, 1});
        for (int step = 0; step < 16; ++step) {
            patterns[0]->SetAccent(3 * step, 42, step % 2 == 0 ? ACCENT_STRONG : ACCENT_WEAK);
        }
        patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
        patterns[0]->SetAccent(24, 38, ACCENT_STRONG);
        patterns[0]->SetAccent(45, 49, ACCENT_STRONG);
        patterns[1]->division.Set(SongDataLock(), 24);
        for (int step = 0; step < 24; ++step) {
            patterns[1]->SetAccent(2 * step, 46, step % 3 == 0 ? ACCENT_STRONG : ACCENT_WEAK);
        }
        patterns[1]->SetAccent(46, 57, ACCENT_STRONG);
        std::lock_guard lock(SongDataMutex());
        GetSong().tempo.Set(SongDataLock(), 150);
        for (std::size_t row = 0; row < 32; ++row) {
            GetSong().SetEntry(row, {row % 3 == 2 ? 1 : 0, ""});
        }
    }

    RenderedAs Render(
        const std::string& name, RenderSplit split,
        platform::BitDepth depth = platform::BitDepth::Pcm16,
        const std::filesystem::path& font = kTestSoundFont,
        const std::function<void(double)>& onProgress = [](double) {}) {
        return RenderSong(GetSong(), font, folder_ / name, depth, neverCancel_, onProgress, split);
    }

    const std::atomic<int> neverCancel_{0};
    fixtures::ScratchFolder folder_;
};

// Every sample of the split render within one step of the sample depth of the one-pass render,
// as long, and as loud. Where FluidSynth's voices in a range's synth do not sound as in the
// one-pass synth (a new voice starts from the gains its slot was last left at, and which slot
// a note gets depends on every note before it), the render notices where two ranges meet and
// renders in one pass: through the small font, whose drums are panned apart. The straight song,
// and the one with the triplet pattern between the straight ones, stay split; 24-bit samples
// take one pass, to the last bit.
TEST_F(SplitRenderTest, HoldsTheSamplesOfTheOnePassRender) {
    if (!std::filesystem::exists(kDefaultSoundFont)) {
        GTEST_SKIP() << "no default sound font";
    }
    const float step16 = 1.0f / 32768;
    const struct {
        const char* name;
        bool straight; // every bar the first pattern
        std::filesystem::path font;
        platform::BitDepth depth;
        float step;
        RenderedAs split;
    } cases[] = {
        {".wav", true, kDefaultSoundFont, platform::BitDepth::Pcm16, step16, RenderedAs::Split},
        {".flac", true, kDefaultSoundFont, platform::BitDepth::Pcm24, 0, RenderedAs::OnePass},
        {"-triplets.wav", false, kDefaultSoundFont, platform::BitDepth::Pcm16, step16,
         RenderedAs::Split},
        {"-small-font.wav", false, kTestSoundFont, platform::BitDepth::Pcm16, step16,
         RenderedAs::OnePass}};
    for (const auto& c : cases) {
        for (std::size_t row = 0; row < 32; ++row) {
            std::lock_guard lock(SongDataMutex());
            GetSong().SetEntry(row, {row % 3 == 2 && !c.straight ? 1 : 0, ""});
        }
        ASSERT_EQ(Render(std::string("whole") + c.name, kOnePass, c.depth, c.font),
                  RenderedAs::OnePass);
        ASSERT_EQ(Render(std::string("split") + c.name, kSmallRanges, c.depth, c.font), c.split)
            << c.name;

        const fixtures::AudioFile whole =
            fixtures::ReadAudioFile(folder_ / (std::string("whole") + c.name));
        const fixtures::AudioFile split =
            fixtures::ReadAudioFile(folder_ / (std::string("split") + c.name));
        ASSERT_EQ(split.format, whole.format) << c.name;
        ASSERT_EQ(split.samples.size(), whole.samples.size()) << c.name;
        EXPECT_GT(fixtures::PeakDbfs(whole.samples), -12) << c.name;
        float worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < whole.samples.size(); ++i) {
            const float difference = std::abs(split.samples[i] - whole.samples[i]);
            if (difference > worst) {
                worst = difference;
                worstAt = i / 2;
            }
        }
        EXPECT_LE(worst, c.step * 1.0001f) << c.name << " at frame " << worstAt;
    }
}

// A stretch of silence where a range begins is the fault a range that starts too late, too
// early or off the block grid leaves: the crash of every bar must ring through every start.
TEST_F(SplitRenderTest, RangesAreOfTheirBarsAndStartOnTheirBarsFrames) {
    // A frame of 16-bit stereo samples waits in 4 bytes, of 24-bit ones in 8.
    constexpr std::size_t k16 = 4;
    constexpr std::size_t k24 = 8;
    struct Case {
        std::int64_t bars;
        std::int32_t tempo;
        seconds preRoll;
        int workers;
        std::size_t frameBytes;
        std::vector<BarRange> ranges;
        // Where `ranges` is empty: how many, the first this long and the others within a bar
        // of each other.
        std::int64_t count = 0;
        std::int64_t firstLength = 0;
    };
    // The first range renders no pre-roll (here 10 s and the 8 s checked overlap, 9 bars), so it
    // is longer by it: every synth of the first round has as much to do.
    const Case cases[] = {
        // One worker, one bar, a song shorter than two ranges: one pass.
        {256, 120, seconds(10), 1, k16, {{0, 256}}},
        {1, 120, seconds(10), 8, k16, {{0, 1}}},
        {20, 120, seconds(10), 8, k16, {{0, 20}}},
        // One range for each worker where that is long enough.
        {256, 120, seconds(10), 4, k16, {{0, 70}, {70, 132}, {132, 194}, {194, 256}}},
        {100, 120, seconds(10), 3, k24, {{0, 39}, {39, 69}, {69, 100}}},
        // Every range at least 30 s (15 bars) and twice its pre-roll (here 30 s): 2 ranges, not
        // 8, too short to give the first one more.
        {32, 120, seconds(10), 8, k16, {{0, 16}, {16, 32}}},
        {32, 120, seconds(15), 8, k16, {{0, 16}, {16, 32}}},
        // The budget of waiting samples: 256 MB, 36.6 MB for each of the 7 of 8 workers whose
        // ranges may wait at the end of a round, 31.2 MB once their checks are held: 92 bars of
        // 16-bit samples (12 ranges, made two whole rounds), 46 of 24-bit ones (23 ranges,
        // three rounds).
        {1024, 120, seconds(10), 8, k16, {}, 16, 72},
        {1024, 120, seconds(10), 8, k24, {}, 24, 51},
        // 16 workers would have ranges of 17 bars: 61 ranges, made four whole rounds.
        {1024, 120, seconds(10), 16, k24, {}, 64, 24},
    };
    for (const Case& c : cases) {
        const std::vector<BarRange> ranges =
            RangesFor(c.bars, c.tempo, microseconds(c.preRoll), c.workers, c.frameBytes);
        if (c.ranges.empty()) {
            ASSERT_EQ(static_cast<std::int64_t>(ranges.size()), c.count) << c.bars;
            EXPECT_EQ(ranges.front().end, c.firstLength);
            const std::int64_t others = (c.bars - c.firstLength) / (c.count - 1);
            for (std::size_t i = 1; i < ranges.size(); ++i) {
                EXPECT_THAT(ranges[i].end - ranges[i].first, ::testing::AnyOf(others, others + 1));
            }
        } else {
            EXPECT_THAT(ranges, ElementsAreArray(c.ranges)) << c.bars << " bars";
        }
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.front().first, 0);
        EXPECT_EQ(ranges.back().end, c.bars);
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].first, ranges[i - 1].end);
        }
    }

    // Tempo 150: bar 3 starts 4.8 s in, at frame 211680 (a block's middle); its 2 s of pre-roll
    // from frame 123480 (the synth starts on the block at or before it).
    const platform::FrameWindow middle = WindowOf({3, 5}, 13, 150, seconds(2));
    EXPECT_EQ(middle.keepFrom, 211680u);
    EXPECT_EQ(middle.end, 352800u);
    EXPECT_EQ(middle.renderFrom, 123480u);
    const platform::FrameWindow first = WindowOf({0, 2}, 13, 150, seconds(2));
    EXPECT_EQ(first.renderFrom, 0u);
    EXPECT_EQ(first.keepFrom, 0u);
    const platform::FrameWindow early = WindowOf({1, 3}, 13, 150, seconds(2));
    EXPECT_EQ(early.renderFrom, 0u);
    EXPECT_EQ(early.keepFrom, 70560u);
    const platform::FrameWindow last = WindowOf({11, 13}, 13, 150, seconds(2));
    EXPECT_EQ(last.end, UINT64_MAX);
    // The frames are those the player's timeline gives a bar's start.
    EXPECT_EQ(middle.keepFrom, TimelineMicros(150, 3) * 44100 / 1000000);
}

TEST_F(SplitRenderTest, TellsTheProgressInRisingOrderOnTheCallingThread) {
    std::vector<double> shares;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    ASSERT_NE(Render("song.wav", kSmallRanges, platform::BitDepth::Pcm16, kTestSoundFont,
                     [&](double share) {
                         shares.push_back(share);
                         elsewhere = elsewhere || std::this_thread::get_id() != caller;
                     }),
              RenderedAs::Nothing);
    EXPECT_FALSE(elsewhere);
    ASSERT_GE(shares.size(), 3u);
    EXPECT_EQ(shares.front(), 0);
    EXPECT_EQ(shares.back(), 1);
    for (std::size_t i = 1; i < shares.size(); ++i) {
        EXPECT_GT(shares[i], shares[i - 1]);
    }
}

TEST_F(SplitRenderTest, CancelledWhileTheRangesRenderLeavesNoFileAndTheOldOneUntouched) {
    fixtures::WriteFile(folder_ / "old.wav", fixtures::Hex("01 02 03"));
    std::atomic<int> cancel{0};
    std::vector<double> shares;

    EXPECT_EQ(RenderSong(
                  GetSong(), kTestSoundFont, folder_ / "old.wav", platform::BitDepth::Pcm16, cancel,
                  [&](double share) {
                      shares.push_back(share);
                      if (share > 0) {
                          cancel = 1;
                      }
                  },
                  kSmallRanges),
              RenderedAs::Nothing);

    ASSERT_GE(shares.size(), 2u);
    EXPECT_LT(shares.back(), 1);
    EXPECT_THAT(folder_.Names(), ElementsAre("old.wav"));
    EXPECT_EQ(fixtures::ReadFile(folder_ / "old.wav"), fixtures::Hex("01 02 03"));
}

// The synths load the sound font after the render has begun (and told its first progress): a
// font gone by then fails every one of them, and the render with the font's reason.
TEST_F(SplitRenderTest, AFailureOfTheSynthsFailsTheRenderWithItsReasonAndNoFile) {
    const std::filesystem::path font = folder_ / "font.sf2";
    std::filesystem::copy_file(kTestSoundFont, font);
    try {
        RenderSong(
            GetSong(), font, folder_ / "song.wav", platform::BitDepth::Pcm16, neverCancel_,
            [&](double share) {
                if (share == 0) {
                    std::filesystem::remove(font);
                }
            },
            kSmallRanges);
        ADD_FAILURE() << "the render did not fail";
    } catch (const platform::MidiOutputError& failure) {
        EXPECT_EQ(failure.kind(), platform::MidiOutputError::Kind::NoSoundFont);
        EXPECT_EQ(failure.what(), font.string());
    }
    EXPECT_THAT(folder_.Names(), IsEmpty());
}

} // namespace
