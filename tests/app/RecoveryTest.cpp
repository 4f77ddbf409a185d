// The end of a session (SIGTERM, SIGHUP) with unsaved work, and the next start: the work is in
// a recovery copy, the start offers it, and it comes back as the modified song it was.
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "platform/io/IniFile.h"
#include "res/CommandIds.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class RecoveryTest : public AppFixture {
protected:
    // The recovery copies, in name order.
    std::vector<fs::path> Copies() const {
        std::vector<fs::path> copies;
        std::error_code error;
        for (fs::directory_iterator entry(Folder() / "recovery", error), end;
             !error && entry != end; entry.increment(error)) {
            if (entry->path().extension() == ".vrl") {
                copies.push_back(entry->path());
            }
        }
        std::ranges::sort(copies);
        return copies;
    }
    // Runs the program's event loop until `signal`, sent from inside it, ends it.
    static int RunUntil(int signal) {
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        return theApp.RunMessageLoop();
    }
    // The song saved as "song.vrl" after four others, then a pattern added and not saved.
    void StartWithUnsavedWork() {
        ASSERT_TRUE(StartApp());
        for (const char* name : {"a.vrl", "b.vrl", "c.vrl", "d.vrl"}) {
            fileAnswers = {PathIn(name)};
            ASSERT_TRUE(Trigger(cmd::SaveAs));
        }
        fileAnswers = {PathIn("song.vrl")};
        ASSERT_TRUE(Trigger(cmd::SaveAs));
        ASSERT_TRUE(Trigger(cmd::Save));
        ASSERT_TRUE(Trigger(cmd::AddPattern));
        ASSERT_TRUE(theApp.GetSongDocument()->IsModified());
    }
    // The restore question about the copy `copy` of the work on `name` (the copy still there).
    static std::string Question(const QString& name, const fs::path& copy) {
        const QString when = QFileInfo(QString::fromStdString(copy.string()))
                                 .lastModified()
                                 .toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        return (name + QStringLiteral(" の保存されていない変更が残っています（") + when +
                QStringLiteral(" の内容）。\n復元しますか？"))
            .toStdString();
    }
};

TEST_F(RecoveryTest, TheEndOfASessionKeepsTheWorkAndTheNextStartRestoresIt) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        StartWithUnsavedWork();
        const std::vector<std::uint8_t> saved = ReadFileBytes(Folder() / "song.vrl");
        const std::vector<std::uint8_t> work = SongDataBytes();

        EXPECT_EQ(RunUntil(signal), 128 + signal);
        ExitApp();

        const std::vector<fs::path> copies = Copies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFileBytes(copies[0]), work);
        EXPECT_EQ(ReadFileBytes(Folder() / "song.vrl"), saved);

        const std::string question = Question(QStringLiteral("song.vrl"), copies[0]);
        boxTexts.clear();
        boxAnswers = {platform::MessageResult::Yes};
        ASSERT_TRUE(StartApp());
        EXPECT_EQ(boxTexts.join('|').toStdString(), question);
        SongDocument* song = theApp.GetSongDocument();
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(SongDataBytes(), work);
        EXPECT_TRUE(song->IsModified());
        EXPECT_EQ(song->GetPathName(), PathIn("song.vrl"));
        EXPECT_EQ(WindowTitles().front(), QStringLiteral("song.vrl*")); // the work is unsaved
        EXPECT_EQ(theApp.RecentFiles().Entries(), (QStringList{PathIn("song.vrl"), PathIn("d.vrl"),
                                                               PathIn("c.vrl"), PathIn("b.vrl")}));
        // The work is in this run's copy now.
        ASSERT_EQ(Copies().size(), 1u);
        EXPECT_NE(Copies()[0], copies[0]);
        EXPECT_EQ(ReadFileBytes(Copies()[0]), work);

        // Saved where it belongs, without a question; the copy goes.
        boxTexts.clear();
        ASSERT_TRUE(Trigger(cmd::Save));
        EXPECT_TRUE(boxTexts.isEmpty());
        EXPECT_EQ(ReadFileBytes(Folder() / "song.vrl"), work);
        EXPECT_TRUE(Copies().empty());
        ExitApp();
    }
}

