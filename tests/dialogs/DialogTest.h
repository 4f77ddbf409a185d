#pragma once
// The running program for the dialog tests: the application started once per test process in
// a temporary program folder (empty "preset" folder, no start-up solo), every MIDI output a
// recording, a fresh song before every test, and message boxes answered OK while they are
// recorded.

#include "platform/sound/RecordingMidiOutput.h"
#include "platform/ui/MessageBox.h"

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class QPushButton;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path ProgramFolder();
    static std::filesystem::path PresetFolder() { return ProgramFolder() / "preset"; }
    // What the MIDI outputs opened since SetUp received.
    static platform::MidiRecording& Recording();
    // Every output opened from now on fails as when there is no MIDI device.
    static void FailMidiOutputs();

    // Runs a menu or toolbar command as the user picks it. `user` works the modal dialog the
    // command opens (the dialog must be closed by it).
    static void Trigger(int command, const std::function<void(QDialog&)>& user = {});
    // Lets closed windows and documents go.
    static void ProcessDeferred();

    // Clicks the push button of `dialog` with control id `id`.
    static void ClickButton(QWidget& dialog, int id);

    std::vector<platform::MessageBoxRequest> messages;
};
