// The settings command in the running program: OK stores into the application and its file.
#include "DialogCommandTest.h"
#include "app/VorrelApp.h"
#include "dialogs/StartupOptions.h"
#include "platform/io/IniFile.h"
#include "res/CommandIds.h"
#include "tests/support/FileWrites.h"

#include <QCheckBox>
#include <QTest>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class SystemSettingCommandTest : public DialogCommandTest {};

TEST_F(SystemSettingCommandTest, OkStoresIntoTheApplicationAndTheFileAtOnce) {
    const std::filesystem::path file = Folder() / "vorrel.ini";
    // The application outlives this test, so its start-up options are kept here and put back at
    // the end.
    const StartupOptions saved = theApp.settings_.startup;
    // Both options start as true in memory, so that one click on check box 1030 turns only
    // openOnLoad off: true/true becomes true/false. Either key in the file then shows its own
    // value.
    theApp.settings_.startup.playInStarting = true;
    theApp.settings_.startup.openOnLoad = true;
    fixtures::FileWrites writes(file);
    ASSERT_TRUE(writes.IsWatching());

    Trigger(cmd::SystemSettings, [](QDialog& dialog) {
        QTest::mouseClick(&Control<QCheckBox>(dialog, 1030), Qt::LeftButton);
        ClickButton(dialog, 1);
    });
    EXPECT_TRUE(theApp.settings_.startup.playInStarting);
    EXPECT_FALSE(theApp.settings_.startup.openOnLoad);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(writes.Take(), 1); // both keys in one write
    // Built after OK, so that the values come from the disk and not from the application's memory.
    const platform::IniFile onDisk(file);
    EXPECT_EQ(onDisk.GetString("SETTING", "PLAYINSTARTING", ""), "TRUE");
    EXPECT_EQ(onDisk.GetString("SETTING", "OPENONLOAD", ""), "FALSE");

    // OK on what the file holds already writes nothing.
    const std::string before = ReadFile(file);
    Trigger(cmd::SystemSettings, [](QDialog& dialog) { ClickButton(dialog, 1); });
    EXPECT_EQ(writes.Take(), 0);
    EXPECT_EQ(ReadFile(file), before);

    theApp.settings_.startup = saved;
    // The folder is shared by the whole test process, so the restored options have to go back into
    // the file too.
    theApp.settings_.SaveStartup();
}

} // namespace
