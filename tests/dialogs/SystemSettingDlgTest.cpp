// The settings dialog as the user works it.
#include "DialogCommandTest.h"
#include "app/CVorrelApp.h"
#include "dialogs/CSystemSettingDlg.h"
#include "dialogs/SystemSetting.h"
#include "platform/io/IniFile.h"
#include "res/CommandIds.h"
#include "tests/support/FileWrites.h"

#include <QCheckBox>
#include <QTest>
#include <fstream>
#include <sstream>

namespace {

// Works the settings dialog on a setting of the test's own, then through the command that stores
// into theApp and vorrel.ini. The direct tests show that Cancel leaves the setting alone. The
// command test counts the writes to the file as well as reading its contents, because OK must
// write once for a change and not at all without one.
constexpr char kSorry[] = "（´･ω･`）ｼｮﾎﾞｰﾝ";

// Finds a box by its object name, which is the control's id in decimal, such as "1027".
QCheckBox& Box(QWidget& dialog, int id) {
    auto* box = dialog.findChild<QCheckBox*>(QString::number(id));
    EXPECT_NE(box, nullptr) << id;
    return *box;
}

// Gives an empty string if the file cannot be opened.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SystemSettingDlgTest : public DialogCommandTest {};

TEST_F(SystemSettingDlgTest, OpensWithTheOptionsAndOnlyUncheckingTheSoloSaysSorry) {
    SystemSetting setting;
    // Opposite values, so that a mix-up of the two boxes cannot pass.
    setting.playInStarting = true;
    setting.openOnLoad = false;
    CSystemSettingDlg dialog(setting);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "システム設定");
    EXPECT_TRUE(Box(dialog, 1027).isChecked());
    EXPECT_FALSE(Box(dialog, 1030).isChecked());
    EXPECT_EQ(Box(dialog, 1027).text(), "起動時にドラムソロを演奏する");
    EXPECT_EQ(Box(dialog, 1030).text(), "データ読み込み時にパターンウィンドウをすべて開く");

    QTest::mouseClick(&Box(dialog, 1027), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kSorry);
    EXPECT_EQ(messages[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(messages[0].buttons, platform::MessageButtons::Ok);
    EXPECT_FALSE(Box(dialog, 1027).isChecked());

    QTest::mouseClick(&Box(dialog, 1027), Qt::LeftButton); // checked again: nothing said
    QTest::mouseClick(&Box(dialog, 1030), Qt::LeftButton);
    QTest::mouseClick(&Box(dialog, 1030), Qt::LeftButton);
    EXPECT_EQ(messages.size(), 1u);

    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(setting.playInStarting);
    EXPECT_FALSE(setting.openOnLoad);
}

TEST_F(SystemSettingDlgTest, CancelKeepsTheOptionsAfterBothWereUnchecked) {
    SystemSetting setting;
    CSystemSettingDlg dialog(setting);
    dialog.show();
    // Each box is clicked once and so ends up unlike its option, which gives Cancel something to
    // drop.
    QTest::mouseClick(&Box(dialog, 1027), Qt::LeftButton);
    QTest::mouseClick(&Box(dialog, 1030), Qt::LeftButton);
    ClickButton(dialog, 2);
    EXPECT_TRUE(setting.playInStarting);
    EXPECT_TRUE(setting.openOnLoad);
}

TEST_F(SystemSettingDlgTest, OkStoresIntoTheApplicationAndTheFileAtOnce) {
    const std::filesystem::path file = Folder() / "vorrel.ini";
    // theApp is shared with other tests, so its setting is kept here and put back at the end.
    const SystemSetting saved = theApp.m_setting;
    theApp.m_setting.playInStarting = true;
    theApp.m_setting.openOnLoad = true;
    // The watch has to be in place before the command runs, or its write would go uncounted.
    fixtures::FileWrites writes(file);
    ASSERT_TRUE(writes.IsWatching());

    Trigger(cmd::SystemSettings, [](QDialog& dialog) {
        QTest::mouseClick(&Box(dialog, 1030), Qt::LeftButton);
        ClickButton(dialog, 1);
    });
    EXPECT_TRUE(theApp.m_setting.playInStarting);
    EXPECT_FALSE(theApp.m_setting.openOnLoad);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(writes.Take(), 1); // both keys in one write
    // Read afresh from disk, so the values checked are the stored ones and not those held by
    // theApp.
    const platform::IniFile onDisk(file);
    EXPECT_EQ(onDisk.GetString("SETTING", "PLAYINSTARTING", ""), "TRUE");
    EXPECT_EQ(onDisk.GetString("SETTING", "OPENONLOAD", ""), "FALSE");

    // OK on what the file holds already writes nothing.
    const std::string before = ReadFile(file);
    Trigger(cmd::SystemSettings, [](QDialog& dialog) { ClickButton(dialog, 1); });
    // The earlier write was already taken, so 0 here means that this OK added none. Comparing the
    // text also shows that the contents stayed the same.
    EXPECT_EQ(writes.Take(), 0);
    EXPECT_EQ(ReadFile(file), before);

    theApp.m_setting = saved;
    // Saved as well, since the command has changed the file and not only the object in memory.
    theApp.m_setting.Save();
}

} // namespace
