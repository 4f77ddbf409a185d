// The sound-output command: OK's choice is in the settings file's section "MIDI" at once, in one
// write; Cancel and OK without a change write nothing.
#include "DialogCommandTest.h"
#include "platform/io/IniFile.h"
#include "platform/sound/AlsaSequencerPort.h"
#include "res/CommandIds.h"
#include "tests/support/FileWrites.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTest>

namespace {

// The cases share one settings file: it lies in the process's temporary folder, and the running
// program writes it while the test reads it back.
class SoundOutputCommandTest : public DialogCommandTest {
protected:
    static std::filesystem::path SettingsFile() { return Folder() / "vorrel.ini"; }
    // Makes a new IniFile for every question and does not ask the program's own settings. The
    // fallback "(none)" tells a key that is missing from one stored empty, as DESTINATION is
    // below.
    static std::string OnDisk(const char* key) {
        return platform::IniFile(SettingsFile()).GetString("MIDI", key, "(none)");
    }
};

TEST_F(SoundOutputCommandTest, OkWritesTheChoiceIntoTheMidiSectionAtOnce) {
    fixtures::FileWrites writes(SettingsFile());
    ASSERT_TRUE(writes.IsWatching());

    TriggerCommand(cmd::SoundOutput, [](QDialog& dialog) {
        auto& font = Control<QComboBox>(dialog, 1002);
        font.setCurrentIndex(font.findText("/usr/share/sounds/sf2/TimGM6mb.sf2"));
        ClickButton(dialog, 2);
    });
    EXPECT_EQ(writes.Take(), 0);
    EXPECT_EQ(OnDisk("SOUNDFONT"), "(none)");

    TriggerCommand(cmd::SoundOutput, [](QDialog& dialog) { ClickButton(dialog, 1); });
    EXPECT_EQ(writes.Take(), 0); // the defaults, as the file gives them

    TriggerCommand(cmd::SoundOutput, [](QDialog& dialog) {
        auto& font = Control<QComboBox>(dialog, 1002);
        EXPECT_EQ(font.currentText(), "/usr/share/sounds/sf2/default-GM.sf2");
        font.setCurrentIndex(font.findText("/usr/share/sounds/sf2/TimGM6mb.sf2"));
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(writes.Take(), 1);
    EXPECT_EQ(OnDisk("OUTPUT"), "SYNTH");
    EXPECT_EQ(OnDisk("SOUNDFONT"), "/usr/share/sounds/sf2/TimGM6mb.sf2");
    EXPECT_EQ(OnDisk("AUDIO"), "AUTO");
    EXPECT_EQ(OnDisk("DESTINATION"), "");

    // The next time the dialog opens at what the file holds. The sequencer port is there to
    // pick only where the machine has a sequencer.
    const bool sequencer = platform::AlsaSequencerExists();
    TriggerCommand(cmd::SoundOutput, [sequencer](QDialog& dialog) {
        EXPECT_EQ(Control<QComboBox>(dialog, 1002).currentText(),
                  "/usr/share/sounds/sf2/TimGM6mb.sf2");
        auto& port = Control<QRadioButton>(dialog, 1005);
        EXPECT_EQ(port.isEnabled(), sequencer);
        ClickIndicator(port);
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(writes.Take(), sequencer ? 1 : 0);
    EXPECT_EQ(OnDisk("OUTPUT"), sequencer ? "ALSA" : "SYNTH");
    EXPECT_EQ(OnDisk("SOUNDFONT"), "/usr/share/sounds/sf2/TimGM6mb.sf2");

    TriggerCommand(cmd::SoundOutput, [](QDialog& dialog) {
        ClickIndicator(Control<QRadioButton>(dialog, 1001));
        auto& font = Control<QComboBox>(dialog, 1002);
        font.setCurrentIndex(font.findText("/usr/share/sounds/sf2/default-GM.sf2"));
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(OnDisk("OUTPUT"), "SYNTH");
    EXPECT_EQ(OnDisk("SOUNDFONT"), "/usr/share/sounds/sf2/default-GM.sf2");
    EXPECT_TRUE(messages.empty());
}

} // namespace
