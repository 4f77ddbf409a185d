/*
 * Writes known samples through platform::AudioFileWriter into scratch folders, then checks the
 * files by decoding them or by comparing raw bytes. Samples are interleaved stereo floats, so a
 * frame is two of them and buffer offsets are twice the frame number. A writer is constructed, fed
 * by Write or by Encode followed by WriteEncoded, and finished by Commit; one destroyed before
 * Commit must leave the folder as it was. Failures arrive as AudioFileError, from the constructor
 * or from later calls, and FileSizeLimit provokes the later ones.
 */
#include "platform/sound/AudioFileWriter.h"

#include "tests/platform/io/ByteFixtures.h"
#include "tests/platform/sound/AudioFileFixture.h"

#include <cmath>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kRate = 44100;

// One second of a 441 Hz sine at half scale on the left, silence on the right.
std::vector<float> Tone() {
    std::vector<float> samples(2 * kRate);
    for (int frame = 0; frame < kRate; ++frame) {
        // A period is 44100 / 441 = 100 frames, so frame 25 holds the peak of 0.5. Odd indices are
        // the right channel and keep the zeros the vector was made with.
        samples[2 * frame] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 441 * frame / kRate));
    }
    return samples;
}

void WriteTone(const std::filesystem::path& path, platform::BitDepth depth) {
    const std::vector<float> tone = Tone();
    platform::AudioFileWriter file(path, kRate, 2, depth);
    for (std::size_t frame = 0; frame < kRate; frame += 1000) {
        // The last block is shorter: after 44 blocks of 1000 frames, 100 remain. Uneven blocks
        // also show that the writer joins them without a gap.
        const std::size_t frames = std::min<std::size_t>(1000, kRate - frame);
        // The pointer moves in floats and the count is in frames, hence the factor 2 on the offset
        // alone.
        file.Write(tone.data() + 2 * frame, frames);
    }
    // An exception from Write skips this call, so the destructor sees a writer that was never
    // committed.
    file.Commit();
}

