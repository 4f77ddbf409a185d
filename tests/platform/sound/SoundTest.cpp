#include "platform/io/IniFile.h"
#include "platform/sound/AlsaSequencerPort.h"
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/Clock.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "platform/sound/MidiSettings.h"
#include "platform/sound/OfflineSynth.h"
#include "platform/sound/PulseAudioStream.h"
#include "platform/sound/SoundFont.h"
#include "platform/sound/SoundLibraries.h"
#include "platform/sound/SynthLevel.h"
#include "tests/platform/io/ByteFixtures.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The small General MIDI font of timgm6mb-soundfont: quick to load.
const std::filesystem::path kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(ClockTest, MeasuresAcrossAWrapOfTheMillisecondCount) {
    // From 0xFFFFFFFF the count goes to 0 and then 1, which is 2 ms: 2000 + 100 - 900 = 1200.
    // Subtraction in a wider type would give a huge negative number.
    EXPECT_EQ(platform::MicrosecondsBetween({0xFFFFFFFF, 900}, {1, 100}), 1200);
    // The microsecond part runs backwards here: 1000 + 0 - 999 = 1.
    EXPECT_EQ(platform::MicrosecondsBetween({41, 999}, {42, 0}), 1);
    EXPECT_EQ(platform::MicrosecondsBetween({7, 500}, {7, 500}), 0);
}

TEST(MidiSettingsTest, ReadsTheMidiSectionWithDefaults) {
    fixtures::ScratchFolder folder;
    const auto ini = folder / "vorrel.ini";

    // The ini file has not been written yet, so every value is a default.
    const platform::MidiSettings missing = platform::ReadMidiSettings(platform::IniFile(ini));
    EXPECT_EQ(missing.output, platform::MidiSettings::Output::BuiltInSynth);
    EXPECT_EQ(missing.destination, "");
    EXPECT_EQ(missing.soundFont, "/usr/share/sounds/sf2/default-GM.sf2");
    EXPECT_EQ(missing.audio, platform::MidiSettings::Audio::Automatic);

    // The OUTPUT key under [SETTING] must not be mistaken for the one under [MIDI], and the value
    // is accepted in lower case.
    fixtures::WriteText(ini, "[SETTING]\nOUTPUT=ALSA\n[MIDI]\nOUTPUT=alsa\n"
                             "DESTINATION=Qsynth\nSOUNDFONT=/fonts/drums.sf2\n");
    const platform::MidiSettings alsa = platform::ReadMidiSettings(platform::IniFile(ini));
    EXPECT_EQ(alsa.output, platform::MidiSettings::Output::AlsaSequencer);
    EXPECT_EQ(alsa.destination, "Qsynth");
    EXPECT_EQ(alsa.soundFont, "/fonts/drums.sf2");

    fixtures::WriteText(ini, "[MIDI]\nOUTPUT=speaker\nAUDIO=oss\nSOUNDFONT=\n");
    // Unknown words and an empty SOUNDFONT fall back to the defaults, so the whole struct equals a
    // fresh one.
    EXPECT_EQ(platform::ReadMidiSettings(platform::IniFile(ini)), platform::MidiSettings());
}

TEST(MidiSettingsTest, WrittenSettingsReadBackAsTheyWere) {
    fixtures::ScratchFolder folder;
    const auto ini = folder / "vorrel.ini";
    using Audio = platform::MidiSettings::Audio;
    using Output = platform::MidiSettings::Output;
    const platform::MidiSettings cases[] = {
        {},
        {Output::AlsaSequencer, "Midi Through:Midi Through Port-0", "/fonts/a.sf2", Audio::Jack},
        {Output::BuiltInSynth, "", "/fonts/b.sf3", Audio::PulseAudio},
        {Output::BuiltInSynth, "", "/fonts/b.sf3", Audio::Alsa},
    };
    for (const platform::MidiSettings& settings : cases) {
        SCOPED_TRACE(settings.soundFont.string());
        // Loads what the previous case saved. Each case must therefore overwrite all that differs:
        // the third has to clear the destination that the second stored.
        platform::IniFile file(ini);
        platform::WriteMidiSettings(settings, [&](auto section, auto key, auto value) {
            EXPECT_EQ(section, "MIDI");
            EXPECT_TRUE(file.SetString(section, key, value));
        });
        ASSERT_TRUE(file.Save());
        // Read through a new IniFile, so the comparison covers what reached the disk and not what
        // `file` holds in memory.
        EXPECT_EQ(platform::ReadMidiSettings(platform::IniFile(ini)), settings);
    }
}

