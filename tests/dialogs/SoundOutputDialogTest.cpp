// The sound-output dialog on its own, given test data, as the user works it.
#include "dialogs/SoundOutputDialog.h"

#include "DialogTest.h"
#include "platform/ui/FileDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gmock/gmock.h>

namespace {

using Audio = platform::MidiSettings::Audio;
using Output = platform::MidiSettings::Output;

// Works the sound-output dialog with a fixed list of fonts, audio drivers and ports, so that what
// it offers does not depend on the machine's own devices. Radio button 1001 stands for the
// built-in synth and 1005 for the sequencer port; the choice decides which controls are enabled
// and which output Settings() gives. OK refuses the synth when its font cannot be found, so the
// two font files named here must be installed for the tests that accept them.
const std::filesystem::path kSmallFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const std::filesystem::path kLargeFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The small font is deliberately not the first entry to be picked by index: index 0 gives the
// large one. sequencerExists keeps its default here, and one test turns it off.
const SoundOutputChoices kChoices{
    {kLargeFont, kSmallFont},
    {Audio::Alsa},
    {"Midi Through:Midi Through Port-0 14:0", "FLUID Synth (4321):Synth input port (4321:0) 128:0"},
};

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int index = 0; index < box.count(); ++index) {
        items << box.itemText(index);
    }
    return items;
}

class SoundOutputDialogTest : public DialogTest {
protected:
    // The file dialog handler is set through a free function and outlives the test that set it.
    // Clearing it here also covers a test that ended early.
    void TearDown() override {
        platform::SetFileDialogHandler({});
        DialogTest::TearDown();
    }
};

TEST_F(SoundOutputDialogTest, OpensAtTheGivenSettingsOfferingWhatItIsGiven) {
    SoundOutputDialog dialog(platform::MidiSettings{}, kChoices);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "サウンド出力の設定");
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1001).isChecked());
    EXPECT_FALSE(Control<QRadioButton>(dialog, 1005).isChecked());

    auto& font = Control<QComboBox>(dialog, 1002);
    // The default font is not among the given ones, so the box shows a text that its list does not
    // contain.
    EXPECT_EQ(font.currentText(), "/usr/share/sounds/sf2/default-GM.sf2");
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(Items(font), (QStringList{QString::fromStdString(kLargeFont.string()),
                                        QString::fromStdString(kSmallFont.string())}));
    auto& audio = Control<QComboBox>(dialog, 1004);
    // "Automatic" comes before the given drivers, so ALSA is index 1 although it is the only
    // driver in kChoices.
    EXPECT_EQ(Items(audio), (QStringList{"自動", "ALSA"}));
    EXPECT_EQ(audio.currentText(), "自動");
    auto& destination = Control<QComboBox>(dialog, 1006);
    EXPECT_EQ(Items(destination),
              (QStringList{"接続しない", "Midi Through:Midi Through Port-0 14:0",
                           "FLUID Synth (4321):Synth input port (4321:0) 128:0"}));
    EXPECT_EQ(destination.currentText(), "接続しない");

    // Only the chosen output's controls can be used.
    EXPECT_TRUE(font.isEnabled());
    EXPECT_TRUE(audio.isEnabled());
    EXPECT_FALSE(destination.isEnabled());
    ClickIndicator(Control<QRadioButton>(dialog, 1005));
    EXPECT_FALSE(font.isEnabled());
    EXPECT_FALSE(audio.isEnabled());
    EXPECT_FALSE(Control<QWidget>(dialog, 1003).isEnabled());
    EXPECT_TRUE(destination.isEnabled());
}

