// The swing dialog on its own, as the user works it: the amount by slider or box, the unit by
// its buttons, the choice taken on OK only.
#include "dialogs/SwingDialog.h"

#include "DialogTest.h"

#include <QApplication>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace {

// Works the swing dialog through keys and clicks. Slider 1040 and box 1041 show one amount and
// follow each other, while buttons 1042 and 1043 choose eighths or sixteenths. Chosen() gives the
// swing passed in until OK replaces it with what the controls show.
class SwingDialogTest : public DialogTest {};

// Replaces the text of the spin box by typing over it.
void Retype(QSpinBox& box, const QString& text) {
    // On a spin box selectAll leaves out the suffix, so Delete empties the number and the " %"
    // stays in place.
    box.setFocus();
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Delete);
    QTest::keyClicks(&box, text);
}

TEST_F(SwingDialogTest, OpensAtTheSongsSwingWithOutOfRangeValuesAtTheirNearestChoice) {
    struct Case {
        Swing given;
        int shown;
        bool eighths;
    };
    // The amount is held to 50..75, so 90 shows as 75 and 10 as 50. A unit other than 8, such as
    // 4, selects the sixteenths.
    const Case cases[] = {{{66, 8}, 66, true}, {{50, 16}, 50, false}, {{75, 16}, 75, false},
                          {{90, 8}, 75, true}, {{10, 16}, 50, false}, {{60, 4}, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given.percent << " % on " << c.given.unit);
        SwingDialog dialog(c.given);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "スイング設定");
        EXPECT_EQ(Control<QSlider>(dialog, 1040).value(), c.shown);
        EXPECT_EQ(Control<QSpinBox>(dialog, 1041).value(), c.shown);
        EXPECT_EQ(Control<QRadioButton>(dialog, 1042).isChecked(), c.eighths);
        EXPECT_EQ(Control<QRadioButton>(dialog, 1043).isChecked(), !c.eighths);
        ClickButton(dialog, 2);
        // The given swing comes back unadjusted: 90 stays 90 even though the controls showed 75.
        EXPECT_EQ(dialog.Chosen(), c.given) << "Cancel keeps what was given";
    }
}

TEST_F(SwingDialogTest, SliderAndBoxFollowEachOtherAndOkTakesTheChoice) {
    SwingDialog dialog({50, 16});
    dialog.show();
    auto& slider = Control<QSlider>(dialog, 1040);
    auto& box = Control<QSpinBox>(dialog, 1041);
    EXPECT_EQ(slider.minimum(), 50);
    EXPECT_EQ(slider.maximum(), 75);
    EXPECT_EQ(box.minimum(), 50);
    EXPECT_EQ(box.maximum(), 75);

    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(box.value(), 75);
    // Page Down takes 5 off: 75 becomes 70.
    QTest::keyClick(&slider, Qt::Key_PageDown);
    EXPECT_EQ(box.value(), 70);
    EXPECT_EQ(box.text(), "70 %");

    Retype(box, "54");
    EXPECT_EQ(slider.value(), 54);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(slider.value(), 55);
    Retype(box, "66");
    ClickIndicator(Control<QRadioButton>(dialog, 1042));
    EXPECT_EQ(dialog.Chosen(), (Swing{50, 16})) << "nothing before OK";
    ClickButton(dialog, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Chosen(), (Swing{66, 8}));
}

TEST_F(SwingDialogTest, TheUnitsMnemonicsPickThem) {
    SwingDialog dialog({60, 8});
    dialog.show();
    dialog.activateWindow();
    // Mnemonics work only in the active window, and without one there may be no focus widget to
    // send the keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const auto press = [&dialog](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    };
    // A mnemonic clicks its button after a moment, as if pressed.
    auto& eighths = Control<QRadioButton>(dialog, 1042);
    auto& sixteenths = Control<QRadioButton>(dialog, 1043);
    // The dialog opens on eighths, so pressing 6, 8, 6 changes the unit each time; a key for the
    // unit already chosen would prove nothing.
    press(Qt::Key_6);
    QTRY_VERIFY(sixteenths.isChecked());
    press(Qt::Key_8);
    QTRY_VERIFY(eighths.isChecked());
    press(Qt::Key_6);
    QTRY_VERIFY(sixteenths.isChecked());
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.Chosen(), (Swing{60, 16}));
}

} // namespace