TEST(AudioFileWriterTest, WritesTheFormatOfTheExtension) {
    using platform::BitDepth;
    // One step is 1/32768 in 16 bits and 1/8388608 in 24 bits, which allows for rounding but not
    // for an error of two steps. Vorbis is lossy and gets a far wider margin.
    const struct {
        const char* name;
        BitDepth depth;
        int format;
        float tolerance; // 16- or 24-bit steps, or what Vorbis leaves of the tone
    } cases[] = {
        {"out.wav", BitDepth::Pcm16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0f / 32768},
        {"OUT.WAV", BitDepth::Pcm16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0f / 32768},
        {"out.wav", BitDepth::Pcm24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0f / 8388608},
        {"out.flac", BitDepth::Pcm16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0f / 32768},
        {"out.flac", BitDepth::Pcm24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1.0f / 8388608},
        {"out.ogg", BitDepth::Pcm16, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.05f},
    };
    for (const auto& c : cases) {
        // A new folder for each case, since names repeat and the listing below must show nothing
        // but the file just written.
        fixtures::ScratchFolder folder;
        WriteTone(folder / c.name, c.depth);

        EXPECT_THAT(folder.Names(), ElementsAre(c.name)); // no temporary file left
        const fixtures::AudioFile audio = fixtures::ReadAudioFile(folder / c.name);
        ASSERT_TRUE(audio.opened) << c.name;
        EXPECT_EQ(audio.format, c.format) << c.name;
        EXPECT_EQ(audio.sampleRate, kRate);
        EXPECT_EQ(audio.channels, 2);
        const std::vector<float> tone = Tone();
        // Stops the test on a wrong length, because the loop below indexes both vectors by the
        // size of one.
        ASSERT_EQ(audio.samples.size(), tone.size()) << c.name;
        float worst = 0;
        for (std::size_t i = 0; i < tone.size(); ++i) {
            worst = std::max(worst, std::abs(audio.samples[i] - tone[i]));
        }
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

TEST(AudioFileWriterTest, ClipsWhatIsLouderThanFullScale) {
    fixtures::ScratchFolder folder;
    const float loud[] = {1.5f, -2.0f};
    {
        platform::AudioFileWriter file(folder / "out.wav", kRate, 2);
        file.Write(loud, 1);
        file.Commit();
    }
    const fixtures::AudioFile audio = fixtures::ReadAudioFile(folder / "out.wav");
    ASSERT_EQ(audio.samples.size(), 2u);
    // Clipping must keep the sign. If 1.5 wrapped round in 16 bits instead, 49152 would become
    // -16384 and read back as -0.5.
    EXPECT_GT(audio.samples[0], 0.999f);
    EXPECT_LT(audio.samples[1], -0.999f);
}

// What libsndfile writes of `samples` as floats, clipped, in a 16- or 24-bit WAV file.
fixtures::Bytes LibsndfileWav(const std::filesystem::path& path, const std::vector<float>& samples,
                              int subformat) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | subformat;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // libsndfile does not clip by default when it converts floats to integers, so without this the
    // samples beyond full scale would overflow.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    // Closing completes the header and flushes the data, so it has to come before the file is
    // read.
    sf_close(file);
    return fixtures::ReadFile(path);
}

// A WAV file holds what libsndfile makes of the floats (so files stay what they were), whether
// they are written as they are or encoded beforehand on another thread (as the split render
// does); a FLAC file holds the same either way. Clipped samples, halves of a step of 32, 24
// and 16 bits, and samples at every level are among them.
TEST(AudioFileWriterTest, SamplesEncodedBeforeHandMakeTheFileLibsndfileMakes) {
    using platform::BitDepth;
    std::vector<float> samples = Tone();
    for (const float loud : {1.5f, -2.0f, 1.0f, -1.0f}) {
        samples.push_back(loud);
    }
    // Adding 0.5 puts each value exactly between two steps, where rounding rules differ: step 0
    // with exponent -15 gives half of 1/32768. The negative steps try ties below zero as well.
    for (int step = -300; step < 300; ++step) {
        for (const int exponent : {-31, -23, -15}) {
            samples.push_back(std::ldexp(static_cast<float>(step) + 0.5f, exponent));
        }
    }
    // The fixed seed gives the same samples on each run, so a mismatch can be repeated.
    std::mt19937 random(1);
    // 1.2 goes past full scale, 0.004 spans about 131 steps of 16 bits, and 1e-6 spans about 8
    // steps of 24 bits but rounds to zero in 16.
    for (const float level : {1.2f, 0.004f, 1e-6f}) {
        std::uniform_real_distribution<float> around(-level, level);
        for (int i = 0; i < 100000; ++i) {
            samples.push_back(around(random));
        }
    }
    // The parts add up to 88200 + 4 + 1800 + 300000 = 390004 samples, or 195002 frames. Whatever
    // is added must keep the total even, or the division drops the last sample.
    const std::size_t frames = samples.size() / 2;
    const struct {
        const char* name;
        BitDepth depth;
        int subformat;
    } cases[] = {{"out.wav", BitDepth::Pcm16, SF_FORMAT_PCM_16},
                 {"out.wav", BitDepth::Pcm24, SF_FORMAT_PCM_24},
                 {"out.flac", BitDepth::Pcm16, 0},
                 {"out.flac", BitDepth::Pcm24, 0}};
    for (const auto& c : cases) {
        fixtures::ScratchFolder folder;
        for (const char* way : {"written", "encoded"}) {
            std::filesystem::create_directory(folder / way);
        }
        platform::AudioFileWriter written(folder / "written" / c.name, kRate, 2, c.depth);
        written.Write(samples.data(), frames);
        written.Commit();
        platform::AudioFileWriter encoded(folder / "encoded" / c.name, kRate, 2, c.depth);
        // The caller owns the buffer for the encoded samples and sizes it by the writer's own
        // count of bytes per frame, which depends on the format and depth chosen.
        std::vector<std::byte> bytes(frames * encoded.EncodedFrameBytes());
        encoded.Encode(samples.data(), frames, bytes.data());
        encoded.WriteEncoded(bytes.data(), frames);
        encoded.Commit();

        // Both writers are still alive here, so Commit alone must have put the finished files in
        // place.
        const fixtures::Bytes file = fixtures::ReadFile(folder / "written" / c.name);
        EXPECT_EQ(fixtures::ReadFile(folder / "encoded" / c.name), file) << c.name;
        // Zero marks the FLAC cases, which are compared between the two ways but not with the WAV
        // file that LibsndfileWav makes.
        if (c.subformat != 0) {
            EXPECT_EQ(LibsndfileWav(folder / "libsndfile.wav", samples, c.subformat), file)
                << c.name;
        }
    }
}

TEST(AudioFileWriterTest, AWriterGivenUpLeavesNoFileAndTheOldOneUntouched) {
    fixtures::ScratchFolder folder;
    fixtures::WriteText(folder / "out.flac", "old");
    {
        platform::AudioFileWriter file(folder / "out.flac", kRate, 2);
        const std::vector<float> tone = Tone();
        // Some audio is written first, so that giving up has a begun file to clear away. The block
        // then ends without Commit.
        file.Write(tone.data(), 1000);
    }
    EXPECT_THAT(folder.Names(), ElementsAre("out.flac"));
    EXPECT_EQ(fixtures::ReadFile(folder / "out.flac"), fixtures::Bytes({'o', 'l', 'd'}));
}

// A file size limit for the process while it lives; writes past it fail with EFBIG, as a
// full disk fails with ENOSPC, deep inside libsndfile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process. It is ignored before the limit drops, so
        // that a write past the limit returns an error instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler, so the low limit is never in force with the old
        // signal action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(AudioFileWriterTest, AFailedWriteIsToldInTheProgramsWordsAndLeavesNothing) {
    fixtures::ScratchFolder folder;
    for (const char* name : {"out.wav", "out.flac", "out.ogg"}) {
        try {
            // Lives inside the try block, so unwinding lifts the limit before the handler below
            // runs. As 16-bit WAV the tone takes 44100 * 4 = 176400 bytes, far past 4096.
            const FileSizeLimit limit(4096);
            WriteTone(folder / name, platform::BitDepth::Pcm16);
            ADD_FAILURE() << name << " was written";
        } catch (const platform::AudioFileError& error) {
            EXPECT_EQ(error.Reason(), "ファイルが大きすぎます。") << name;
        }
        // An empty list: neither the target nor a temporary file may remain.
        EXPECT_THAT(folder.Names(), ElementsAre()) << name;
    }
}

