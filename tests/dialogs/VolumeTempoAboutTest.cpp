// The volume, tempo and about dialogs as the user works them.
#include "DialogTest.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/TempoDialog.h"
#include "dialogs/VolumeDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace {

class VolumeTempoAboutTest : public DialogTest {};

TEST_F(VolumeTempoAboutTest, TempoTextDecidesOnOk) {
    struct Case {
        QString text;
        bool accepted;
        std::int32_t tempo; // the dialog's tempo afterwards
    };
    // The limits 60 and 180 are accepted and their neighbours 59 and 181 refused. A number at the
    // start counts, with a leading space or plus sign allowed and trailing letters ignored. Text
    // without a number, empty text and a number too large for 32 bits are refused.
    const Case cases[] = {
        {"180", true, 180}, {"181", false, 100},   {"59", false, 100},
        {"60", true, 60},   {"120abc", true, 120}, {"abc", false, 100},
        {"", false, 100},   {" +90", true, 90},    {"99999999999", false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        messages.clear();
        // Each case gets a new dialog opened at 100. No accepted case ends at 100, so a result of
        // 100 can only mean that the text was refused.
        TempoDialog dialog(100);
        dialog.show();
        auto& edit = Control<QLineEdit>(dialog, 1018);
        EXPECT_EQ(edit.text(), "100");
        Retype(edit, c.text);
        ClickButton(dialog, 1);
        EXPECT_EQ(dialog.Tempo(), c.tempo);
        // A refused text keeps the dialog open for another try, while an accepted one closes it.
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(messages.empty());
        } else {
            // ASSERT stops the test here if no message came, since the next lines read the first
            // one.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "テンポは60～180の間で指定してください");
            EXPECT_EQ(messages[0].buttons, platform::MessageButtons::Ok);
            EXPECT_EQ(edit.text(), c.text); // kept as typed
        }
    }
}

TEST_F(VolumeTempoAboutTest, SliderReleaseWritesTheTextKeysAndOkDoNotUseTheSlider) {
    TempoDialog dialog(120);
    dialog.show();
    auto& edit = Control<QLineEdit>(dialog, 1018);
    auto& slider = Control<QSlider>(dialog, 1019);
    EXPECT_EQ(slider.minimum(), 60);
    EXPECT_EQ(slider.maximum(), 180);
    EXPECT_EQ(slider.value(), 120);

    slider.setFocus();
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.value(), 180);
    EXPECT_EQ(edit.text(), "120"); // the keyboard leaves the text alone

    // A click near the left end pages the slider down; its release writes the position.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(3, slider.height() / 2));
    // The slider's own value is the yardstick, because how far a click pages depends on the
    // slider. The check below 180 then proves that the click moved it at all.
    QTRY_COMPARE(edit.text(), QString::number(slider.value()));
    EXPECT_LT(slider.value(), 180);

    Retype(edit, "150");
    // Home sends the slider to 60 while the text still says 150. OK then yields 150, so the text
    // decides.
    QTest::keyClick(&slider, Qt::Key_Home);
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.Tempo(), 150);
}

TEST_F(VolumeTempoAboutTest, SliderFollowsATypedTempoAtOnce) {
    TempoDialog dialog(120);
    dialog.show();
    auto& edit = Control<QLineEdit>(dialog, 1018);
    auto& slider = Control<QSlider>(dialog, 1019);
    // Each key typed: where the slider stands afterwards. Texts out of range leave it.
    const struct {
        Qt::Key key;
        int slider;
    } steps[] = {{Qt::Key_Backspace, 120}, {Qt::Key_Backspace, 120}, {Qt::Key_Backspace, 120},
                 {Qt::Key_9, 120},         {Qt::Key_5, 95},          {Qt::Key_0, 95},
                 {Qt::Key_Backspace, 95},  {Qt::Key_Backspace, 95},  {Qt::Key_Backspace, 95},
                 {Qt::Key_1, 95},          {Qt::Key_7, 95},          {Qt::Key_5, 175}};
    edit.setFocus();
    // Puts the cursor at the end without selecting anything, so each Backspace removes one
    // character.
    edit.end(false);
    for (const auto& step : steps) {
        QTest::keyClick(&edit, step.key);
        EXPECT_EQ(slider.value(), step.slider) << edit.text().toStdString();
    }
    EXPECT_EQ(edit.text(), "175"); // moving the slider does not rewrite what is being typed
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.Tempo(), 175);
}

TEST_F(VolumeTempoAboutTest, VolumeSlidersOpenAtTheGivenVelocities) {
    // The strong velocity comes first and the weak one second.
    VolumeDialog dialog(127, 67);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "強弱設定");
    auto& weak = Control<QSlider>(dialog, 1017);
    // Control ids are unique only within one dialog: 1018 is the strong slider here and the text
    // box in the tempo dialog.
    auto& strong = Control<QSlider>(dialog, 1018);
    EXPECT_EQ(weak.value(), 67);
    EXPECT_EQ(strong.value(), 127);
    for (const QSlider* slider : {&weak, &strong}) {
        EXPECT_EQ(slider->minimum(), 27);
        EXPECT_EQ(slider->maximum(), 127);
        EXPECT_EQ(slider->tickInterval(), 5);
        EXPECT_EQ(slider->pageStep(), 5);
    }
    weak.setFocus();
    QTest::keyClick(&weak, Qt::Key_PageDown);
    // Button 2 cancels. The key moved the weak slider, yet the dialog still reports the 67 it was
    // opened with.
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.WeakVelocity(), 67);

    // A second dialog shows the opposite case: Home moves the weak slider to 27 and OK takes it
    // over, while the untouched strong velocity stays 127.
    VolumeDialog again(127, 67);
    again.show();
    Control<QSlider>(again, 1017).setFocus();
    QTest::keyClick(&Control<QSlider>(again, 1017), Qt::Key_Home);
    ClickButton(again, 1);
    EXPECT_EQ(again.WeakVelocity(), 27);
    EXPECT_EQ(again.StrongVelocity(), 127);
}

TEST_F(VolumeTempoAboutTest, OutOfRangeVelocitiesAreChosenAsTheNearestEnd) {
    // A strong velocity of 200 is cut to 127 and a weak one of 10 is raised to 27. OK then returns
    // the cut values even though no slider was touched.
    VolumeDialog dialog(200, 10);
    dialog.show();
    EXPECT_EQ(Control<QSlider>(dialog, 1017).value(), 27);
    EXPECT_EQ(Control<QSlider>(dialog, 1018).value(), 127);
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.WeakVelocity(), 27);
    EXPECT_EQ(dialog.StrongVelocity(), 127);
}

TEST_F(VolumeTempoAboutTest, AboutBoxShowsTitleVersionIconAndThePlayThreadsPriority) {
    AboutDialog dialog(QStringLiteral("リアルタイム（SCHED_FIFO 10）"));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Rock'n Roll!");
    QStringList texts;
    // The icon may sit on any of the labels, so one label with a picture is enough. A label
    // without one returns a null pixmap.
    bool hasIcon = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        texts << label->text();
        hasIcon = hasIcon || !label->pixmap().isNull();
    }
    EXPECT_TRUE(texts.contains("Vorrel β1.0"));
    EXPECT_TRUE(texts.contains("ドラムパターンシーケンサ Vorrel for Linux\n"
                               "Qt 6 と FluidSynth で動いています\n"
                               "演奏スレッドの優先度: リアルタイム（SCHED_FIFO 10）"));
    EXPECT_TRUE(hasIcon);
    ClickButton(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
