// The MIDI import dialog on its own, given test data, as the user works it.
#include "dialogs/MidiImportDialog.h"

#include "DialogTest.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

namespace {

// Checks the choices the MIDI import dialog opens with and the ones it gives back. These two parts
// are the data: their order is that of the combo box, and the note count is shown after the text.
// Each test passes them in with a file name, two velocities and whether there is a song to add to,
// works the controls by id, and reads Choice() once the dialog has closed.
const std::vector<DrumPart> kParts{
    {false, 1, 0, 120, "トラック2「Drums」のチャンネル1"},
    {false, 0, 1, 30, "トラック1のチャンネル2"},
};

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int index = 0; index < box.count(); ++index) {
        items << box.itemText(index);
    }
    return items;
}

class MidiImportDialogTest : public DialogTest {};

TEST_F(MidiImportDialogTest, OpensAtTheImportsFirstChoices) {
    MidiImportDialog dialog("groove.mid", kParts, 127, 67, true);
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "MIDIファイルの読み込み");
    EXPECT_EQ(Control<QLabel>(dialog, 1000).text(), "groove.mid");
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1001).isChecked());
    EXPECT_FALSE(Control<QRadioButton>(dialog, 1002).isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1002).isEnabled());
    auto& part = Control<QComboBox>(dialog, 1003);
    EXPECT_EQ(Items(part), (QStringList{"トラック2「Drums」のチャンネル1（音120個）",
                                        "トラック1のチャンネル2（音30個）"}));
    EXPECT_EQ(part.currentIndex(), 0);
    EXPECT_TRUE(part.isEnabled());
    // The split opens midway between the two numbers passed in: (127 + 67) / 2 = 97.
    EXPECT_EQ(Control<QSpinBox>(dialog, 1004).value(), 97);

    // One part leaves nothing to choose; without a song there is none to add to.
    MidiImportDialog single("a.mid", {kParts[0]}, 100, 51, false);
    single.show();
    EXPECT_FALSE(Control<QComboBox>(single, 1003).isEnabled());
    EXPECT_FALSE(Control<QRadioButton>(single, 1002).isEnabled());
    // A click on the disabled button must change nothing, so OK still gives ReplaceSong.
    ClickIndicator(Control<QRadioButton>(single, 1002));
    ClickButton(single, 1);
    EXPECT_EQ(single.Choice().mode, MidiImportChoice::Mode::ReplaceSong);
    // Midway between 100 and 51 is 75.5, which is expected as 76, so a half is rounded up.
    EXPECT_EQ(Control<QSpinBox>(single, 1004).value(), 76);
}

TEST_F(MidiImportDialogTest, OkTakesWhatTheUserChoseAndCancelKeepsTheFirstChoices) {
    using Mode = MidiImportChoice::Mode;
    // Each case has the user's actions and the choice expected afterwards. The actions must end
    // with OK or Cancel, as the loop expects a closed dialog.
    const struct {
        const char* what;
        std::function<void(QDialog&)> user;
        Mode mode;
        std::size_t part;
        std::int32_t split;
    } cases[] = {
        {"OK alone", [](QDialog& dialog) { ClickButton(dialog, 1); }, Mode::ReplaceSong, 0, 97},
        {"adding the second part with a split typed in",
         [](QDialog& dialog) {
             ClickIndicator(Control<QRadioButton>(dialog, 1002));
             Control<QComboBox>(dialog, 1003).setCurrentIndex(1);
             Retype(*Control<QSpinBox>(dialog, 1004).findChild<QLineEdit*>(), "80");
             ClickButton(dialog, 1);
         },
         Mode::AddToSong, 1, 80},
        {"choices, then Cancel",
         [](QDialog& dialog) {
             ClickIndicator(Control<QRadioButton>(dialog, 1002));
             // Neither the 50 typed here nor the other mode may survive Cancel: the choice stays
             // ReplaceSong with 97.
             Retype(*Control<QSpinBox>(dialog, 1004).findChild<QLineEdit*>(), "50");
             ClickButton(dialog, 2);
         },
         Mode::ReplaceSong, 0, 97},
    };
    for (const auto& c : cases) {
        // A new dialog for each case, so that no choice carries over to the next.
        MidiImportDialog dialog("groove.mid", kParts, 127, 67, true);
        dialog.show();

        c.user(dialog);

        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_EQ(dialog.Choice().mode, c.mode) << c.what;
        EXPECT_EQ(dialog.Choice().part, c.part) << c.what;
        EXPECT_EQ(dialog.Choice().strongSplit, c.split) << c.what;
    }
}

} // namespace
