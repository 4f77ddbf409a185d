/*
 * Puts each dialog test into a known state: message boxes are answered without a user, MIDI output
 * goes into a recording, and the preset folder is empty. SetUp installs all this before it resets
 * the song data. The temporary folder is shared by the tests of a process, while the recording is
 * replaced at each set-up.
 */
#include "DialogTest.h"

#include "platform/sound/Clock.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "res/StringTable.h"
#include "songdata/PatternRegistry.h"
#include "songdata/SongData.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

std::unique_ptr<platform::MidiRecording> recording;

} // namespace

void DialogTest::SetUp() {
    RecordDevicesAndEmptyPresets(PresetFolder());
    ResetSongData();
}

// The handler captures this fixture, so it must be gone before the fixture is destroyed.
void DialogTest::TearDown() {
    platform::SetMessageBoxHandler({});
}

void DialogTest::RecordDevicesAndEmptyPresets(const std::filesystem::path& presets) {
    // The name message boxes are titled with, as the program sets it.
    QCoreApplication::setApplicationName(LoadString(57344));
    platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
        EXPECT_EQ(request.caption, "Vorrel");
        messages.push_back(request);
        // With two answers queued, a third message box gets Ok.
        if (answers.empty()) {
            return platform::MessageResult::Ok;
        }
        const platform::MessageResult answer = answers.front();
        answers.pop_front();
        return answer;
    });
    recording = std::make_unique<platform::MidiRecording>();
    platform::SetDefaultMidiOutputOpener(recording->Opener(platform::SystemClock()));
    // Emptied before loading, so that files saved by an earlier test are not read as presets.
    std::filesystem::remove_all(presets);
    std::filesystem::create_directory(presets);
    GetPatternRegistry().LoadPresets({presets});
}

std::filesystem::path DialogTest::Folder() {
    static const QTemporaryDir folder;
    return folder.path().toStdString();
}

platform::MidiRecording& DialogTest::Recording() {
    return *recording;
}

void DialogTest::FailMidiOutputs() {
    // Stays in force until the next set-up installs a recording opener again.
    platform::SetDefaultMidiOutputOpener([]() -> std::unique_ptr<platform::MidiOutput> {
        throw platform::MidiOutputError(platform::MidiOutputError::Kind::OpenFailed, "none");
    });
}

void DialogTest::ProcessDeferred() {
    QCoreApplication::processEvents();
    // Outside a running event loop, processEvents leaves deferred deletions pending, so they are
    // sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DialogTest::ClickButton(QWidget& dialog, int id) {
    auto* button = dialog.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}
