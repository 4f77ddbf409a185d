#pragma once
// The dialogs on their own, without the program: a temporary folder with an empty "preset"
// folder, every MIDI output a recording, fresh song data before every test, and message boxes
// answered OK while they are recorded.

#include "platform/sound/RecordingMidiOutput.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/Controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

// Replaces the text of `edit` by typing `text` over it.
inline void Retype(QLineEdit& edit, const QString& text) {
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, text);
}

// Clicks `button` on its indicator, as a user picks a radio button or a check box.
inline void ClickIndicator(QAbstractButton& button) {
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
}

class DialogTest : public ::testing::Test {
public:
    // The test process's temporary folder, made on first use.
    static std::filesystem::path Folder();

protected:
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path PresetFolder() { return Folder() / "preset"; }
    // What the MIDI outputs opened since SetUp received.
    static platform::MidiRecording& Recording();
    // Every output opened from now on fails to open.
    static void FailMidiOutputs();
    // Lets closed windows go.
    static void ProcessDeferred();

    // Clicks the push button of `dialog` with control id `id`.
    static void ClickButton(QWidget& dialog, int id);

    // SetUp without the fresh song data: message boxes titled as in the program and recorded,
    // MIDI outputs recorded, the preset folder `presets` emptied and loaded.
    void RecordDevicesAndEmptyPresets(const std::filesystem::path& presets);

    std::vector<platform::MessageBoxRequest> messages;
    // The answers the next message boxes get, in turn; OK once they are used up.
    std::deque<platform::MessageResult> answers;
};
