// The settings file as the running program keeps it: changes are on disk as soon as they are
// made, each in one write, and nothing unchanged is written at exit.
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "platform/io/IniFile.h"
#include "res/CommandIds.h"
#include "tests/support/FileWrites.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Starts the whole program on a settings file in the test's folder and checks when that file is
// written and what it then holds. Most tests start the program, watch the file from then on so
// that start-up is not counted, trigger a command, take the number of writes and read the values
// back from disk. The count starts again at each take, so a later take also shows that an exit or
// restart in between wrote nothing. The last test puts a FIFO in place of the file, with a helper
// thread that frees a blocked reader.
class SettingsFileTest : public AppFixture {
protected:
    std::filesystem::path SettingsFile() const { return Folder() / "vorrel.ini"; }

    // Reads through a new IniFile on each call, so the value comes from the disk and not from the
    // program's memory. "(none)" tells a missing key from one that is there but empty.
    std::string OnDisk(const char* section, const char* key) const {
        return platform::IniFile(SettingsFile()).GetString(section, key, "(none)");
    }

    // Opens the system settings and presses OK in them.
    bool PressOkInSystemSettings() {
        // Queued before the trigger because the dialog is modal: Trigger returns after it closes,
        // and the timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")),
                                  Qt::LeftButton);
            }
        });
        return Trigger(cmd::SystemSettings);
    }
};

TEST_F(SettingsFileTest, SystemSettingsOkIsOnDiskAtOnceInOneWrite) {
    WriteSettings("[SETTING]\nPLAYINSTARTING=FALSE\n");
    ASSERT_TRUE(StartApp());
    fixtures::FileWrites writes(SettingsFile());
    ASSERT_TRUE(writes.IsWatching());

    // Changed in memory while the file still lacks OPENONLOAD; the press of OK has to bring it to
    // disk.
    theApp.settings_.startup.openOnLoad = false;
    ASSERT_TRUE(PressOkInSystemSettings());
    EXPECT_EQ(writes.Take(), 1);
    EXPECT_EQ(OnDisk("SETTING", "PLAYINSTARTING"), "FALSE");
    EXPECT_EQ(OnDisk("SETTING", "OPENONLOAD"), "FALSE");
}

TEST_F(SettingsFileTest, LoopPlaybackIsOnDiskAtOnceAndCheckedAtTheNextStart) {
    ASSERT_TRUE(StartApp());
    EXPECT_FALSE(Action(cmd::LoopPlayback)->isChecked());
    fixtures::FileWrites writes(SettingsFile());
    ASSERT_TRUE(writes.IsWatching());

    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    EXPECT_TRUE(Action(cmd::LoopPlayback)->isChecked());
    EXPECT_EQ(writes.Take(), 1);
    EXPECT_EQ(OnDisk("SETTING", "LOOPPLAYBACK"), "TRUE");

    ExitApp();
    ASSERT_TRUE(StartApp());
    EXPECT_TRUE(Action(cmd::LoopPlayback)->isChecked());
    ASSERT_TRUE(Trigger(cmd::LoopPlayback));
    EXPECT_FALSE(Action(cmd::LoopPlayback)->isChecked());
    EXPECT_EQ(OnDisk("SETTING", "LOOPPLAYBACK"), "FALSE");
    // Counts everything since the last take: exit, second start and this toggle. One write means
    // the exit and the start added none.
    EXPECT_EQ(writes.Take(), 1);
}

