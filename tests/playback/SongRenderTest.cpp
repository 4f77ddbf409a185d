#include "playback/SongRender.h"

#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/MidiOutput.h"
#include "playback/MidiFile.h"
#include "tests/platform/sound/AudioFileFixture.h"
#include "tests/playback/PlaybackFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The small General MIDI font of timgm6mb-soundfont, quick to load, and the one users hear.
const std::filesystem::path kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const std::filesystem::path kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr double kRate = 44100;

// Seconds of every note-on with a velocity of a format-0 file as the MIDI file writer writes
// it (every event with its status byte), timed by its tempo event.
std::vector<double> NoteOnSeconds(const fixtures::Bytes& file) {
    std::vector<double> seconds;
    std::size_t at = 22; // header chunk, track chunk type and length
    double ticks = 0;
    double secondsPerTick = 0.5 / 96;
    const auto quantity = [&] {
        std::uint32_t value = 0;
        while (at < file.size()) {
            const std::uint8_t byte = file[at++];
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        return value;
    };
    while (at < file.size()) {
        ticks += quantity();
        const std::uint8_t status = file.at(at++);
        if (status == 0xF0) {
            at += quantity();
        } else if (status == 0xFF) {
            const std::uint8_t type = file.at(at++);
            const std::uint32_t length = quantity();
            if (type == 0x51) {
                secondsPerTick =
                    (file.at(at) << 16 | file.at(at + 1) << 8 | file.at(at + 2)) / 1e6 / 96;
            }
            at += length;
        } else {
            if ((status & 0xF0) == 0x90 && file.at(at + 1) != 0) {
                seconds.push_back(ticks * secondsPerTick);
            }
            at += 2;
        }
    }
    return seconds;
}

// Frames at which sound starts after at least 300 ms of quiet.
std::vector<long> Onsets(const fixtures::AudioFile& audio) {
    constexpr float kThreshold = 0.01f;
    const long quietFrames = audio.sampleRate * 3 / 10;
    std::vector<long> onsets;
    long lastLoud = -quietFrames - 1;
    for (long frame = 0; 2 * frame + 1 < static_cast<long>(audio.samples.size()); ++frame) {
        if (std::abs(audio.samples[2 * frame]) > kThreshold ||
            std::abs(audio.samples[2 * frame + 1]) > kThreshold) {
            if (frame - lastLoud > quietFrames) {
                onsets.push_back(frame);
            }
            lastLoud = frame;
        }
    }
    return onsets;
}

class SongRenderTest : public SongDataTest {
protected:
    // Renders the shared song; true when the file was written.
    bool Render(const std::string& name, const std::filesystem::path& font = kTestSoundFont,
                platform::BitDepth depth = platform::BitDepth::Pcm16) {
        return RenderSong(GetSong(), font, folder_ / name, depth, neverCancel_, [](double) {});
    }

    const std::atomic<int> neverCancel_{0};
    fixtures::ScratchFolder folder_;
};

// Tempo 150: steps of 33.33 ms (division 48) and 66.67 ms (division 24), which whole
// milliseconds would have shortened by 1 % and 0.5 %, and the MIDI file's tempo is exact.
TEST_F(SongRenderTest, PutsEveryOnsetWhereTheMidiFileOfTheSongPutsItAfter64Bars) {
    const auto patterns = fixtures::RegisterPatterns({0, 1});
    patterns[0]->division.Set(SongDataLock(), 48);
    patterns[0]->SetAccent(0, 76, ACCENT_STRONG); // hi wood block: short, sharp
    patterns[0]->SetAccent(29, 76, ACCENT_STRONG);
    patterns[1]->division.Set(SongDataLock(), 24);
    patterns[1]->SetAccent(14, 76, ACCENT_STRONG);
    {
        std::lock_guard lock(SongDataMutex());
        GetSong().tempo.Set(SongDataLock(), 150);
        for (std::size_t row = 0; row < 64; ++row) {
            GetSong().SetEntry(row, {static_cast<std::int32_t>(row % 2), ""});
        }
    }
    ASSERT_TRUE(WriteMidiFile(GetSong(), folder_ / "song.mid"));

    ASSERT_TRUE(Render("song.wav"));

    const std::vector<double> expected = NoteOnSeconds(fixtures::ReadFile(folder_ / "song.mid"));
    ASSERT_EQ(expected.size(), 96u);
    const std::vector<long> onsets = Onsets(fixtures::ReadAudioFile(folder_ / "song.wav"));
    ASSERT_EQ(onsets.size(), expected.size());
    // The first note falls on frame 0, the start of a block: its onset is the instrument's
    // attack, the same for every note to a frame. Later notes start on the next 64-frame block.
    const long attack = onsets[0];
    EXPECT_LT(attack, 64);
    for (std::size_t i = 1; i < onsets.size(); ++i) {
        const double lateness = onsets[i] - attack - expected[i] * kRate;
        EXPECT_GT(lateness, -2) << "note " << i;
        EXPECT_LT(lateness, 64) << "note " << i;
    }
}

TEST_F(SongRenderTest, WritesFlacAndOggVorbisThatReadBack) {
    const auto patterns = fixtures::RegisterPatterns({0});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    patterns[0]->SetAccent(24, 38, ACCENT_WEAK);
    fixtures::SetRows(GetSong(), {0, 0});
    const struct {
        const char* name;
        platform::BitDepth depth;
        int format;
    } cases[] = {{"song.flac", platform::BitDepth::Pcm16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                 {"song24.flac", platform::BitDepth::Pcm24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                 {"song.ogg", platform::BitDepth::Pcm16, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                 {"song.wav", platform::BitDepth::Pcm16, SF_FORMAT_WAV | SF_FORMAT_PCM_16}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Render(c.name, kTestSoundFont, c.depth));

        const fixtures::AudioFile audio = fixtures::ReadAudioFile(folder_ / c.name);
        ASSERT_TRUE(audio.opened) << c.name;
        EXPECT_EQ(audio.format, c.format) << c.name;
        EXPECT_EQ(audio.sampleRate, 44100);
        EXPECT_EQ(audio.channels, 2);
        // Two measures of 2 s, the close's half second, then until the sound has died away.
        const double seconds = audio.samples.size() / 2 / kRate;
        EXPECT_GE(seconds, 4.5) << c.name;
        EXPECT_LT(seconds, 4.5 + 10) << c.name;
        EXPECT_GT(fixtures::PeakDbfs(audio.samples), -20) << c.name;
    }
}

// 24 bits hold the sound of 16 bits more finely: the same onsets and level, every sample within
// a step of 16 bits.
TEST_F(SongRenderTest, TwentyFourBitWavHoldsTheSoundOfSixteenBits) {
    const auto patterns = fixtures::RegisterPatterns({0});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    patterns[0]->SetAccent(24, 76, ACCENT_WEAK);
    fixtures::SetRows(GetSong(), {0, 0});
    ASSERT_TRUE(Render("song16.wav"));
    ASSERT_TRUE(Render("song24.wav", kTestSoundFont, platform::BitDepth::Pcm24));

    const fixtures::AudioFile pcm16 = fixtures::ReadAudioFile(folder_ / "song16.wav");
    const fixtures::AudioFile pcm24 = fixtures::ReadAudioFile(folder_ / "song24.wav");
    ASSERT_TRUE(pcm24.opened);
    EXPECT_EQ(pcm24.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(pcm24.sampleRate, 44100);
    EXPECT_EQ(pcm24.channels, 2);
    ASSERT_EQ(pcm24.samples.size(), pcm16.samples.size());
    EXPECT_EQ(Onsets(pcm24), Onsets(pcm16));
    EXPECT_NEAR(fixtures::PeakDbfs(pcm24.samples), fixtures::PeakDbfs(pcm16.samples), 0.01);
    float worst = 0;
    bool finer = false; // some sample between two of the 16-bit steps
    for (std::size_t i = 0; i < pcm24.samples.size(); ++i) {
        worst = std::max(worst, std::abs(pcm24.samples[i] - pcm16.samples[i]));
        finer = finer ||
                std::abs(pcm24.samples[i] * 32768 - std::round(pcm24.samples[i] * 32768)) > 0.01f;
    }
    EXPECT_LE(worst, 1.0f / 32768);
    EXPECT_TRUE(finer);
}

// Through the sound font users hear, at the default velocities: a dense groove (hi-hat on every
// sixteenth, bass drum and snare on the beats with their pushes, a crash on every downbeat)
// peaks just below full scale; twelve instruments struck at once on every beat do not clip.
TEST_F(SongRenderTest, GroovesPeakJustBelowFullScaleWithoutClipping) {
    if (!std::filesystem::exists(kDefaultSoundFont)) {
        GTEST_SKIP() << "no default sound font";
    }
    const auto patterns = fixtures::RegisterPatterns({0, 1});
    for (int step = 0; step < 16; ++step) {
        patterns[0]->SetAccent(3 * step, 42, step % 2 == 0 ? ACCENT_STRONG : ACCENT_WEAK);
    }
    for (int step : {0, 3, 8, 10, 11}) {
        patterns[0]->SetAccent(3 * step, 36, ACCENT_STRONG);
    }
    for (int step : {4, 7, 12, 15}) {
        patterns[0]->SetAccent(3 * step, 38, step % 4 == 0 ? ACCENT_STRONG : ACCENT_WEAK);
    }
    patterns[0]->SetAccent(0, 49, ACCENT_STRONG);
    for (int beat = 0; beat < 4; ++beat) {
        for (int note : {35, 36, 38, 40, 41, 43, 45, 49, 52, 55, 56, 57}) {
            patterns[1]->SetAccent(12 * beat, static_cast<std::uint16_t>(note), ACCENT_STRONG);
        }
    }
    const struct {
        int pattern;
        double lowest;
        double highest;
    } cases[] = {{0, -6.0, -0.1}, {1, -2.0, -0.9}};
    for (const auto& c : cases) {
        fixtures::SetRows(GetSong(), {c.pattern, c.pattern, c.pattern, c.pattern});

        ASSERT_TRUE(Render("groove.wav", kDefaultSoundFont));

        const double peak =
            fixtures::PeakDbfs(fixtures::ReadAudioFile(folder_ / "groove.wav").samples);
        EXPECT_GT(peak, c.lowest) << "pattern " << c.pattern;
        EXPECT_LT(peak, c.highest) << "pattern " << c.pattern;
    }
}

TEST_F(SongRenderTest, CancelledHalfWayLeavesNoFileAndTheOldOneUntouched) {
    const auto patterns = fixtures::RegisterPatterns({0});
    patterns[0]->SetAccent(0, 36, ACCENT_STRONG);
    fixtures::SetRows(GetSong(), {0, 0, 0, 0, 0, 0, 0, 0});
    fixtures::WriteFile(folder_ / "old.flac", fixtures::Hex("01 02 03"));
    for (const char* name : {"new.wav", "old.flac"}) {
        std::atomic<int> cancel{0};
        std::vector<double> shares;

        EXPECT_FALSE(RenderSong(GetSong(), kTestSoundFont, folder_ / name,
                                platform::BitDepth::Pcm16, cancel, [&](double share) {
                                    shares.push_back(share);
                                    if (share >= 0.5) {
                                        cancel = 1;
                                    }
                                }));

        EXPECT_THAT(shares, ElementsAre(0, 0.125, 0.25, 0.375, 0.5)) << name;
        EXPECT_THAT(folder_.Names(), ElementsAre("old.flac")) << name;
    }
    EXPECT_EQ(fixtures::ReadFile(folder_ / "old.flac"), fixtures::Hex("01 02 03"));
}

TEST_F(SongRenderTest, FailuresLeaveNoFile) {
    fixtures::SetRows(GetSong(), {});
    EXPECT_THROW(Render("song.wav", "/nonexistent/none.sf2"), platform::MidiOutputError);
    EXPECT_THROW(Render("song.mp3"), platform::AudioFileError);
    EXPECT_THAT(folder_.Names(), IsEmpty());
}

// Tempo 60, one bar of hi wood block hits on slots 0, 6, 21 and 33: for every swing each sounds
// where the swing puts it (slot 6 starts a pair of sixteenths and stays; on eighths it is an
// off-beat), worked out from the bending itself rather than from the program.
TEST_F(SongRenderTest, PutsEveryOnsetWhereTheSwingPutsIt) {
    const int slots[] = {0, 6, 21, 33};
    const auto patterns = fixtures::RegisterPatterns({0});
    for (const int slot : slots) {
        patterns[0]->SetAccent(slot, 76, ACCENT_STRONG);
    }
    fixtures::SetRows(GetSong(), {0});
    GetSong().tempo.Set(SongDataLock(), 60);
    const auto swungSeconds = [](int slot, const Swing& swing) {
        const double pair = swing.unit == 16 ? 6 : 12;
        const double start = std::floor(slot / pair) * pair;
        const double within = slot - start;
        const double share = swing.percent / 100.0;
        const double half = pair / 2;
        const double bent = within <= half
                                ? within / half * share * pair
                                : share * pair + (within - half) / half * (1 - share) * pair;
        return (start + bent) * 4.0 / 48; // a measure of 4 s
    };
    const Swing swings[] = {{50, 16}, {54, 16}, {66, 16}, {75, 16},
                            {50, 8},  {54, 8},  {66, 8},  {75, 8}};
    for (const Swing& swing : swings) {
        SCOPED_TRACE(testing::Message() << swing.percent << " % on " << swing.unit);
        GetSong().swing.Set(SongDataLock(), swing);

        ASSERT_TRUE(Render("swing.wav"));

        const std::vector<long> onsets = Onsets(fixtures::ReadAudioFile(folder_ / "swing.wav"));
        ASSERT_EQ(onsets.size(), std::size(slots));
        // As above: the first note's onset is the attack, later notes start on the next block.
        const long attack = onsets[0];
        EXPECT_LT(attack, 64);
        for (std::size_t i = 1; i < onsets.size(); ++i) {
            const double lateness = onsets[i] - attack - swungSeconds(slots[i], swing) * kRate;
            EXPECT_GT(lateness, -2) << "slot " << slots[i];
            EXPECT_LT(lateness, 64) << "slot " << slots[i];
        }
    }
}

// What is heard is what the player plays: a muted instrument and, while any is soloed, the
// others leave no sound; a hit with a quiet velocity of its own sounds quieter.
TEST_F(SongRenderTest, LeavesOutMutedAndUnsoloedInstrumentsAndPlaysOwnVelocities) {
    const auto patterns = fixtures::RegisterPatterns({0});
    patterns[0]->SetAccent(0, 76, ACCENT_STRONG);
    patterns[0]->SetAccent(24, 77, ACCENT_STRONG);
    fixtures::SetRows(GetSong(), {0});
    const auto peakAfter = [](const fixtures::AudioFile& audio, long frame) {
        float peak = 0;
        for (long at = frame; at < frame + audio.sampleRate / 5; ++at) {
            peak = std::max(
                {peak, std::abs(audio.samples.at(2 * at)), std::abs(audio.samples.at(2 * at + 1))});
        }
        return peak;
    };
    ASSERT_TRUE(Render("all.wav"));
    const fixtures::AudioFile all = fixtures::ReadAudioFile(folder_ / "all.wav");
    const std::vector<long> both = Onsets(all);
    ASSERT_EQ(both.size(), 2u);

    const struct {
        const char* what;
        NoteSet muted;
        NoteSet soloed;
        std::size_t onsets;
    } cases[] = {{"high block muted", NoteSet().set(76), {}, 1},
                 {"low block soloed", {}, NoteSet().set(77), 1},
                 {"both soloed, low muted", NoteSet().set(77), NoteSet().set(76).set(77), 1},
                 {"a solo of another instrument", {}, NoteSet().set(42), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GetSong().muted.Set(SongDataLock(), c.muted);
        GetSong().soloed.Set(SongDataLock(), c.soloed);
        ASSERT_TRUE(Render("some.wav"));
        EXPECT_EQ(Onsets(fixtures::ReadAudioFile(folder_ / "some.wav")).size(), c.onsets);
    }

    GetSong().muted.Set(SongDataLock(), {});
    GetSong().soloed.Set(SongDataLock(), {});
    patterns[0]->SetVelocity(24, 77, 30);
    ASSERT_TRUE(Render("quiet.wav"));
    const fixtures::AudioFile quiet = fixtures::ReadAudioFile(folder_ / "quiet.wav");
    EXPECT_NEAR(peakAfter(quiet, both[0]), peakAfter(all, both[0]), 1e-3);
    EXPECT_LT(peakAfter(quiet, both[1]), peakAfter(all, both[1]) * 0.6);
}

} // namespace