TEST(AudioFileWriterTest, KnowsItsExtensionsInAnyCase) {
    for (const char* name : {"a.wav", "a.WAV", "b.flac", "b.Flac", "c.ogg", "d.e.OGG"}) {
        EXPECT_TRUE(platform::AudioFileWriter::IsAudioFileName(name)) << name;
    }
    // Only the last extension counts, and it must match in full: ".wav.mid" ends in .mid, "wav"
    // has no dot, and "a.wave" merely begins like a known one.
    for (const char* name : {"a.mp3", "a", "wav", ".wav.mid", "a.wave"}) {
        EXPECT_FALSE(platform::AudioFileWriter::IsAudioFileName(name)) << name;
    }
}

TEST(AudioFileWriterTest, RefusesWhatItCannotWrite) {
    fixtures::ScratchFolder folder;
    using platform::BitDepth;
    const struct {
        std::filesystem::path path;
        BitDepth depth;
        const char* says;
    } cases[] = {
        {folder / "out.mp3", BitDepth::Pcm16, "拡張子が .wav、.flac、.ogg のどれでもありません。"},
        {folder / "out", BitDepth::Pcm24, "拡張子が .wav、.flac、.ogg のどれでもありません。"},
        {folder / "missing" / "out.wav", BitDepth::Pcm16, "保存先のフォルダがありません。"},
        {folder / "out.ogg", BitDepth::Pcm24, "24ビットで保存できるのは WAV と FLAC だけです。"},
    };
    for (const auto& c : cases) {
        try {
            // The refusal has to come from the constructor, before any sample is handed over.
            platform::AudioFileWriter file(c.path, kRate, 2, c.depth);
            ADD_FAILURE() << c.path << " was made";
        } catch (const platform::AudioFileError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.path.string()));
            EXPECT_THAT(error.what(), HasSubstr(c.says));
        }
    }
    // The missing folder must not have been created on the way either.
    EXPECT_TRUE(folder.Names().empty());
}

} // namespace
