// The keyboard as a user works it: the Ctrl keys the menus show, Space for playback, Enter and
// Delete on the step grid, and fast clicks on a step.

#include "EditorTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"
#include "platform/sound/Clock.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "platform/sound/RecordingMidiOutput.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/FileDialog.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/platform/io/ByteFixtures.h"
#include "tests/support/NotesPlayed.h"
#include "tests/support/RunningProgram.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

using fixtures::NotesPlayed;

using platform::FileDialogRequest;

// Grid rows and columns of steps count from 1 here, so the first step cell is (1, 1) and row 7
// lies six Down keys below it.
constexpr int kSnareRow = 7; // "Acoustic_Snare" in the default drum set
constexpr int kBassRow = 9;  // "Bass_Drum1"

// Keys go where the keyboard focus is, as they do for a user.
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // The focus is looked up for every key, so the test fails here if no widget has it. The ASSERT
    // leaves only this helper; the calling test runs on.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

// Each key goes through Key() and so to whatever has the focus by then, even if an earlier key in
// the list moved it.
void Keys(std::initializer_list<Qt::Key> keys) {
    for (Qt::Key key : keys) {
        Key(key);
    }
}

// Tabs through the pattern window's controls until the step grid has the keyboard focus.
void TabIntoTheGrid(PatternEditor& view) {
    // Starting from the name box makes the result independent of where the focus was. The limit of
    // ten Tabs turns a grid that can't be reached into a failure, not an endless loop.
    Control<QLineEdit>(view, PatternEditor::IDC_NAME).setFocus();
    for (int tabs = 0; tabs < 10 && !view.GetGrid().hasFocus(); ++tabs) {
        Key(Qt::Key_Tab);
    }
    ASSERT_TRUE(view.GetGrid().hasFocus());
}

// Replaces the file dialog with a handler that records each request and answers from savePath, so
// tests can count dialogs and choose the file. The window is activated because Key() needs a focus
// widget.
class KeysTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        platform::SetFileDialogHandler([this](const FileDialogRequest& request) {
            fileRequests.push_back(request);
            return savePath.empty() ? std::nullopt
                                    : std::optional<QString>(QString::fromStdString(savePath));
        });
        ActivateMainWindow();
    }

    // The song saved with the save-as command under `name` in the program's folder: its bytes.
    std::vector<std::uint8_t> SavedSong(const std::string& name) {
        // The path must be set before the command runs, since the handler reads it when asked. It
        // stays set afterwards, and the call adds one request to fileRequests.
        savePath = (ProgramFolder() / name).string();
        Trigger(cmd::SaveAs);
        return fixtures::ReadFile(savePath);
    }

    // While this is empty the handler returns no path, as for a dialog closed without a choice.
    std::string savePath;
    std::vector<FileDialogRequest> fileRequests;
};

// Saves once by key and once by command and compares the bytes, first from the grid and then with
// a cell edit still open.
TEST_F(KeysTest, CtrlSSavesTheSongFromThePatternWindowAndWhileTyping) {
    PatternEditor& view = AddPattern();
    Click(view.GetGrid(), kSnareRow, 5);
    const std::filesystem::path byKey = ProgramFolder() / "by-key.vrl";
    savePath = byKey.string();
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(fileRequests.size(), 1u) << "a new song asks for its name";
    EXPECT_EQ(fileRequests.back().mode, FileDialogRequest::Mode::Save);
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
    const std::vector<std::uint8_t> saved = fixtures::ReadFile(byKey);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved, SavedSong("by-command.vrl"));

    // An id still being typed into the song table is saved with it.
    StartTypingIntoCell(SongView().GetGrid(), 1, SongEditor::kIdColumn, "0");
    // The edit is still open when the key arrives. The single song entry below shows that the
    // typed id reached the song before it was written.
    Key(Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S made the first request and SavedSong the second, so a count still at 2 means this
    // save asked nothing.
    EXPECT_EQ(fileRequests.size(), 2u) << "the song has its name now";
    ASSERT_EQ(GetSong().entries.size(), 1u);
    // savePath is still by-command.vrl from the SavedSong call above, the name the song was last
    // saved under.
    const std::vector<std::uint8_t> withRow = fixtures::ReadFile(savePath);
    EXPECT_NE(withRow, saved);
    EXPECT_EQ(withRow, SavedSong("with-row.vrl"));
}

