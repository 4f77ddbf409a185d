// Sound fonts that are no font: a FIFO, a device or a folder named as the font is refused at
// once, and a damaged font is reported in the program's words only.
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/MidiSettings.h"
#include "platform/sound/OfflineSynth.h"
#include "tests/platform/io/ByteFixtures.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::MidiOutputError;

// The kind of error `load` raised, or nothing when it raised none. `release` runs (and the
// test fails) when `load` still waits after a minute: it ends the wait.
std::optional<MidiOutputError::Kind> LoadError(const std::function<void()>& load,
                                               const std::function<void()>& release) {
    std::future<std::optional<MidiOutputError::Kind>> loaded =
        std::async(std::launch::async, [&]() -> std::optional<MidiOutputError::Kind> {
            try {
                load();
            } catch (const MidiOutputError& error) {
                return error.kind();
            }
            return std::nullopt;
        });
    if (loaded.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the load waited";
        release();
    }
    return loaded.get();
}

void LoadOffline(const fs::path& font) {
    platform::OfflineSynth synth(font, [](const float*, std::size_t) {});
}

void LoadBuiltIn(const fs::path& font) {
    platform::MidiSettings settings;
    settings.soundFont = font;
    platform::BuiltInSynth::Instance().Open(settings);
}

TEST(SoundFontFileTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    fixtures::ScratchFolder folder;
    const fs::path fifo = folder / "fifo.sf2";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder / "folder.sf2");
    // A writer that leaves at once ends the wait of a reader of the FIFO.
    const auto releaseFifo = [&] { ::close(::open(fifo.c_str(), O_WRONLY)); };
    for (const fs::path& font : {fifo, fs::path("/dev/zero"), folder / "folder.sf2"}) {
        for (const auto& load : {LoadOffline, LoadBuiltIn}) {
            EXPECT_EQ(LoadError([&] { load(font); }, releaseFifo),
                      MidiOutputError::Kind::NoSoundFont)
                << font;
        }
    }
}

TEST(SoundFontFileTest, ADamagedFontIsReportedInTheProgramsWordsOnly) {
    fixtures::ScratchFolder folder;
    fixtures::WriteFile(folder / "noise.sf2", fixtures::Repeat(fixtures::Hex("5A A5 13 F0"), 1000));
    fixtures::WriteFile(folder / "cut.sf2",
                        fixtures::Concat({fixtures::Hex("52 49 46 46 10 00 00 00"),
                                          fixtures::Hex("73 66 62 6B 4C 49 53 54")}));
    for (const char* name : {"noise.sf2", "cut.sf2"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(LoadError([&] { LoadOffline(folder / name); }, [] {}),
                  MidiOutputError::Kind::NoSoundFont);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << name;
    }
}

} // namespace