TEST(SoundFontTest, InstalledFontsAreTheSystemsSoundFontFiles) {
    const std::vector<std::filesystem::path> fonts = platform::InstalledSoundFonts();
    EXPECT_TRUE(std::ranges::is_sorted(fonts));
    // Requires the test font to be installed, and so shows that the search finds a known file; an
    // empty list would satisfy the other checks.
    EXPECT_NE(std::ranges::find(fonts, kTestSoundFont), fonts.end());
    for (const std::filesystem::path& font : fonts) {
        EXPECT_TRUE(font.extension() == ".sf2" || font.extension() == ".sf3") << font;
        EXPECT_TRUE(std::filesystem::is_regular_file(font)) << font;
    }
}

TEST(BuiltInSynthTest, AMissingSoundFontIsReportedByItsPath) {
    try {
        platform::MidiSettings settings;
        settings.soundFont = "/nonexistent/none.sf2";
        platform::BuiltInSynth::Instance().Open(settings);
        ADD_FAILURE() << "Open did not raise";
    } catch (const platform::MidiOutputError& error) {
        EXPECT_EQ(error.kind(), platform::MidiOutputError::Kind::NoSoundFont);
        // The text is the bare path; the kind says what went wrong with it.
        EXPECT_STREQ(error.what(), "/nonexistent/none.sf2");
    }
}

// Which case runs depends on the machine: containers and build servers have no sequencer.
TEST(AlsaSequencerPortTest, OpensThePortOrReportsThatThereIsNoSequencer) {
    if (!std::filesystem::exists("/dev/snd/seq")) {
        try {
            platform::OpenAlsaSequencerPort("");
            ADD_FAILURE() << "Open did not raise";
        } catch (const platform::MidiOutputError& error) {
            EXPECT_EQ(error.kind(), platform::MidiOutputError::Kind::NoSequencer);
        }
        return;
    }
    const auto output = platform::OpenAlsaSequencerPort("");
    // The MIDI bytes are packed lowest first: 0x99 is note on for channel 10, 0x24 is note 36 and
    // 0x40 is velocity 64.
    output->Send(0x402499);
}

// At start-up the sequencer output is readied without a word, whatever the machine has; the
// first play reports what fails. A destination that matches no port keeps failing.
// The sequencer hands the client and port numbers out afresh: only a name's trailing pair goes.
TEST(AlsaSequencerPortTest, ADestinationIsTheListedNameWithoutItsTrailingNumbers) {
    const struct {
        const char* listed;
        const char* destination;
    } cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"FLUID Synth (4321):Synth input port (4321:0) 128:0",
         "FLUID Synth (4321):Synth input port (4321:0)"},
        {"Synth 1:2 129:1", "Synth 1:2"},
        {"Big 99999999999999999999:0", "Big"},
        {"No numbers", "No numbers"},
        {"Synth 14:", "Synth 14:"},
        {"Synth :0", "Synth :0"},
        {"Synth 14:0x", "Synth 14:0x"},
        {"Synth 1:2:3", "Synth 1:2:3"},
        {"Synth-14:0", "Synth-14:0"},
        {" 14:0", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::DestinationOf(c.listed), c.destination) << c.listed;
    }
}

// At start-up the sequencer output is readied without a word, whatever the machine has; the
// first play reports what fails. A destination that matches no port keeps failing.
TEST(AlsaSequencerPortTest, WarmingUpTheSequencerOutputNeverThrows) {
    platform::MidiSettings settings;
    settings.output = platform::MidiSettings::Output::AlsaSequencer;
    settings.destination = "No Such Synth Anywhere";
    platform::SetDefaultMidiSettings(settings);
    EXPECT_NO_THROW(platform::WarmUpDefaultMidiOutput());
    // The same settings must throw here, which proves that the warm-up met a failure and kept
    // quiet about it.
    EXPECT_THROW(platform::OpenDefaultMidiOutput(), platform::MidiOutputError);
    // The default settings outlive this test, so they are put back for whatever runs next in the
    // process.
    platform::SetDefaultMidiSettings({});
}