TEST_F(KeysTest, CtrlOOpensTheOpenDialogAndCtrlNAddsAPattern) {
    PatternEditor& view = AddPattern();
    theApp.GetSongDocument()->SetModifiedFlag(false);
    view.GetGrid().setFocus();
    // savePath is empty, so the handler returns no path, no file is loaded and `view` can still be
    // used below.
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests.front().mode, FileDialogRequest::Mode::Open);

    const std::size_t frames = theApp.GetMainFrame()->ChildFrames().size();
    // The focus moves from the grid to a text box, so Ctrl+N is tried where plain letters would be
    // typed.
    Control<QLineEdit>(view, PatternEditor::IDC_NAME).setFocus();
    Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(theApp.GetMainFrame()->ChildFrames().size(), frames + 1);
    EXPECT_EQ(theApp.GetPatternList()->List()->count(), 2);
}

TEST_F(KeysTest, LettersAndSpacesStillTypeIntoTheNameBox) {
    PatternEditor& view = AddPattern();
    auto& name = Control<QLineEdit>(view, PatternEditor::IDC_NAME);
    name.setFocus();
    // With the old name selected, the first letter replaces it and the box ends up with exactly
    // the typed text, including a space that must not start a play.
    name.selectAll();
    QTest::keyClicks(&name, "son no");
    EXPECT_EQ(name.text(), "son no");
    EXPECT_EQ(view.GetDocument()->GetPattern()->GetName(), "son no");
    EXPECT_EQ(GetPlayThread().busy, 0);
}

TEST_F(KeysTest, EnterAndDeleteOnTheStepGridGiveTheSongClicksGive) {
    // Both lambdas are stored as std::function because the conditional expression that picks one
    // needs a common type. The steps they leave are (1, 1) strong, (7, 5) weak and (9, 16) strong,
    // hence three hits.
    const std::function<void(PatternEditor&)> byMouse = [](PatternEditor& view) {
        GridControl& grid = view.GetGrid();
        Click(grid, 1, 1);         // strong
        Click(grid, kSnareRow, 5); // strong, weak
        Click(grid, kSnareRow, 5);
        Click(grid, kBassRow, 3); // strong, weak, none
        Click(grid, kBassRow, 3);
        Click(grid, kBassRow, 3);
        Click(grid, kBassRow, 9); // strong, cleared
        Click(grid, kBassRow, 9, Qt::RightButton);
        Click(grid, kBassRow, 16); // strong
    };
    const std::function<void(PatternEditor&)> byKeys = [](PatternEditor& view) {
        TabIntoTheGrid(view); // the focus lands on (1, 1)
        Key(Qt::Key_Return);
        // Six Downs and four Rights lead from (1, 1) to (7, 5), where two Returns give strong,
        // then weak.
        Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
              Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Return,
              Qt::Key_Return});
        // Two Downs and two Lefts lead to (9, 3). Three Returns go round the whole cycle and leave
        // it empty.
        Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Left, Qt::Key_Return,
              Qt::Key_Return, Qt::Key_Return});
        // Six Rights lead from column 3 to column 9, where Return sets the step and Delete clears
        // it.
        Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
              Qt::Key_Right, Qt::Key_Return, Qt::Key_Delete});
        Key(Qt::Key_Delete); // on the cleared step: nothing changes
        // Seven Rights lead from column 9 to column 16, the last step.
        Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
              Qt::Key_Right, Qt::Key_Right, Qt::Key_Return});
        EXPECT_EQ(view.GetGrid().GetFocusCell(), CellId(kBassRow, 16));
    };

    std::vector<std::uint8_t> saved[2];
    for (int way = 0; way < 2; ++way) {
        // Each way starts from a fresh song, and the modified flag is cleared after the pattern is
        // added, so that only the step edits can set it again.
        StartFreshSong();
        PatternEditor& view = AddPattern();
        theApp.GetSongDocument()->SetModifiedFlag(false);
        (way == 0 ? byMouse : byKeys)(view);
        EXPECT_TRUE(theApp.GetSongDocument()->IsModified()) << way;
        EXPECT_EQ(view.GetGrid().GetItemImage(kSnareRow, 5), PatternEditor::kPictureWeak) << way;
        EXPECT_EQ(view.GetDocument()->GetPattern()->HitCount(), 3u) << way;
        saved[way] = SavedSong("steps.vrl");
    }
    // Two empty results would compare equal, so the first is checked for content.
    ASSERT_FALSE(saved[0].empty());
    EXPECT_EQ(saved[1], saved[0]);
}

// A double click on a cell the way the window system delivers it: press, release, then the
// second press as a double click.
void DoubleClick(GridControl& grid, int row, int col, Qt::MouseButton button = Qt::LeftButton) {
    QRect cell;
    ASSERT_TRUE(grid.GetCellRect(row, col, &cell));
    QWidget* window = grid.window();
    // The events go to the native window, so Qt finds the widget under the mouse itself. The
    // cell's centre must therefore be mapped from the viewport to the window.
    QTest::mouseDClick(window->windowHandle(), button, {},
                       grid.viewport()->mapTo(window, cell.center()));
}

