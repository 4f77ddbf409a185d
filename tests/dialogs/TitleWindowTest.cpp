// The start-up title window: how it goes away, and the solo it plays.
#include "dialogs/TitleWindow.h"

#include "DialogTest.h"
#include "songdata/Pattern.h"
#include "songdata/Song.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>

namespace {

// Counts the context menus it is asked for.
class MenuTarget : public QWidget {
public:
    // Stays 0 as long as the press that should ask for a menu is swallowed on its way here.
    int menus = 0;

protected:
    // Accepting the event ends its journey here. An ignored context menu event would be passed on
    // to a parent widget.
    void contextMenuEvent(QContextMenuEvent* event) override {
        ++menus;
        event->accept();
    }
};

// Offers every event to the title window before it is dispatched, as the application does.
class TitleWindowFilter : public QObject {
protected:
    // Returning true stops Qt from dispatching the event, so the result of FilterAppMessage alone
    // decides whether the target widget sees it. Because the filter is installed on the
    // application object, it is offered the events of every widget, the title window's own
    // included.
    bool eventFilter(QObject*, QEvent* event) override {
        return TitleWindow::FilterAppMessage(event);
    }
};

class TitleWindowTest : public DialogTest {
protected:
    // Each test starts with the title enabled and no startup pattern on disk, since an earlier
    // test may have written one. A test that wants a solo writes the file before it calls Show.
    void SetUp() override {
        DialogTest::SetUp();
        std::filesystem::remove(StartupFile());
        TitleWindow::SetTitleEnabled(true);
        QCoreApplication::instance()->installEventFilter(&filter);
    }
    // Undoes SetUp before the base class does its own clean-up. The filter is taken out first, so
    // the events caused by hiding the window are no longer offered to FilterAppMessage.
    void TearDown() override {
        QCoreApplication::instance()->removeEventFilter(&filter);
        TitleWindow::HideTitleWindow();
        TitleWindow::SetTitleEnabled(false);
        ProcessDeferred();
        DialogTest::TearDown();
    }

    static std::filesystem::path StartupFile() { return Folder() / "startup.pat"; }

    // Shows the title window over the main window with the solo option as given; its timer
    // has not fired yet.
    TitleWindow& Show(bool playInStarting) {
        // An empty option means no solo. With the solo on, the path is passed whether or not the
        // file exists, which is how the missing-file case is reached.
        TitleWindow::ShowTitleWindow(&mainWindow,
                                     playInStarting ? std::optional(StartupFile()) : std::nullopt);
        TitleWindow* window = TitleWindow::Instance();
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference cannot do.
        EXPECT_NE(window, nullptr);
        return *window;
    }

    TitleWindowFilter filter;
    QWidget mainWindow;

    // Finds the window's timer as a child object, so tests can read its interval or cut the wait
    // short.
    static QTimer& TimerOf(TitleWindow& window) {
        auto* timer = window.findChild<QTimer*>();
        EXPECT_NE(timer, nullptr);
        return *timer;
    }
};

TEST_F(TitleWindowTest, ShowsTheTitlePictureOnceAndOnlyWhenEnabled) {
    TitleWindow& window = Show(false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(320, 200));
    // A second request while the window is up must leave the same object in place, hence the
    // comparison by address.
    TitleWindow::ShowTitleWindow(&mainWindow, std::nullopt);
    EXPECT_EQ(TitleWindow::Instance(), &window);
    TitleWindow::HideTitleWindow();
    EXPECT_EQ(TitleWindow::Instance(), nullptr);

    TitleWindow::SetTitleEnabled(false);
    TitleWindow::ShowTitleWindow(&mainWindow, std::nullopt);
    EXPECT_EQ(TitleWindow::Instance(), nullptr);
}

TEST_F(TitleWindowTest, WithoutTheSoloItHidesWhenItsOneAndAHalfSecondsAreUp) {
    TitleWindow& window = Show(false);
    QTimer& timer = TimerOf(window);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 1500);
    // Restarting with 0 replaces the 1500 ms wait. The timeout still arrives through the event
    // loop, which QTRY_COMPARE keeps running.
    timer.start(0); // the time is up
    QTRY_COMPARE(TitleWindow::Instance(), nullptr);
    EXPECT_EQ(Recording().OpenCount(), 0);
}