TEST(PeakLimiterTest, HoldsPeaksAtMinusOneDbfsInEitherLayoutAndLetsQuietSoundThrough) {
    // 100 ms at 44100 Hz.
    constexpr int kFrames = 4410;
    // -1 dBFS is 10^(-1/20), about 0.891.
    constexpr float kLimit = 0.891f;
    // Stride 1 means consecutive samples in each array; with stride 2 every second element is
    // used, as in interleaved sound.
    for (const int stride : {1, 2}) {
        SCOPED_TRACE(stride);
        // A loud burst (2, over full scale) on one channel, then quiet sound 100 ms later.
        std::vector<float> left(kFrames * stride, 0.1f);
        std::vector<float> right(kFrames * stride, -0.1f);
        for (int frame = 0; frame < 100; ++frame) {
            left[frame * stride] = frame % 2 == 0 ? 2.0f : -2.0f;
        }
        platform::PeakLimiter limiter(44100);
        limiter.Apply(left.data(), right.data(), kFrames, stride);
        for (int frame = 0; frame < kFrames; ++frame) {
            ASSERT_LE(std::abs(left[frame * stride]), kLimit) << frame;
            ASSERT_LE(std::abs(right[frame * stride]), kLimit) << frame;
        }
        // Bringing 2.0 down to the limit takes a gain of 0.891 / 2 = 0.4455, so the first quiet
        // sample comes out near 0.0446 and not 0.1.
        EXPECT_NEAR(left[100 * stride], 0.1f * kLimit / 2.0f, 1e-4f); // held after the burst
        // Exact equality up to float rounding: the gain must be back at 1, not just close to it.
        EXPECT_FLOAT_EQ(left[(kFrames - 1) * stride], 0.1f);          // let go 100 ms later
        EXPECT_FLOAT_EQ(right[(kFrames - 1) * stride], -0.1f);
    }
}

TEST(OfflineSynthTest, AMissingSoundFontIsReportedByItsPath) {
    try {
        // The sink does nothing, since the constructor is expected to throw before there is sound
        // to hand on.
        platform::OfflineSynth synth("/nonexistent/none.sf2", [](const float*, std::size_t) {});
        ADD_FAILURE() << "the synth was made";
    } catch (const platform::MidiOutputError& error) {
        EXPECT_EQ(error.kind(), platform::MidiOutputError::Kind::NoSoundFont);
        EXPECT_STREQ(error.what(), "/nonexistent/none.sf2");
    }
}

// Index of the first stereo frame louder than `threshold`, or -1.
long FirstLoudFrame(const std::vector<float>& samples, float threshold) {
    const auto loud = std::find_if(samples.begin(), samples.end(),
                                   [&](float s) { return std::abs(s) > threshold; });
    // Two floats make a frame, so sample index 8820 or 8821 is frame 4410.
    return loud == samples.end() ? -1 : static_cast<long>(loud - samples.begin()) / 2;
}

TEST(OfflineSynthTest, SleepingRendersIntoTheSinkAndNotesStartWhereTheyWereSent) {
    std::vector<float> samples;
    std::size_t largestBlock = 0;
    // The sink refers to `samples` and `largestBlock`, which are declared first so that they
    // outlive the synth.
    platform::OfflineSynth synth(kTestSoundFont, [&](const float* block, std::size_t frames) {
        samples.insert(samples.end(), block, block + 2 * frames);
        largestBlock = std::max(largestBlock, frames);
    });
    auto output = synth.OpenOutput();

    synth.Sleep(100ms);
    EXPECT_EQ(synth.Now().ms, 100u);
    // 100 ms is 4410 frames of two floats.
    EXPECT_EQ(samples.size(), 2u * 4410);
    output->Send(0x7F2499); // bass drum
    // Not a whole number of milliseconds or frames (66.15), so the clock has to carry the 500 us
    // separately.
    synth.Sleep(1500us);
    EXPECT_EQ(synth.Now().ms, 101u);
    EXPECT_EQ(synth.Now().us, 500u);
    synth.Sleep(300ms);
    synth.RenderUntilSilent(5000ms);

    const long onset = FirstLoudFrame(samples, 0.01f);
    // The note was sent after 4410 frames and may not sound earlier. The upper bound allows one
    // 64-frame block plus 44 frames, about 1 ms.
    EXPECT_GE(onset, 4410);
    EXPECT_LT(onset, 4410 + 64 + 44); // FluidSynth starts notes on its 64-frame blocks
    // The sleeps add up to 401.5 ms, and 401 * 441 / 10 is 17684 frames; anything rendered until
    // silence comes on top.
    EXPECT_GE(samples.size() / 2, 401u * 441 / 10);
    EXPECT_LE(largestBlock, 4096u); // handed on in blocks, not held
}

} // namespace