TEST_F(KeysTest, AFastSecondClickOnAStepCyclesAgain) {
    PatternEditor& view = AddPattern();
    GridControl& grid = view.GetGrid();
    const Pattern& pattern = *view.GetDocument()->GetPattern();

    // Both presses count: the first makes the empty step strong, the second weak.
    DoubleClick(grid, kSnareRow, 5);
    EXPECT_EQ(grid.GetItemImage(kSnareRow, 5), PatternEditor::kPictureWeak);
    // A measure has 48 slots and 16 steps, so a step spans 3 slots and column 5 starts at slot (5
    // - 1) * 3 = 12. Note 38 is the snare.
    EXPECT_EQ(pattern.GetAccent(12, 38), ACCENT_WEAK);
    // The right button clears on the first press, and the second must leave the step empty.
    DoubleClick(grid, kSnareRow, 5, Qt::RightButton);
    EXPECT_EQ(pattern.HitCount(), 0u);

    // The song table keeps its double click: it opens the cell's edit.
    theApp.Windows().ActivateSongWindow();
    DoubleClick(SongView().GetGrid(), 1, SongEditor::kCommentColumn);
    EXPECT_NE(SongView().GetGrid().findChild<QLineEdit*>(), nullptr);
}

// Sends the MIDI output to a recording, so tests can read which notes a play sounded and how often
// the output was opened and closed. Playing runs in the background, so they wait for its state
// with a time limit.
class PlaybackKeyTest : public KeysTest {
protected:
    void SetUp() override {
        KeysTest::SetUp();
        platform::SetDefaultMidiOutputOpener(recording.Opener(platform::SystemClock()));
        // 16 steps of a measure take four seconds: Space stops long before the end.
        GetSong().tempo.Set(SongDataLock(), 60);
    }
    void TearDown() override {
        // The order matters: playing must have ended before the opener is removed and the
        // recording goes away with the fixture. EXPECT, not ASSERT, lets the rest of the cleanup
        // run even if the wait fails.
        StopPlaying(GetPlayThread(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([] { return GetPlayThread().busy == 0; }, 10000));
        platform::SetDefaultMidiOutputOpener(nullptr);
        KeysTest::TearDown();
    }

    // A pattern with a snare hit on every step, its window active.
    PatternEditor& SnareOnEveryStep() {
        PatternEditor& view = AddPattern();
        // The pattern is new, so one click per step makes each strong and a full play sounds 16
        // notes.
        for (int col = 1; col <= 16; ++col) {
            Click(view.GetGrid(), kSnareRow, col);
        }
        return view;
    }

    // Space starts a play that sounds `note` first, and a second Space stops it early.
    void SpaceStartsAndStops(int note) {
        // The recording's counts add up over a test, so the stop is recognised by a rise above
        // this value.
        const int closes = recording.CloseCount();
        Key(Qt::Key_Space);
        // Waiting for a note ensures that the second Space meets a running play.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !NotesPlayed(recording).empty(); }, 10000));
        EXPECT_EQ(NotesPlayed(recording).front(), note);
        Key(Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return recording.CloseCount() > closes && GetPlayThread().busy == 0; }, 10000));
        // At tempo 60 the steps are 250 ms apart, so a play stopped after its first notes stays
        // well below 16.
        EXPECT_LT(NotesPlayed(recording).size(), 16u);
    }

    platform::MidiRecording recording;
};

TEST_F(PlaybackKeyTest, SpacePlaysAndStopsTheActivePatternWindowsPattern) {
    PatternEditor& view = SnareOnEveryStep();
    view.GetGrid().setFocus();
    SpaceStartsAndStops(38);
    EXPECT_EQ(view.GetDocument()->GetPattern()->GetAccent(0, 38), ACCENT_STRONG)
        << "Space does not touch the step in focus";
}

TEST_F(PlaybackKeyTest, SpaceWhileTheLastNotesRingPlaysAgain) {
    GetSong().tempo.Set(SongDataLock(), 3000); // the pattern takes some 80 ms
    PatternEditor& view = SnareOnEveryStep();
    view.GetGrid().setFocus();
    Key(Qt::Key_Space);
    // Waits for the closing stage, in which the thread has not finished but Space must start a new
    // play, not stop the old one.
    ASSERT_TRUE(QTest::qWaitFor([] { return GetPlayThread().closing != 0; }, 10000));

    Key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording.OpenCount() == 2; }, 10000));
    // Twice 16 notes show that the first play was not cut short and the second ran in full.
    EXPECT_TRUE(QTest::qWaitFor([&] { return NotesPlayed(recording).size() == 2 * 16u; }, 10000));
}