TEST_F(TitleWindowTest, AKeyPressOnlyHidesIt) {
    QLineEdit edit;
    edit.show();
    edit.setFocus();
    Show(false);
    // The press reaches the filter first, which hides the title and swallows it, so the edit stays
    // empty. The next key finds no title window and is typed as usual.
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(TitleWindow::Instance(), nullptr);
    EXPECT_EQ(edit.text(), "");
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.text(), "b");
}

TEST_F(TitleWindowTest, AClickOnlyHidesIt) {
    QPushButton button("button");
    button.show();
    QSignalSpy clicks(&button, &QPushButton::clicked);
    Show(false);
    // A button reports a click only for a release that follows its own press, so swallowing the
    // press is enough to keep the count at 0.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(TitleWindow::Instance(), nullptr);
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    MenuTarget target;
    target.resize(50, 50);
    target.show();
    Show(false);
    // Through the window, as the system delivers it: a right press also asks for a menu.
    QTest::mouseClick(target.windowHandle(), Qt::RightButton, {}, QPoint(10, 10));
    ProcessDeferred();
    EXPECT_EQ(TitleWindow::Instance(), nullptr);
    EXPECT_EQ(target.menus, 0);
    // The same press without a title window does raise a menu, which shows that the 0 above is due
    // to the filter and not to the way the click is sent.
    QTest::mouseClick(target.windowHandle(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(target.menus, 1);
}

TEST_F(TitleWindowTest, WithTheSoloAndNoStartupFileItHidesAtOnce) {
    TitleWindow& window = Show(true);
    // Even with nothing to play the window goes by its timer and not inside ShowTitleWindow, so
    // the reference returned by Show is still good here.
    EXPECT_EQ(TimerOf(window).interval(), 0);
    QTRY_COMPARE(TitleWindow::Instance(), nullptr);
    EXPECT_EQ(Recording().OpenCount(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TitleWindowTest, AnUnreadableStartupFileAlsoHidesItAtOnce) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Show reads it.
    std::ofstream(StartupFile()) << "short";
    Show(true);
    QTRY_COMPARE(TitleWindow::Instance(), nullptr);
    EXPECT_EQ(Recording().OpenCount(), 0);
}

TEST_F(TitleWindowTest, PlaysTheStartupPatternOnceWithVelocities127And80) {
    Pattern solo;
    // The lock is a temporary that lives for this one statement, just long enough for the Set
    // call.
    solo.division.Set(SongDataLock(), 16);
    solo.SetAccent(0, 49, ACCENT_STRONG);
    solo.SetAccent(3, 38, ACCENT_WEAK);
    solo.SetAccent(1, 36, ACCENT_STRONG); // off the sixteenth grid: never played
    ASSERT_TRUE(solo.SaveToFile(StartupFile()));
    // The solo keeps its own velocities, whatever the song's are.
    GetSong().strongVelocity.Set(SongDataLock(), 100);
    GetSong().weakVelocity.Set(SongDataLock(), 50);
    Show(true);
    // The window stays until the solo has been played, so the wait is allowed 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(TitleWindow::Instance(), nullptr, 10000);
    ASSERT_EQ(Recording().CloseCount(), 1);
    const auto events = Recording().Events();
    ASSERT_EQ(events.size(), 2u);
    // The lowest byte is the MIDI status: 0x99 is note-on for channel 10. Then come the note, 0x31
    // = 49, and the velocity, 0x7F = 127. The second event reads 0x26 = 38 and 0x50 = 80, so
    // neither takes the song's 100 or 50.
    EXPECT_EQ(events[0].message, 0x7F3199u);
    EXPECT_EQ(events[1].message, 0x502699u);
}

TEST_F(TitleWindowTest, NoMidiOutputIsReportedAndItStillHides) {
    Pattern solo;
    // An empty pattern is still a readable file, so the run gets as far as opening the MIDI
    // output, which is the step made to fail here.
    ASSERT_TRUE(solo.SaveToFile(StartupFile()));
    FailMidiOutputs();
    Show(true);
    QTRY_COMPARE(TitleWindow::Instance(), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "MIDIデバイスのOPENに失敗しました");
}

} // namespace