namespace {

// The sound of three notes handed over the lookahead ahead, stamped 100.0, 137.5 and 250.02 ms,
// rendered by sleeps of `periodFrames` frames, as an audio callback of that period renders.
std::vector<float> RenderStampedNotes(std::uint64_t periodFrames) {
    std::vector<float> samples;
    platform::OfflineSynth synth(kTestSoundFont, [&](const float* block, std::size_t frames) {
        samples.insert(samples.end(), block, block + 2 * frames);
    });
    auto output = synth.OpenOutput();
    const std::int64_t stamps[] = {100000, 137500, 250020};
    std::size_t next = 0;
    for (std::uint64_t frame = 0; frame < 44100 / 2; frame += periodFrames) {
        const std::int64_t now = std::int64_t{synth.Now().ms} * 1000 + synth.Now().us;
        while (next < std::size(stamps) &&
               stamps[next] - now <= platform::kScheduledLookahead.count()) {
            output->SendAt(0x7F2499, platform::MicrosecondsAfter({}, stamps[next++]));
        }
        const std::uint64_t to = (frame + periodFrames) * 1000000 / 44100;
        synth.Sleep(std::chrono::microseconds(to - static_cast<std::uint64_t>(now)));
    }
    return samples;
}

// Each note starts on the 64-frame block its stamp falls in (or just after), whatever the audio
// period up to the lookahead (882 frames): the sound is the same sample for sample.
TEST(OfflineSynthTest, StampedNotesStartOnTheirOwnBlockWhateverThePeriod) {
    const std::vector<float> reference = RenderStampedNotes(64);
    const long onset = FirstLoudFrame(reference, 0.01f);
    EXPECT_GE(onset, 4410);
    EXPECT_LT(onset, 4410 + 64 + 44);
    for (const std::uint64_t period : {100u, 256u, 512u, 882u}) {
        const std::vector<float> samples = RenderStampedNotes(period);
        const std::size_t common = std::min(samples.size(), reference.size());
        EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + long(common), reference.begin()))
            << period << "-frame periods";
    }
}

} // namespace

namespace {

// An audio device whose server can die and come back. Its streams call the process function
// every 2 ms of real time with 64 frames while the server runs; a dead server stops calling
// and refuses new streams. Tells how many streams it opened and how many are open.
class FakeAudioDevice {
public:
    platform::AudioStreamOpener Opener() {
        return [this](const std::string&, int, platform::AudioProcess process,
                      void* data) -> std::unique_ptr<platform::AudioStream> {
            {
                std::lock_guard lock(mutex_);
                if (!running_) {
                    return nullptr;
                }
                ++opened_;
            }
            return std::make_unique<Stream>(*this, process, data);
        };
    }
    void Die() { Set(false); }
    void ComeBack() { Set(true); }
    // Blocks until `count` streams have been opened and `open` are open.
    void WaitFor(int count, int open) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return opened_ >= count && open_ == open; });
    }
    // Blocks until a stream has rendered something louder than silence.
    void WaitForSound() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return heard_; });
    }

private:
    class Stream final : public platform::AudioStream {
    public:
        Stream(FakeAudioDevice& device, platform::AudioProcess process, void* data)
            : device_(device), thread_([this, process, data](const std::stop_token& stop) {
                  Run(stop, process, data);
              }) {
            device_.Count(+1);
        }
        ~Stream() override {
            thread_.request_stop();
            thread_.join();
            device_.Count(-1);
        }

    private:
        void Run(const std::stop_token& stop, platform::AudioProcess process, void* data) {
            std::vector<float> left(64);
            std::vector<float> right(64);
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(2ms);
                if (!device_.Running()) {
                    continue; // the server is gone: no more periods
                }
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
                float* outputs[] = {left.data(), right.data()};
                process(data, 64, 0, nullptr, 2, outputs);
                if (std::any_of(left.begin(), left.end(),
                                [](float s) { return std::abs(s) > 0.01f; })) {
                    device_.Heard();
                }
            }
        }

        FakeAudioDevice& device_;
        std::jthread thread_;
    };

    bool Running() {
        std::lock_guard lock(mutex_);
        return running_;
    }
    void Set(bool running) {
        std::lock_guard lock(mutex_);
        running_ = running;
        heard_ = false;
    }
    void Count(int change) {
        {
            std::lock_guard lock(mutex_);
            open_ += change;
        }
        changed_.notify_all();
    }
    void Heard() {
        {
            std::lock_guard lock(mutex_);
            heard_ = true;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = true;
    bool heard_ = false;
    int opened_ = 0;
    int open_ = 0;
};

// Collects what the synth tells the user.
class StatusLog {
public:
    void Tell(const std::string& news) {
        {
            std::lock_guard lock(mutex_);
            told_.push_back(news);
        }
        changed_.notify_all();
    }
    // Blocks until `count` sentences have been told; returns them.
    std::vector<std::string> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return told_.size() >= count; });
        return told_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> told_;
};