// A focused button takes Space (and Enter) as a press, as buttons do everywhere: PLAY plays and
// the song window's stop button stops.
TEST_F(PlaybackKeyTest, SpaceOnAFocusedButtonPressesIt) {
    PatternEditor& view = SnareOnEveryStep();
    Control<QPushButton>(view, PatternEditor::IDC_PLAY).setFocus();
    Key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NotesPlayed(recording).empty(); }, 10000));
    EXPECT_EQ(NotesPlayed(recording).front(), 38);

    // The pattern goes on playing while the windows change. The song window must be active before
    // its button can take the keyboard focus.
    theApp.Windows().ActivateSongWindow();
    Control<QPushButton>(SongView(), SongEditor::ID_STOP).setFocus();
    Key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([] { return GetPlayThread().busy == 0; }, 10000));
    EXPECT_LT(NotesPlayed(recording).size(), 16u);
}

TEST_F(PlaybackKeyTest, SpaceAndEnterOnClearPressItAndSpaceOpensTheDivisionBox) {
    PatternEditor& view = SnareOnEveryStep();
    const Pattern& pattern = *view.GetDocument()->GetPattern();
    auto& clear = Control<QPushButton>(view, PatternEditor::IDC_CLEAR);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Each round answers Cancel, so all 16 hits survive for the next key. Clearing `messages`
        // at the end lets every round expect exactly one question.
        answers = {platform::MessageResult::Cancel};
        clear.setFocus();
        Key(key);
        ASSERT_EQ(messages.size(), 1u) << "the question before clearing";
        EXPECT_EQ(pattern.HitCount(), 16u);
        messages.clear();
    }
    answers = {platform::MessageResult::Ok};
    // The clear button still has the focus from the last round; this time the answer lets the hits
    // go.
    Key(Qt::Key_Return);
    EXPECT_EQ(pattern.HitCount(), 0u);

    auto& division = Control<QComboBox>(view, PatternEditor::IDC_DIVISION);
    division.setFocus();
    Key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return division.view()->isVisible(); }, 2000));
    division.hidePopup();
    // Gives a play started by mistake time to open the output before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(recording.OpenCount(), 0) << "none of these keys plays";
}

TEST_F(PlaybackKeyTest, SpaceInTheSongWindowPlaysTheSongFromTheFocusRow) {
    const PatternPtr kick = GetPatternRegistry().CreatePattern();
    const PatternPtr snare = GetPatternRegistry().CreatePattern();
    // Slots 0, 3, ... 45 give 16 hits, one per step. The two patterns differ in their note, so the
    // first note heard tells which row playing began with.
    for (int slot = 0; slot < 48; slot += 3) {
        kick->SetAccent(slot, 36, ACCENT_STRONG);
        snare->SetAccent(slot, 38, ACCENT_STRONG);
    }
    GetSong().SetEntry(0, {kick->id, ""});
    GetSong().SetEntry(1, {snare->id, ""});
    // The entries were set on the song directly, so the table is refreshed before a cell in it
    // gets the focus.
    SongView().RefreshFromSong();
    // Entries count from 0 and table rows from 1, so row 2 is the snare's entry. A play from the
    // top would sound 36 first.
    FocusCell(SongView().GetGrid(), 2, SongEditor::kIdColumn);
    SpaceStartsAndStops(38);
    EXPECT_EQ(SongView().GetGrid().findChild<QLineEdit*>(), nullptr) << "Space opens no edit";
}

TEST_F(PlaybackKeyTest, SpaceTypedIntoTextEntryPlaysNothing) {
    PatternEditor& view = SnareOnEveryStep();
    StartTypingIntoCell(SongView().GetGrid(), 1, SongEditor::kCommentColumn, "a");
    Key(Qt::Key_Space);
    auto* editor = SongView().GetGrid().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "a ");
    Key(Qt::Key_Escape);

    // The pattern window is brought back first, so that its name box can take the focus.
    theApp.Windows().ShowPatternWindow(*view.GetDocument()->GetPattern());
    auto& name = Control<QLineEdit>(view, PatternEditor::IDC_NAME);
    // Focus set from code selects nothing, so the space is added to the default name and does not
    // replace it.
    name.setFocus();
    Key(Qt::Key_Space);
    EXPECT_EQ(name.text(), "Drum Pattern ");
    QTest::qWait(100);
    // Covers both text entries, since the count runs from the start of the test.
    EXPECT_EQ(recording.OpenCount(), 0);
}

} // namespace
