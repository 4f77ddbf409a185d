// The settings dialog on its own, as the user works it.
#include "dialogs/SystemSettingDialog.h"

#include "DialogTest.h"
#include "dialogs/StartupOptions.h"

#include <QCheckBox>
#include <QTest>

namespace {

// Works the settings dialog on a StartupOptions object owned by the test, which is looked at again
// after Cancel. Box 1027 stands for playInStarting and 1030 for openOnLoad. Unchecking the first
// brings up this text at once, before OK or Cancel is pressed.
constexpr char kSorry[] = "（´･ω･`）ｼｮﾎﾞｰﾝ";

class SystemSettingDialogTest : public DialogTest {};

TEST_F(SystemSettingDialogTest, OpensWithTheOptionsAndOnlyUncheckingTheSoloSaysSorry) {
    StartupOptions setting;
    // The two options differ, so boxes wired to the wrong option would show.
    setting.playInStarting = true;
    setting.openOnLoad = false;
    SystemSettingDialog dialog(setting);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "システム設定");
    EXPECT_TRUE(Control<QCheckBox>(dialog, 1027).isChecked());
    EXPECT_FALSE(Control<QCheckBox>(dialog, 1030).isChecked());
    EXPECT_EQ(Control<QCheckBox>(dialog, 1027).text(), "起動時にドラムソロを演奏する");
    EXPECT_EQ(Control<QCheckBox>(dialog, 1030).text(),
              "データ読み込み時にパターンウィンドウをすべて開く");

    QTest::mouseClick(&Control<QCheckBox>(dialog, 1027), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kSorry);
    EXPECT_EQ(messages[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(messages[0].buttons, platform::MessageButtons::Ok);
    EXPECT_FALSE(Control<QCheckBox>(dialog, 1027).isChecked());

    QTest::mouseClick(&Control<QCheckBox>(dialog, 1027),
                      Qt::LeftButton); // checked again: nothing said
    QTest::mouseClick(&Control<QCheckBox>(dialog, 1030), Qt::LeftButton);
    QTest::mouseClick(&Control<QCheckBox>(dialog, 1030), Qt::LeftButton);
    // The count is still 1 after three more clicks, among them one that unchecks 1030.
    EXPECT_EQ(messages.size(), 1u);

    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(setting.playInStarting);
    EXPECT_FALSE(setting.openOnLoad);
}

TEST_F(SystemSettingDialogTest, CancelKeepsTheOptionsAfterBothWereUnchecked) {
    StartupOptions setting;
    SystemSettingDialog dialog(setting);
    dialog.show();
    // Both options start out true, so one click on each leaves the boxes opposite to the options.
    // Here Cancel has real changes to drop, whereas the test above had clicked its boxes back.
    QTest::mouseClick(&Control<QCheckBox>(dialog, 1027), Qt::LeftButton);
    QTest::mouseClick(&Control<QCheckBox>(dialog, 1030), Qt::LeftButton);
    ClickButton(dialog, 2);
    EXPECT_TRUE(setting.playInStarting);
    EXPECT_TRUE(setting.openOnLoad);
}

} // namespace