// The server dies while a play is open: the synth notices, says so once, and reopens the stream
// as soon as the server is back, and the play sounds again. With no output open, the stream
// closes once silent a while, and the next open starts it again.
TEST(BuiltInSynthTest, AStreamWhoseServerDiesIsToldOnceAndReopenedWhenTheServerIsBack) {
    FakeAudioDevice device;
    StatusLog log;
    platform::BuiltInSynth synth(device.Opener());
    synth.SetStatusHandler([&](const std::string& news) { log.Tell(news); });
    platform::MidiSettings settings;
    settings.soundFont = kTestSoundFont;
    settings.audio = platform::MidiSettings::Audio::Jack;

    std::unique_ptr<platform::MidiOutput> output = synth.Open(settings);
    device.WaitFor(1, 1);
    output->Send(0x7F2499);
    device.WaitForSound();

    device.Die();
    EXPECT_THAT(log.WaitFor(1),
                ElementsAre("オーディオ出力（jack）が止まりました。戻りしだい開き直します。"));
    device.WaitFor(1, 0);
    device.ComeBack();
    EXPECT_THAT(log.WaitFor(2),
                ElementsAre(HasSubstr("止まりました"), "オーディオ出力（jack）を開き直しました。"));
    device.WaitFor(2, 1);
    output->Send(0x7F2699);
    device.WaitForSound();

    output.reset();
    device.WaitFor(2, 0); // closed once silent
    output = synth.Open(settings);
    device.WaitFor(3, 1);
    EXPECT_EQ(log.WaitFor(2).size(), 2u); // a stream closed while idle is not news
}

// The synth's stream carries the program's name and icon for PulseAudio and PipeWire.
TEST(BuiltInSynthTest, TheStreamIsListedUnderTheProgramsNameAndIcon) {
    platform::PrepareSoundLibraries();
    const char* properties = std::getenv("PULSE_PROP_OVERRIDE");
    ASSERT_NE(properties, nullptr);
    EXPECT_THAT(properties, HasSubstr("application.name='Vorrel'"));
    EXPECT_THAT(properties, HasSubstr("application.icon_name='org.vorrel.Vorrel'"));
}

// PulseAudio lists a stream by its own name (media.name), which the client's properties do not
// give it: the synth's stream is "Vorrel", with the program's name and icon beside it.
TEST(PulseAudioStreamTest, TheStreamIsNamedVorrelWithTheProgramsNameAndIcon) {
    const platform::PulseProperties properties = platform::PulseAudioStreamProperties();
    ASSERT_NE(properties, nullptr);
    const std::pair<const char*, const char*> expected[] = {
        {PA_PROP_MEDIA_NAME, "Vorrel"},
        {PA_PROP_APPLICATION_NAME, "Vorrel"},
        {PA_PROP_APPLICATION_ICON_NAME, "org.vorrel.Vorrel"},
        {PA_PROP_APPLICATION_ID, "org.vorrel.Vorrel"},
        {PA_PROP_MEDIA_ROLE, "music"},
    };
    for (const auto& [key, value] : expected) {
        EXPECT_STREQ(pa_proplist_gets(properties.get(), key), value) << key;
    }
}

// With no server to answer, the stream does not open (and the synth tries its next back end);
// nothing is left running and the process function is never called.
TEST(PulseAudioStreamTest, NoStreamOpensWithoutAServer) {
    const char* server = std::getenv("PULSE_SERVER");
    const std::string kept = server != nullptr ? server : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/vorrel-test/native", 1);
    std::atomic<int> calls{0};
    const auto count = [](void* data, int, int, float*[], int, float*[]) {
        ++*static_cast<std::atomic<int>*>(data);
        return 0;
    };
    EXPECT_EQ(platform::OpenPulseAudioStream(44100, 1024, count, &calls), nullptr);
    EXPECT_EQ(calls, 0);
    if (server != nullptr) {
        setenv("PULSE_SERVER", kept.c_str(), 1);
    } else {
        unsetenv("PULSE_SERVER");
    }
}

} // namespace