TEST_F(SoundOutputDialogTest, OkTakesWhatTheUserChoseAndCancelKeepsTheGivenSettings) {
    platform::MidiSettings given;
    given.soundFont = kSmallFont;
    // Each case works a new dialog opened on the same settings, so no case builds on another. The
    // user function has to close the dialog, because the loop expects it to be hidden afterwards.
    const struct {
        const char* what;
        std::function<void(QDialog&)> user;
        platform::MidiSettings taken;
    } cases[] = {
        {"OK alone", [](QDialog& dialog) { ClickButton(dialog, 1); }, given},
        {"the sequencer port connected to a listed port",
         [](QDialog& dialog) {
             ClickIndicator(Control<QRadioButton>(dialog, 1005));
             // Index 0 is "not connected", so 2 is the second port. The setting taken leaves out
             // the numbers at the end of the label: "... (4321:0) 128:0" becomes "... (4321:0)".
             Control<QComboBox>(dialog, 1006).setCurrentIndex(2);
             ClickButton(dialog, 1);
         },
         {Output::AlsaSequencer, "FLUID Synth (4321):Synth input port (4321:0)", kSmallFont,
          Audio::Automatic}},
        {"an installed font and ALSA audio",
         [](QDialog& dialog) {
             // The font list has no extra entry in front, so 0 is the large font, while 1 in the
             // audio list is ALSA.
             Control<QComboBox>(dialog, 1002).setCurrentIndex(0);
             Control<QComboBox>(dialog, 1004).setCurrentIndex(1);
             ClickButton(dialog, 1);
         },
         {Output::BuiltInSynth, "", kLargeFont, Audio::Alsa}},
        {"a font typed in",
         [](QDialog& dialog) {
             Retype(*Control<QComboBox>(dialog, 1002).lineEdit(),
                    QString::fromStdString(kLargeFont.string()));
             ClickButton(dialog, 1);
         },
         {Output::BuiltInSynth, "", kLargeFont, Audio::Automatic}},
        {"a font browsed for",
         [](QDialog& dialog) {
             // Answers in place of a real file dialog. The folder it expects is that of the font
             // in use, kSmallFont. It stays set until TearDown, but the case after this one does
             // not browse.
             platform::SetFileDialogHandler([](const platform::FileDialogRequest& request) {
                 EXPECT_EQ(request.mode, platform::FileDialogRequest::Mode::Open);
                 EXPECT_EQ(request.filter, "サウンドフォント(*.sf2 *.sf3)");
                 EXPECT_EQ(request.folder, "/usr/share/sounds/sf2");
                 return std::optional<QString>(QString::fromStdString(kLargeFont.string()));
             });
             ClickButton(dialog, 1003);
             ClickButton(dialog, 1);
         },
         {Output::BuiltInSynth, "", kLargeFont, Audio::Automatic}},
        {"choices, then Cancel",
         [](QDialog& dialog) {
             ClickIndicator(Control<QRadioButton>(dialog, 1005));
             Control<QComboBox>(dialog, 1006).setCurrentIndex(1);
             ClickButton(dialog, 2);
         },
         given},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SoundOutputDialog dialog(given, kChoices);
        dialog.show();
        c.user(dialog);
        EXPECT_FALSE(dialog.isVisible());
        // Settings() is read after the dialog has closed, which works because the object lives
        // until the end of the loop body.
        EXPECT_EQ(dialog.Settings(), c.taken);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(SoundOutputDialogTest, AChoiceThatIsNotThereNowStaysOffered) {
    // Neither the port nor JACK is in kChoices, so both have to be added from the settings.
    // Without that, OK alone would change them.
    const platform::MidiSettings given{Output::AlsaSequencer, "Gone Synth:Port", kSmallFont,
                                       Audio::Jack};
    SoundOutputDialog dialog(given, kChoices);
    dialog.show();
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1005).isChecked());
    auto& audio = Control<QComboBox>(dialog, 1004);
    EXPECT_EQ(Items(audio), (QStringList{"自動", "ALSA", "JACK"}));
    EXPECT_EQ(audio.currentText(), "JACK");
    auto& destination = Control<QComboBox>(dialog, 1006);
    // "Not connected", the two given ports and the missing one make 4.
    EXPECT_EQ(destination.count(), 4);
    EXPECT_EQ(destination.currentText(), "Gone Synth:Port");
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.Settings(), given);
}

TEST_F(SoundOutputDialogTest, TheSynthWithAMissingFontIsRefused) {
    // The second path is the folder of the fonts: it exists, but is no file, so existence alone is
    // not enough.
    const char* const typed[] = {"/nonexistent/drums.sf2", "/usr/share/sounds/sf2"};
    for (const char* path : typed) {
        SCOPED_TRACE(path);
        // The list belongs to the fixture and would otherwise still hold the message of the
        // previous path.
        messages.clear();
        SoundOutputDialog dialog(platform::MidiSettings{}, kChoices);
        dialog.show();
        Retype(*Control<QComboBox>(dialog, 1002).lineEdit(), path);
        ClickButton(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("サウンドフォント %1 が見つかりません").arg(path));
        // A refused OK takes nothing over, so the settings are still the ones the dialog was
        // given.
        EXPECT_EQ(dialog.Settings(), platform::MidiSettings());

        // The sequencer port needs no font.
        ClickIndicator(Control<QRadioButton>(dialog, 1005));
        ClickButton(dialog, 1);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Settings().output, Output::AlsaSequencer);
    }
}

TEST_F(SoundOutputDialogTest, WithoutASequencerItsPortIsShownDisabledWithTheReason) {
    SoundOutputChoices choices = kChoices;
    choices.sequencerExists = false;
    SoundOutputDialog dialog(platform::MidiSettings{}, choices);
    dialog.show();
    auto& sequencer = Control<QRadioButton>(dialog, 1005);
    EXPECT_FALSE(sequencer.isEnabled());
    EXPECT_FALSE(Control<QComboBox>(dialog, 1006).isEnabled());
    EXPECT_EQ(Control<QLabel>(dialog, 1007).text(),
              "このコンピュータにはALSAシーケンサがありません（/dev/snd/seq）。");
    // Clicking a disabled button does not check it, so the synth remains the output.
    ClickIndicator(sequencer);
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.Settings().output, Output::BuiltInSynth);

    // Chosen before, it stays chosen, so that OK alone changes nothing.
    platform::MidiSettings chosen;
    chosen.output = Output::AlsaSequencer;
    SoundOutputDialog again(chosen, choices);
    again.show();
    EXPECT_TRUE(Control<QRadioButton>(again, 1005).isChecked());
    ClickButton(again, 1);
    EXPECT_EQ(again.Settings().output, Output::AlsaSequencer);
}

} // namespace