TEST_F(SettingsFileTest, LoopPlaybackIsOnForTrueInAnyLetterCaseOnly) {
    const struct {
        const char* line;
        bool on;
    } cases[] = {{"LOOPPLAYBACK=true", true}, {"LOOPPLAYBACK=yes", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The empty case leaves a [SETTING] section without the key, so it tests the default.
        WriteSettings(std::string("[SETTING]\n") + c.line + "\n");
        ASSERT_TRUE(StartApp());
        EXPECT_EQ(Action(cmd::LoopPlayback)->isChecked(), c.on);
        ExitApp();
    }
}

TEST_F(SettingsFileTest, ASavedOrOpenedSongIsInTheRecentListOnDiskAtOnce) {
    ASSERT_TRUE(StartApp());
    fixtures::FileWrites writes(SettingsFile());
    ASSERT_TRUE(writes.IsWatching());

    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    EXPECT_EQ(writes.Take(), 1); // four entries, one write
    EXPECT_EQ(OnDisk("Recent File List", "File1"), PathIn("song.vrl").toStdString());

    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Open));
    EXPECT_EQ(writes.Take(), 0); // already the first entry

    // A new song has no path yet, so the next save asks for a name instead of writing song.vrl
    // again.
    ASSERT_TRUE(Trigger(cmd::NewData));
    fileAnswers = {PathIn("other.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Open));
    // One write for saving other.vrl, which goes to the top, and one for opening song.vrl, which
    // moves back above it.
    EXPECT_EQ(writes.Take(), 2);
    EXPECT_EQ(OnDisk("Recent File List", "File1"), PathIn("song.vrl").toStdString());
    EXPECT_EQ(OnDisk("Recent File List", "File2"), PathIn("other.vrl").toStdString());
}

TEST_F(SettingsFileTest, ARecentFileThatFailsToOpenLeavesTheListOnDiskAtOnce) {
    WriteSettings("[Recent File List]\nFile1=" + PathIn("gone.vrl").toStdString() + "\n");
    ASSERT_TRUE(StartApp());
    fixtures::FileWrites writes(SettingsFile());
    ASSERT_TRUE(writes.IsWatching());

    MainFrame()->UpdateRecentFileMenu();
    ASSERT_TRUE(Trigger(cmd::RecentFile));
    EXPECT_EQ(writes.Take(), 1);
    // Empty, not "(none)": the key stays in the file with its value cleared.
    EXPECT_EQ(OnDisk("Recent File List", "File1"), "");
}

TEST_F(SettingsFileTest, ExitWritesNothingThatDidNotChange) {
    const struct {
        const char* what;
        const char* settings; // nullptr: no settings file
    } cases[] = {
        {"settings file", "[Recent File List]\nFile1=/home/u/a.vrl\nFile2=\nFile3=\nFile4=\n"
                          "[SETTING]\nPLAYINSTARTING=FALSE\nOPENONLOAD=TRUE\n"},
        {"no settings file", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before left, so that the second case really starts without a file.
        std::filesystem::remove(SettingsFile());
        if (c.settings != nullptr) {
            WriteSettings(c.settings);
        }
        // Watches from before the start, so a write by start-up fails the case as well as one by
        // the exit.
        fixtures::FileWrites writes(SettingsFile());
        ASSERT_TRUE(StartApp());
        ExitApp();
        EXPECT_EQ(writes.Take(), 0);
        EXPECT_EQ(std::filesystem::exists(SettingsFile()), c.settings != nullptr);
    }
}

// Ends every wait of a reader of the FIFO at `path` that has waited for a minute, so a start-up
// that waits for a writer fails the test instead of hanging it.
class FifoReleaser {
public:
    explicit FifoReleaser(std::filesystem::path path)
        : path_(std::move(path)), thread_([this] { Run(); }) {}
    ~FifoReleaser() {
        {
            // Set under the mutex, so the change cannot fall between the thread's check of done_
            // and its going to sleep, where the notification would be lost.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    bool Released() const { return released_; }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        auto wait = std::chrono::milliseconds(60000);
        // False means the time ran out with done_ still unset, so the body runs on timeouts and
        // the loop ends once the destructor has set done_.
        while (!wake_.wait_for(lock, wait, [this] { return done_; })) {
            // Opens only while a reader waits; its leaving at once is the reader's end of file.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            // With no reader at the other end, a non-blocking open for writing fails, so a valid
            // descriptor proves that somebody was waiting.
            if (fd >= 0) {
                ::close(fd);
                released_ = true;
            }
            // After the first minute, looks every 10 ms, so further blocked reads do not cost a
            // minute each.
            wait = std::chrono::milliseconds(10);
        }
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    // Atomic because the test reads it without taking the mutex.
    std::atomic<bool> released_ = false;
    // Declared last: members are initialised in this order, so the mutex, the condition and both
    // flags exist before Run uses them.
    std::thread thread_;
};

// A FIFO in place of the settings file, released while the test runs, its tear-down included.
class FifoSettingsFileTest : public SettingsFileTest {
protected:
    void SetUp() override {
        SettingsFileTest::SetUp();
        ASSERT_EQ(::mkfifo(SettingsFile().c_str(), 0600), 0);
        releaser.emplace(SettingsFile());
    }

    // A member, so it outlives TearDown; optional, because the path is not known before SetUp.
    std::optional<FifoReleaser> releaser;
};

TEST_F(FifoSettingsFileTest, NeitherBlocksTheProgramNorIsReplaced) {
    ASSERT_TRUE(StartApp());
    EXPECT_FALSE(releaser->Released()) << "start-up waited for a writer of the FIFO";
    // Nothing can be read from the FIFO, so both settings have their defaults.
    EXPECT_TRUE(theApp.settings_.startup.playInStarting);
    EXPECT_TRUE(theApp.settings_.startup.openOnLoad);

    ASSERT_TRUE(PressOkInSystemSettings());
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("vorrel.ini を保存できませんでした。\n"
                                                   "保存先が通常のファイルではありません。")});
    ExitApp();
    EXPECT_FALSE(releaser->Released());
    EXPECT_TRUE(std::filesystem::is_fifo(SettingsFile()));
}

} // namespace
