// The installed program as its user works it: the application started on the installed
// program file (VORREL_INSTALLED_PROGRAM, set by install_test.sh, which runs this as a user who
// cannot write the installed folders, with HOME and the XDG folders of its own).
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "dialogs/PatternCopyDialog.h"
#include "editors/PatternEditor.h"
#include "platform/io/FileLocations.h"
#include "platform/ui/ChildFrame.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"
#include "tests/app/AppFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

class InstalledProgramTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        const char* program = std::getenv("VORREL_INSTALLED_PROGRAM");
        if (program == nullptr) {
            GTEST_SKIP() << "install_test.sh runs this on an installed program";
        }
        programFile = program;
        user_ = platform::UserFoldersFromEnvironment();
    }

    fs::path SettingsFile() const { return user_.config / "vorrel" / "vorrel.ini"; }
    fs::path UserPresets() const { return user_.data / "vorrel" / "own-preset"; }

    // The names the pattern copy dialog lists under "Preset Pattern", in order.
    QStringList ListedPresets() const {
        PatternCopyDialog dialog(GetPatternRegistry(), MainFrame());
        dialog.show();
        const QTreeWidgetItem* presets = dialog.findChild<QTreeWidget*>("1020")->topLevelItem(0);
        QStringList names;
        for (int i = 0; i < presets->childCount(); ++i) {
            names << presets->child(i)->text(0);
        }
        return names;
    }

    // A new pattern window with the pattern named `name`, saved with its SAVE button.
    void SavePresetAs(const QString& name) {
        ASSERT_TRUE(Trigger(cmd::AddPattern));
        auto* view = qobject_cast<PatternEditor*>(MainFrame()->GetActiveFrame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        auto* nameBox = view->findChild<QLineEdit*>(QString::number(PatternEditor::IDC_NAME));
        nameBox->selectAll();
        QTest::keyClicks(nameBox, name);
        QTest::mouseClick(view->findChild<QPushButton*>(QString::number(PatternEditor::IDC_SAVE)),
                          Qt::LeftButton);
    }

    platform::UserFolders user_;
};

TEST_F(InstalledProgramTest, FindsTheShippedPresetsAndWritesNothingBesideTheProgram) {
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(theApp.files_.layout, platform::FileLocations::Layout::Installed);
    const QStringList presets = ListedPresets();
    EXPECT_THAT(presets, Contains(QStringLiteral("01 8 Beat")));
    EXPECT_GE(presets.size(), 20);
    EXPECT_TRUE(fs::is_regular_file(theApp.files_.startupPattern));
}

TEST_F(InstalledProgramTest, SettingsAndRecentFilesSurviveARestartInTheUsersConfigFolder) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    theApp.settings_.startup.openOnLoad = false;
    theApp.settings_.SaveStartup(); // as the system settings dialog's OK does
    ExitApp();
    const std::vector<std::uint8_t> settings = ReadFileBytes(SettingsFile());
    EXPECT_THAT(std::string(settings.begin(), settings.end()), HasSubstr("OPENONLOAD=FALSE"));

    theApp.settings_.startup.openOnLoad = true;
    ASSERT_TRUE(StartApp());
    EXPECT_FALSE(theApp.settings_.startup.openOnLoad);
    EXPECT_EQ(theApp.RecentFiles().Entries(), QStringList{PathIn("song.vrl")});
}

TEST_F(InstalledProgramTest, PresetSaveLandsInTheUsersPresetFolderAndIsListedAfterTheShippedOnes) {
    ASSERT_TRUE(StartApp());
    const QStringList shipped = ListedPresets();
    SavePresetAs(QStringLiteral("My Groove"));
    EXPECT_EQ(boxTexts,
              QStringList{QStringLiteral("このパターンをプリセットパターンとして保存しますか？")});
    EXPECT_TRUE(fs::is_regular_file(UserPresets() / "My Groove.pat"));
    EXPECT_EQ(ListedPresets(), shipped + QStringList{QStringLiteral("My Groove")});

    // A shipped preset's name is taken too.
    boxTexts.clear();
    SavePresetAs(QStringLiteral("01 8 Beat"));
    ASSERT_EQ(boxTexts.size(), 2);
    EXPECT_THAT(boxTexts[1].toStdString(), HasSubstr("すでに01 8 Beatという名前で"));
    EXPECT_FALSE(fs::exists(UserPresets() / "01 8 Beat.pat"));

    ExitApp();
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(ListedPresets(), shipped + QStringList{QStringLiteral("My Groove")});
}

} // namespace
