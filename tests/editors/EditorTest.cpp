/*
 * Drives the windows of the one running program for the editor tests, by sending them the mouse,
 * key and input method events a user would cause. SetUp installs handlers for message boxes and
 * file dialogs before it starts a fresh song, and TearDown takes them out again. The cell helpers
 * build on each other: a cell is focused, its edit is opened by the first character, and Enter
 * commits it. Helpers that may close or rebuild something end by running the deferred events, so
 * callers can check the outcome at once. The program and its song outlive each test, so SetUp
 * resets what tests share.
 */
#include "EditorTest.h"

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/FileDialog.h"
#include "res/CommandIds.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"
#include "tests/support/RunningProgram.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// A new song keeps the tempo, the velocities and the play's start row of the one before, as the
// program does; a test starts from those the program starts with, whatever the test before it
// left.
void TakeStartingNumbers() {
    // A default-made Song holds the numbers the program starts with, so they need not be repeated
    // here.
    const Song starting;
    Song& song = GetSong();
    // One lock covers all four changes.
    const SongDataLock lock;
    song.tempo.Set(lock, starting.tempo);
    song.strongVelocity.Set(lock, starting.strongVelocity);
    song.weakVelocity.Set(lock, starting.weakVelocity);
    song.playStartRow.Set(lock, starting.playStartRow);
}

} // namespace

void EditorTest::SetUp() {
    // The handler holds a pointer to this fixture, so TearDown has to remove it before the fixture
    // is destroyed.
    platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
        EXPECT_EQ(request.caption, "Vorrel");
        messages.push_back(request.text);
        if (answers.empty()) {
            return platform::MessageResult::Ok;
        }
        const platform::MessageResult answer = answers.front();
        answers.pop_front();
        return answer;
    });
    // A file dialog is cancelled: no real one opens in a test.
    platform::SetFileDialogHandler([](const platform::FileDialogRequest&) { return std::nullopt; });
    // Presets saved by an earlier test are deleted, leaving an empty folder.
    std::filesystem::remove_all(PresetFolder());
    std::filesystem::create_directory(PresetFolder());
    // This order matters: the numbers are written into the new song, and messages are cleared
    // last, so a box raised while starting the song does not count for the test.
    StartFreshSong();
    TakeStartingNumbers();
    messages.clear();
}

void EditorTest::TearDown() {
    platform::SetFileDialogHandler({});
    platform::SetMessageBoxHandler({});
}

std::filesystem::path EditorTest::ProgramFolder() {
    return RunningProgramFolder();
}

void EditorTest::Trigger(int command) {
    TriggerCommand(command);
}

void EditorTest::Trigger(int command, const std::function<void(QDialog&)>& user) {
    TriggerCommand(command, user);
}

void EditorTest::ProcessDeferred() {
    QCoreApplication::processEvents();
    // Calling processEvents on its own does not carry out deferred deletions, so they are sent
    // explicitly, after the queued events that may have asked for them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

SongEditor& EditorTest::SongView() {
    return *theApp.GetSongDocument()->GetSongView();
}

PatternEditor& EditorTest::AddPattern() {
    theApp.Windows().ActivateSongWindow();
    const std::size_t before = theApp.GetMainFrame()->ChildFrames().size();
    Trigger(cmd::AddPattern);
    const auto frames = theApp.GetMainFrame()->ChildFrames();
    // The new window is taken to be the last child frame. The count confirms that the command
    // opened exactly one.
    EXPECT_EQ(frames.size(), before + 1);
    return *qobject_cast<PatternEditor*>(frames.back()->GetActiveView());
}

PatternEditor* EditorTest::PatternView(int id) {
    PatternDocument* document = theApp.Windows().FindPatternDocument(id);
    return document == nullptr ? nullptr : document->GetPatternView();
}

void EditorTest::ActivateMainWindow() {
    MainWindow* frame = theApp.GetMainFrame();
    frame->activateWindow();
    // The window system reports the activation to the window before the widgets learn it.
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->isActiveWindow(); }));
}

void EditorTest::Click(GridControl& grid, int row, int col, Qt::MouseButton button) {
    // Scrolls first, so that the centre of the cell's rectangle is a point inside the viewport.
    grid.EnsureVisible(row, col);
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(row, col, &rect)) << row << "," << col;
    QTest::mouseClick(grid.viewport(), button, {}, rect.center());
}

void EditorTest::FocusCell(GridControl& grid, int row, int col) {
    if (grid.GetFocusCell() != CellId(row, col)) {
        Click(grid, row, col); // a click on the focus cell would start an edit by mouse
    }
    ASSERT_EQ(grid.GetFocusCell(), CellId(row, col));
}

void EditorTest::StartTypingIntoCell(GridControl& grid, int row, int col, const QString& text) {
    FocusCell(grid, row, col);
    // The grid takes the first character and opens the line edit for it; the rest goes to that
    // edit. For "intro" the grid gets "i" and the edit "ntro". A one-character text leaves nothing
    // more to type.
    QTest::keyClicks(&grid, text.left(1));
    auto* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, text.mid(1));
}

void EditorTest::TypeIntoCell(GridControl& grid, int row, int col, const QString& text) {
    StartTypingIntoCell(grid, row, col, text);
    auto* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessDeferred();
}

namespace {

QListWidget& PatternList() {
    return *theApp.GetPatternList()->List();
}

QPoint ListItemCentre(int index) {
    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport and not
    // to the list.
    return PatternList().visualItemRect(PatternList().item(index)).center();
}

} // namespace

void EditorTest::ClickListItem(int index) {
    QTest::mouseClick(PatternList().viewport(), Qt::LeftButton, {}, ListItemCentre(index));
}

void EditorTest::RightClickListItem(int index, const QString& entry) {
    RightClickWithMenu(*PatternList().viewport(), ListItemCentre(index), entry);
}

void EditorTest::RightClickWithMenu(QWidget& widget, QPoint at, const QString& entry) {
    // Queued before the click, because a menu that runs its own event loop holds up the code below
    // until it closes. The timer then fires inside that loop and works the menu.
    QTimer::singleShot(0, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            // The whole text has to match, including the mnemonic and any shortcut after a tab.
            // With no match nothing is picked and the menu is just closed.
            if (action->text() == entry) {
                action->trigger();
            }
        }
        menu->close();
    });
    QTest::mousePress(&widget, Qt::RightButton, {}, at);
    // A press sent straight to a widget does not produce a context menu event, so one is sent by
    // hand.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &event);
    QTest::mouseRelease(&widget, Qt::RightButton, {}, at);
    ProcessDeferred();
}

void EditorTest::AppendToCell(GridControl& grid, int row, int col, const QString& text) {
    FocusCell(grid, row, col);
    // Opening with Enter keeps the cell's text, whereas typing a character at the grid would
    // replace it.
    QTest::keyClick(&grid, Qt::Key_Return);
    auto* editor = grid.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    CommitText(*editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessDeferred();
}

void EditorTest::CommitText(QWidget& widget, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(&widget, &commit);
}