// The copy is no file of the user's: after the restore, the recent-file list in the menu and in
// the settings file is the one the session before left.
TEST_F(RecoveryTest, ARestoredCopyLeavesTheRecentFileListAsItWas) {
    ASSERT_TRUE(StartApp());
    for (const char* name : {"a.vrl", "b.vrl"}) {
        fileAnswers = {PathIn(name)};
        ASSERT_TRUE(Trigger(cmd::SaveAs));
    }
    ASSERT_TRUE(Trigger(cmd::NewData));
    ASSERT_TRUE(Trigger(cmd::AddPattern)); // unsaved work in a song without a file
    EXPECT_EQ(RunUntil(SIGTERM), 128 + SIGTERM);
    ExitApp();
    ASSERT_EQ(Copies().size(), 1u);

    boxAnswers = {platform::MessageResult::Yes};
    ASSERT_TRUE(StartApp());
    ASSERT_EQ(WindowTitles(), (QStringList{"新規*", "Drum Pattern"})); // restored
    MainFrame()->UpdateRecentFileMenu();
    QStringList menu;
    for (int index = 0; index < cmd::RecentFileCount; ++index) {
        if (const QAction* entry = Action(cmd::RecentFile + index); entry->isVisible()) {
            menu.push_back(entry->text());
        }
    }
    EXPECT_EQ(menu.join('|').toStdString(),
              ("&1 " + PathIn("b.vrl") + "|&2 " + PathIn("a.vrl")).toStdString());
    const platform::IniFile settings(Folder() / "vorrel.ini");
    std::string kept;
    for (const char* key : {"File1", "File2", "File3"}) {
        kept += settings.GetString("Recent File List", key, "") + '|';
    }
    EXPECT_EQ(kept, (PathIn("b.vrl") + '|' + PathIn("a.vrl") + "||").toStdString());
}

TEST_F(RecoveryTest, DiscardedWorkIsGoneAndANewSongKeepsItsTitle) {
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    EXPECT_EQ(RunUntil(SIGTERM), 128 + SIGTERM);
    ExitApp();
    ASSERT_EQ(Copies().size(), 1u);
    const fs::path copy = Copies()[0];

    // Closed without an answer: kept, and asked about again.
    boxAnswers = {platform::MessageResult::Cancel};
    ASSERT_TRUE(StartApp());
    ExitApp();
    ASSERT_EQ(Copies(), std::vector<fs::path>{copy});

    const std::string question = Question(QStringLiteral("新規"), copy);
    boxTexts.clear();
    boxAnswers = {platform::MessageResult::No};
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(boxTexts.join('|').toStdString(), question);
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
    EXPECT_TRUE(Copies().empty());
    EXPECT_TRUE(fs::is_empty(Folder() / "recovery"));
}

TEST_F(RecoveryTest, ACopyIsKeptWhileTheSongIsModifiedAndGoesWhenTheUserDecides) {
    ASSERT_TRUE(StartApp());
    theApp.WriteRecoveryCopies();
    EXPECT_TRUE(Copies().empty());

    ASSERT_TRUE(Trigger(cmd::AddPattern));
    theApp.WriteRecoveryCopies();
    ASSERT_EQ(Copies().size(), 1u);
    EXPECT_EQ(ReadFileBytes(Copies()[0]), SongDataBytes());

    ASSERT_TRUE(Trigger(cmd::Undo)); // back where it was made
    theApp.WriteRecoveryCopies();
    EXPECT_TRUE(Copies().empty());

    ASSERT_TRUE(Trigger(cmd::Redo));
    theApp.WriteRecoveryCopies();
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    EXPECT_TRUE(Copies().empty());

    // Thrown away when the song is: a new song with the question answered いいえ.
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    theApp.WriteRecoveryCopies();
    ASSERT_EQ(Copies().size(), 1u);
    boxAnswers = {platform::MessageResult::No};
    ASSERT_TRUE(Trigger(cmd::NewData));
    EXPECT_TRUE(Copies().empty());

    // A program that ends as the user asked leaves none.
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    theApp.WriteRecoveryCopies();
    ASSERT_EQ(Copies().size(), 1u);
    ExitApp();
    EXPECT_TRUE(Copies().empty());
}

TEST_F(RecoveryTest, TheCopyOfAnotherRunningCopyOfTheProgramIsNotOffered) {
    // The test's parent process runs: its copy is its own work in progress.
    fs::create_directories(Folder() / "recovery");
    const fs::path running = Folder() / "recovery" / (std::to_string(::getppid()) + "-1.vrl");
    std::ofstream(running) << "";
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(boxTexts.isEmpty());
    ExitApp();
    EXPECT_TRUE(fs::exists(running));
}

} // namespace
