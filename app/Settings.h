#pragma once
// The program's settings, one typed part per area, read once from the application's settings
// file at start-up and written there as soon as the program changes one, so that they are kept
// even when the program does not end normally. A write that fails is shown to the user.
// User-interface thread; the play thread reads loopPlayback.

#include "dialogs/StartupOptions.h"
#include "platform/sound/MidiSettings.h"

#include <atomic>

namespace platform {
class Application;
}

class Settings {
public:
    explicit Settings(platform::Application& app) : app_(app) {}

    // Section SETTING: PLAYINSTARTING and OPENONLOAD, each on exactly when its text is "TRUE"
    // in any letter case (default "TRUE").
    StartupOptions startup;
    // Section MIDI.
    platform::MidiSettings soundOutput;
    // Section SETTING, LOOPPLAYBACK: on exactly when "TRUE" in any letter case (default off).
    std::atomic<bool> loopPlayback{false};

    // Reads every area from the settings file.
    void Load();
    // Each writes its area in one write of the settings file, and nothing when the file holds
    // it already.
    void SaveStartup() const;
    void SaveSoundOutput() const;
    void SaveLoopPlayback() const;

private:
    platform::Application& app_;
};
