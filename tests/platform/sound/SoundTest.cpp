#include "platform/io/IniFile.h"
#include "platform/sound/AlsaSequencerPort.h"
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/Clock.h"
#include "platform/sound/MidiSettings.h"
#include "platform/sound/OfflineSynth.h"
#include "tests/platform/io/ByteFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The small General MIDI font of timgm6mb-soundfont: quick to load.
const std::filesystem::path kTestSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(ClockTest, MeasuresAcrossAWrapOfTheMillisecondCount) {
    EXPECT_EQ(platform::MicrosecondsBetween({0xFFFFFFFF, 900}, {1, 100}), 1200);
    EXPECT_EQ(platform::MicrosecondsBetween({41, 999}, {42, 0}), 1);
    EXPECT_EQ(platform::MicrosecondsBetween({7, 500}, {7, 500}), 0);
}

TEST(MidiSettingsTest, ReadsTheMidiSectionWithDefaults) {
    fixtures::ScratchFolder folder;
    const auto ini = folder / "vorrel.ini";

    const platform::MidiSettings missing = platform::ReadMidiSettings(platform::IniFile(ini));
    EXPECT_EQ(missing.output, platform::MidiSettings::Output::BuiltInSynth);
    EXPECT_EQ(missing.destination, "");
    EXPECT_EQ(missing.soundFont, "/usr/share/sounds/sf2/default-GM.sf2");

    fixtures::WriteText(ini, "[SETTING]\nOUTPUT=ALSA\n[MIDI]\nOUTPUT=alsa\n"
                             "DESTINATION=Qsynth\nSOUNDFONT=/fonts/drums.sf2\n");
    const platform::MidiSettings alsa = platform::ReadMidiSettings(platform::IniFile(ini));
    EXPECT_EQ(alsa.output, platform::MidiSettings::Output::AlsaSequencer);
    EXPECT_EQ(alsa.destination, "Qsynth");
    EXPECT_EQ(alsa.soundFont, "/fonts/drums.sf2");

    fixtures::WriteText(ini, "[MIDI]\nOUTPUT=speaker\n");
    EXPECT_EQ(platform::ReadMidiSettings(platform::IniFile(ini)).output,
              platform::MidiSettings::Output::BuiltInSynth);
}

TEST(BuiltInSynthTest, MissingSoundFontMeansNoDevice) {
    try {
        platform::BuiltInSynth::Instance().Open("/nonexistent/none.sf2");
        ADD_FAILURE() << "Open did not raise";
    } catch (const platform::MidiOutputError& error) {
        EXPECT_EQ(error.kind(), platform::MidiOutputError::Kind::NoDevice);
    }
}

// Which case runs depends on the machine: containers and build servers have no sequencer.
TEST(AlsaSequencerPortTest, OpensThePortOrReportsThatThereIsNoSequencer) {
    if (!std::filesystem::exists("/dev/snd/seq")) {
        try {
            platform::OpenAlsaSequencerPort("");
            ADD_FAILURE() << "Open did not raise";
        } catch (const platform::MidiOutputError& error) {
            EXPECT_EQ(error.kind(), platform::MidiOutputError::Kind::NoDevice);
        }
        return;
    }
    const auto output = platform::OpenAlsaSequencerPort("");
    output->Send(0x402499);
}

TEST(OfflineSynthTest, MissingSoundFontMeansNoDevice) {
    try {
        platform::OfflineSynth synth("/nonexistent/none.sf2");
        ADD_FAILURE() << "the synth was made";
    } catch (const platform::MidiOutputError& error) {
        EXPECT_EQ(error.kind(), platform::MidiOutputError::Kind::NoDevice);
    }
}

// Index of the first stereo frame louder than `threshold`, or -1.
long FirstLoudFrame(const std::vector<std::int16_t>& samples, int threshold) {
    const auto loud = std::find_if(samples.begin(), samples.end(),
                                   [&](std::int16_t s) { return std::abs(s) > threshold; });
    return loud == samples.end() ? -1 : static_cast<long>(loud - samples.begin()) / 2;
}

TEST(OfflineSynthTest, SleepingRendersAndNotesStartWhereTheyWereSent) {
    platform::OfflineSynth synth(kTestSoundFont);
    auto output = synth.OpenOutput();

    synth.Sleep(100ms);
    EXPECT_EQ(synth.Now().ms, 100u);
    output->Send(0x7F2499); // bass drum
    synth.Sleep(1500us);
    EXPECT_EQ(synth.Now().ms, 101u);
    EXPECT_EQ(synth.Now().us, 500u);
    synth.Sleep(300ms);
    synth.RenderUntilSilent(5000ms);

    const auto& samples = synth.Samples();
    const long onset = FirstLoudFrame(samples, 300);
    EXPECT_NEAR(onset, 4410, 64 + 44); // FluidSynth starts notes on its 64-frame blocks
    EXPECT_GE(samples.size() / 2, 401u * 441 / 10);
}

TEST(OfflineSynthTest, WritesA16BitStereoWavFile) {
    fixtures::ScratchFolder folder;
    platform::OfflineSynth synth(kTestSoundFont);
    synth.Sleep(10ms); // 441 frames

    ASSERT_TRUE(synth.WriteWav(folder / "out.wav"));

    const fixtures::Bytes bytes = fixtures::ReadFile(folder / "out.wav");
    ASSERT_EQ(bytes.size(), 44u + 441 * 4);
    EXPECT_EQ(fixtures::Bytes(bytes.begin(), bytes.begin() + 44),
              fixtures::Hex("52 49 46 46 08 07 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 "
                            "01 00 02 00 44 AC 00 00 10 B1 02 00 04 00 10 00 "
                            "64 61 74 61 E4 06 00 00"));
    EXPECT_FALSE(synth.WriteWav(folder / "missing" / "out.wav"));
}

} // namespace
