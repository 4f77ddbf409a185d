#pragma once
// Runs the whole program in the test process, started per test (tests/support/RunningProgram.h)
// on a temporary program folder (settings file, preset folder), with message boxes and file
// dialogs answered from scripts and every MIDI output recorded.

#include "platform/sound/RecordingMidiOutput.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

class SongEditor;
class MainWindow;
class QToolBar;

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the settings file beside the program before it starts.
    void WriteSettings(const std::string& text);
    // Starts the program from `programFile` with `arguments`; false when start-up failed.
    bool StartApp(const QStringList& arguments = {});
    // Ends it as the framework does after the message loop.
    void ExitApp();

    std::filesystem::path Folder() const;
    QString PathIn(const std::string& name) const;

    // The answer the next message boxes give (Ok when none is scripted), and what they said.
    std::deque<platform::MessageResult> boxAnswers;
    QStringList boxTexts;
    // The paths (and filters, the first when none is given) the next file dialogs return; none
    // scripted, or an empty path, cancels.
    std::deque<platform::FileDialogAnswer> fileAnswers;
    std::vector<platform::FileDialogRequest> fileRequests;
    platform::MidiRecording recording;
    // The program file StartApp starts: in Folder() unless a test names another.
    std::filesystem::path programFile;

    // Runs a command as a user does: through its toolbar button when it has one, else its menu
    // item. False when the command is disabled.
    bool Trigger(int commandId);
    QAction* Action(int commandId) const;
    MainWindow* MainFrame() const;
    SongEditor* SongView() const;
    // Captions of the MDI windows, in creation order.
    QStringList WindowTitles() const;

private:
    QTemporaryDir dir_;
    bool started_ = false;
};

// Bytes of a file; empty when it cannot be read.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// The shared song data as the document file holds it.
std::vector<std::uint8_t> SongDataBytes();
