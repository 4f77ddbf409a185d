// The song's history as a user works it: undo and redo of every kind of change give back the
// song file's bytes, the saved state, the history of a new or opened song, the keys, and the
// bars inserted and deleted in the song window.

#include "EditorTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"
#include "model/SongModel.h"
#include "platform/io/Archive.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/FileDialog.h"
#include "res/CommandIds.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"
#include "tests/platform/io/ByteFixtures.h"
#include "tests/support/RunningProgram.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

using fixtures::Bytes;
using platform::MessageResult;

constexpr int kId = SongEditor::kIdColumn;
constexpr int kName = SongEditor::kNameColumn;
constexpr int kComment = SongEditor::kCommentColumn;

// What the song file would hold now, written by the writer the save uses.
Bytes SongBytes() {
    // Comparing stored bytes covers everything the song file holds, so a test need not know which
    // fields a change touches.
    return fixtures::StoredBytes([](platform::Archive& archive) { SerializeAll(archive); });
}

bool SongModified() {
    return theApp.GetSongDocument()->IsModified();
}

QAction& Action(int id) {
    // Refreshes the commands first, so that the enabled state and status tip read from the action
    // fit the song as it is now.
    theApp.Commands().UpdateAll();
    return *theApp.Commands().Action(id);
}

void ClickButton(QWidget& form, int id) {
    QTest::mouseClick(&Control<QPushButton>(form, id), Qt::LeftButton);
}

template <typename View> void ClickItemOf(View& view, const QRect& rect) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
}

GridControl& SongGrid() {
    return theApp.GetSongDocument()->GetSongView()->GetGrid();
}

// The pattern ids of the song's rows.
std::vector<std::int32_t> SongIds() {
    std::vector<std::int32_t> ids;
    for (const SongEntry& entry : GetSong().entries) {
        ids.push_back(entry.patternId);
    }
    return ids;
}

// The texts of one column of the song table, row 1 to the appending row.
std::vector<QString> ColumnTexts(int col) {
    std::vector<QString> texts;
    // Row 0 is the heading and the last row is the empty appending row. A song of three bars
    // therefore gives four texts, the last one for the appending row.
    for (int row = 1; row < SongGrid().GetRowCount(); ++row) {
        texts.push_back(SongGrid().GetItemText(row, col));
    }
    return texts;
}

// Every open view shows the song data: the song table its rows, each pattern window its
// pattern, the pattern list the registry.
void ExpectViewsShowTheSong() {
    const std::vector<SongEntry>& entries = GetSong().entries;
    // Two more rows than bars: the heading and the appending row. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(SongGrid().GetRowCount(), static_cast<int>(entries.size()) + 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(SongGrid().GetItemText(row, 0), QString::number(row));
        // A bar may name a pattern that has been deleted. The lookup then gives null, and the row
        // must show an empty id and name.
        const PatternPtr pattern = GetPatternRegistry().FindPattern(entries[i].patternId);
        EXPECT_EQ(SongGrid().GetItemText(row, kId),
                  pattern ? QString::number(pattern->id) : QString());
        EXPECT_EQ(SongGrid().GetItemText(row, kName),
                  pattern ? QString::fromStdString(pattern->GetName()) : QString());
    }
    for (const auto& [key, pattern] : GetPatternRegistry().Patterns()) {
        PatternEditor* view = nullptr;
        if (PatternDocument* document = theApp.Windows().FindPatternDocument(pattern->id)) {
            view = document->GetPatternView();
        }
        // A pattern need not have a window, and then there is nothing to compare.
        if (view == nullptr) {
            continue;
        }
        EXPECT_EQ(Control<QLineEdit>(*view, PatternEditor::IDC_NAME).text().toStdString(),
                  pattern->GetName());
        const auto& instruments = GetDrumSet().instruments;
        ASSERT_EQ(view->GetGrid().GetRowCount(), static_cast<int>(instruments.size()) + 1);
        // One column for each step of the division plus the heading column, so a division of 16
        // gives 17.
        ASSERT_EQ(view->GetGrid().GetColumnCount(), pattern->division + 1);
        for (int row = 1; row < view->GetGrid().GetRowCount(); ++row) {
            // Row 0 is the heading, so grid row 1 shows instrument 0.
            const auto note = static_cast<std::uint16_t>(instruments[row - 1]->note);
            for (int col = 1; col < view->GetGrid().GetColumnCount(); ++col) {
                // The column number is not the slot: SlotOfColumn translates it, since the columns
                // shown change with the division while hits are stored by slot.
                const std::int32_t level = pattern->GetAccent(view->SlotOfColumn(col), note);
                const int picture = level == ACCENT_STRONG ? PatternEditor::kPictureStrong
                                    : level == ACCENT_WEAK ? PatternEditor::kPictureWeak
                                                           : PatternEditor::kPictureNone;
                EXPECT_EQ(view->GetGrid().GetItemImage(row, col), picture) << row << "," << col;
            }
        }
    }
    // A window whose pattern is gone is closed.
    for (platform::ChildFrame* frame : theApp.GetMainFrame()->ChildFrames()) {
        // The loop above goes from patterns to windows; this one goes from windows to patterns and
        // so finds a window left behind. Views that are not pattern editors, such as the song
        // table, are skipped.
        if (auto* view = qobject_cast<PatternEditor*>(frame->GetActiveView())) {
            EXPECT_EQ(GetPatternRegistry().FindPattern(view->GetDocument()->GetPattern()->id),
                      view->GetDocument()->GetPattern());
        }
    }
    EXPECT_EQ(theApp.GetPatternList()->List()->count(),
              static_cast<int>(GetPatternRegistry().Patterns().size()));
}

// The drum set dialog: the first instrument of the set is removed, then OK.
void RemoveFirstInstrument() {
    // The function runs while the modal dialog is open and has to close it, here with button 1,
    // OK. Button 1025 removes the item selected by the click before it.
    TriggerCommand(cmd::DrumSet, [](QDialog& dialog) {
        auto& shown = Control<QTreeWidget>(dialog, 1023);
        ClickItemOf(shown, shown.visualItemRect(shown.topLevelItem(0)));
        ClickButton(dialog, 1025);
        ClickButton(dialog, 1);
    });
}

// The copy dialog: the song's first pattern is copied.
void CopyFirstSongPattern() {
    TriggerCommand(cmd::CopyPattern, [](QDialog& dialog) {
        auto& tree = Control<QTreeWidget>(dialog, 1020);
        // The second top-level item holds the song's own patterns, and its first child is the one
        // to copy.
        ClickItemOf(tree, tree.visualItemRect(tree.topLevelItem(1)->child(0)));
        ClickButton(dialog, 1);
    });
}

class HistoryTest : public EditorTest {
protected:
    // Patterns 0 and 1 ("B"), their windows closed, and the song rows 0, 1, 0.
    static void MakeSongOfThreeBars() {
        AddPattern();
        // In a fresh song the first pattern gets id 0 and this one id 1. The different name lets
        // tests tell the two apart in the name column.
        AddPattern().GetDocument()->GetPattern()->SetName("B");
        theApp.Windows().CloseAllPatternWindows();
        ProcessDeferred();
        for (const char* id : {"0", "1", "0"}) {
            // The last row is the appending row. Each id typed there adds a bar and moves that row
            // down, so its number is worked out anew each time: 1, 2, then 3.
            TypeIntoCell(SongGrid(), SongGrid().GetRowCount() - 1, kId, id);
        }
        ActivateMainWindow();
        theApp.Windows().ActivateSongWindow();
    }
    // Presses `key` in `widget` once the commands have followed what came before, as they
    // have when a user presses the next key.
    static void Press(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // Shortcuts act through commands whose enabled state follows the song, so pending updates
        // are run before the key as well as after it.
        ProcessDeferred();
        QTest::keyClick(&widget, key, modifiers);
        ProcessDeferred();
    }
    static PatternEditor& PatternWindowWithHits() {
        PatternEditor& view = AddPattern();
        // One click sets a strong hit and a second click on the same cell makes it weak, so the
        // pattern holds one hit of each strength, made in three steps.
        Click(view.GetGrid(), 1, 1);
        Click(view.GetGrid(), 3, 5);
        Click(view.GetGrid(), 3, 5);
        return view;
    }
    static void Undo() { Trigger(cmd::Undo); }
    static void Redo() { Trigger(cmd::Redo); }
    // Saves the song under `path` as 名前を付けて保存 does.
    static void SaveAs(const std::filesystem::path& path) {
        // The path is captured by value because the handler is stored and called later, when the
        // command opens its dialog.
        platform::SetFileDialogHandler([path](const platform::FileDialogRequest&) {
            return std::optional<QString>(QString::fromStdString(path.string()));
        });
        Trigger(cmd::SaveAs);
        // Puts the cancelling handler back, so a later dialog in the same test cannot pick this
        // path by accident.
        platform::SetFileDialogHandler(
            [](const platform::FileDialogRequest&) { return std::nullopt; });
        // A save that was cancelled or failed would leave the song modified, so this confirms that
        // the file was written.
        ASSERT_FALSE(SongModified());
    }
    // The directory and the songs saved in it are deleted together with the fixture.
    QTemporaryDir folder;
};

TEST_F(HistoryTest, UndoAndRedoOfEveryKindOfChangeGiveBackTheFileBytes) {
    // Each case holds the name the history gives the step, the work that leads up to it, and the
    // change itself. The change has to be exactly one step, because a single undo must restore all
    // the bytes.
    const struct {
        const char* step;
        std::function<void()> prepare;
        std::function<void()> act;
    } cases[] = {
        {"ヒットの変更", [] { AddPattern(); }, [] { Click(PatternView(0)->GetGrid(), 2, 3); }},
        {"ヒットの変更", [] { PatternWindowWithHits(); },
         [] { Click(PatternView(0)->GetGrid(), 1, 1, Qt::RightButton); }},
        {"パターンのクリア", [] { PatternWindowWithHits(); },
         [] { ClickButton(*PatternView(0), PatternEditor::IDC_CLEAR); }},
        // Typing a name is one step, however many characters it takes.
        {"パターン名の変更", [] { AddPattern(); },
         [] {
             auto& name = Control<QLineEdit>(*PatternView(0), PatternEditor::IDC_NAME);
             name.setFocus();
             QTest::keyClicks(&name, "Fill");
         }},
        {"分解能の変更", [] { PatternWindowWithHits(); },
         [] {
             auto& division = Control<QComboBox>(*PatternView(0), PatternEditor::IDC_DIVISION);
             // Moves the box to the next division, from 16 to 24.
             QTest::keyClick(&division, Qt::Key_Down);
         }},
        {"パターンIDの変更", MakeSongOfThreeBars, [] { TypeIntoCell(SongGrid(), 2, kId, "0"); }},
        {"パターンIDの変更", MakeSongOfThreeBars, [] { TypeIntoCell(SongGrid(), 4, kId, "1"); }},
        {"コメントの変更", MakeSongOfThreeBars,
         [] { TypeIntoCell(SongGrid(), 1, kComment, "intro"); }},
        // Three lines pasted into the appending row are one step.
        {"貼り付け", MakeSongOfThreeBars,
         [] {
             // Each line is an id, a tab and a comment. Pasted at row 4, the appending row of a
             // three-bar song, the lines become bars 4, 5 and 6.
             QGuiApplication::clipboard()->setText("1\tx\n0\ty\n1\tz\n");
             FocusCell(SongGrid(), 4, kId);
             QTest::keyClick(&SongGrid(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"小節の挿入", MakeSongOfThreeBars,
         [] {
             FocusCell(SongGrid(), 2, kId);
             Press(SongGrid(), Qt::Key_Insert);
         }},
        {"小節の削除", MakeSongOfThreeBars,
         [] {
             FocusCell(SongGrid(), 2, kId);
             Press(SongGrid(), Qt::Key_Delete, Qt::ControlModifier);
         }},
        {"テンポの変更", [] {},
         [] {
             Trigger(cmd::Tempo, [](QDialog& dialog) {
                 auto& tempo = Control<QLineEdit>(dialog, 1018);
                 // Selects the old tempo so that typing replaces it instead of adding to it.
                 tempo.selectAll();
                 QTest::keyClicks(&tempo, "90");
                 ClickButton(dialog, 1);
             });
         }},
        {"強弱音量の変更", [] {},
         [] {
             Trigger(cmd::Volume, [](QDialog& dialog) {
                 // Home takes the strong slider to its lowest value, 27, which differs from the
                 // starting velocity, so the song's bytes change.
                 QTest::keyClick(&Control<QSlider>(dialog, 1018), Qt::Key_Home);
                 ClickButton(dialog, 1);
             });
         }},
        {"ﾄﾞﾗﾑｾｯﾄの定義", [] { PatternWindowWithHits(); }, RemoveFirstInstrument},
        {"パターンの追加", [] {}, [] { AddPattern(); }},
        {"パターンのコピー", [] { PatternWindowWithHits(); }, CopyFirstSongPattern},
        // The copy's hit on the removed instrument brings its row back, in the same step.
        {"パターンのコピー",
         [] {
             // The pattern has a hit in row 1, the row of the instrument that is then removed.
             // Copying the pattern therefore affects the drum set as well, and one undo has to
             // take back both.
             PatternWindowWithHits();
             RemoveFirstInstrument();
         },
         CopyFirstSongPattern},
        {"パターンの削除", MakeSongOfThreeBars, [] { RightClickListItem(1, "ﾊﾟﾀｰﾝの削除(&R)"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Starting over drops the earlier case's patterns and history, so the first pattern added
        // has id 0 again, which the cases rely on. Tempo and velocities are carried over to a new
        // song, but each case ends undone and so leaves them as they were.
        StartFreshSong();
        c.prepare();
        // Finishes what the preparation left pending, so that it cannot slip into the change being
        // measured.
        ProcessDeferred();
        const Bytes before = SongBytes();
        c.act();
        ProcessDeferred();
        const Bytes after = SongBytes();
        // Without this, an action that did nothing would pass the undo checks below.
        ASSERT_NE(after, before);
        // The tip is a fixed prefix followed by the step's name, so it also proves that the latest
        // step is the one expected.
        EXPECT_EQ(Action(cmd::Undo).statusTip(), QStringLiteral("元に戻す: ") + c.step);

        Undo();
        EXPECT_EQ(SongBytes(), before);
        // Equal bytes show only that the data came back. This checks that the open windows
        // followed it.
        ExpectViewsShowTheSong();
        EXPECT_EQ(Action(cmd::Redo).statusTip(), QStringLiteral("やり直し: ") + c.step);

        Redo();
        EXPECT_EQ(SongBytes(), after);
        ExpectViewsShowTheSong();
        // A second undo shows that redoing left the step whole and able to be undone again.
        Undo();
        EXPECT_EQ(SongBytes(), before);
    }
}

TEST_F(HistoryTest, UndoingBackToTheSavedSongMakesItUnmodified) {
    // The steps made here come before the save, so there is something to undo beyond the saved
    // state further down.
    PatternEditor& view = PatternWindowWithHits();
    SaveAs(folder.path().toStdString() + "/saved.vrl");
    EXPECT_FALSE(Action(cmd::Undo).statusTip().isEmpty());
    EXPECT_TRUE(Action(cmd::Undo).isEnabled()); // saving keeps the history

    Click(view.GetGrid(), 2, 2);
    EXPECT_TRUE(SongModified());
    // The modified mark follows the position in the history: undoing the only change since the
    // save clears it, and redoing sets it again.
    Undo();
    EXPECT_FALSE(SongModified());
    Redo();
    EXPECT_TRUE(SongModified());
    Undo();
    // This undoes a hit that is part of the saved file, so the song differs from the file again
    // and counts as modified. The redo below returns to the saved position.
    Undo(); // past the saved state
    EXPECT_TRUE(SongModified());
    Redo();
    EXPECT_FALSE(SongModified());

    // A new change after undoing drops the undone steps; the saved state stays reachable.
    Click(view.GetGrid(), 4, 4);
    EXPECT_TRUE(SongModified());
    // The undone click at 2, 2 can no longer be redone, since the new click took its place.
    EXPECT_FALSE(Action(cmd::Redo).isEnabled());
    Undo();
    EXPECT_FALSE(SongModified());

    // Closing the song unmodified asks nothing.
    messages.clear();
    Trigger(cmd::Close);
    ProcessDeferred();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(theApp.GetSongDocument(), nullptr);
    // With no song open there is nothing to undo, so the command has to be disabled as well.
    EXPECT_FALSE(Action(cmd::Undo).isEnabled());
}

// The captions follow each change as the user sees it once the program has taken it in: the
// main window's (which names the active window's document), the song window's and the pattern
// window's.
TEST_F(HistoryTest, CaptionsFollowTheModifiedMarkTheSavedNameAndThePatternsName) {
    PatternEditor& view = PatternWindowWithHits();
    auto& name = Control<QLineEdit>(view, PatternEditor::IDC_NAME);
    // Reads all three titles afresh on each call, in the order main window, song window, pattern
    // window.
    const auto captions = [&view] {
        return std::vector<QString>{theApp.GetMainFrame()->windowTitle(),
                                    SongView().GetParentFrame()->windowTitle(),
                                    view.GetParentFrame()->windowTitle()};
    };
    const std::string folderPath = folder.path().toStdString();
    // The cases build on each other: the song is not restarted between them, so their order
    // matters. The pattern window stays active until the song window is activated, which is why
    // the main title names the pattern at first and the song afterwards. The star marks the song's
    // name and not the pattern's.
    const struct {
        const char* change;
        std::function<void()> make;
        std::vector<QString> captions;
    } cases[] = {
        {"saved under a name",
         [&] { SaveAs(folderPath + "/first.vrl"); },
         {"Vorrel - Drum Pattern", "first.vrl", "Drum Pattern"}},
        {"a hit set",
         [&] { Click(view.GetGrid(), 2, 2); },
         {"Vorrel - Drum Pattern", "first.vrl*", "Drum Pattern"}},
        {"undone back to the saved song",
         [] { Undo(); },
         {"Vorrel - Drum Pattern", "first.vrl", "Drum Pattern"}},
        {"redone", [] { Redo(); }, {"Vorrel - Drum Pattern", "first.vrl*", "Drum Pattern"}},
        {"saved",
         [] { Trigger(cmd::Save); },
         {"Vorrel - Drum Pattern", "first.vrl", "Drum Pattern"}},
        {"the pattern renamed",
         [&] {
             name.setFocus();
             // Typing over the selected name makes one step of the four letters. The single undo
             // in the next case therefore restores the old name and clears the star.
             name.selectAll();
             QTest::keyClicks(&name, "Fill");
         },
         {"Vorrel - Fill", "first.vrl*", "Fill"}},
        {"the rename undone",
         [] { Undo(); },
         {"Vorrel - Drum Pattern", "first.vrl", "Drum Pattern"}},
        {"the song window activated",
         [] { theApp.Windows().ActivateSongWindow(); },
         {"Vorrel - first.vrl", "first.vrl", "Drum Pattern"}},
        {"a bar typed",
         [] { TypeIntoCell(SongGrid(), 1, kId, "0"); },
         {"Vorrel - first.vrl*", "first.vrl*", "Drum Pattern"}},
        {"saved under a new name",
         [&] { SaveAs(folderPath + "/second.vrl"); },
         {"Vorrel - second.vrl", "second.vrl", "Drum Pattern"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        // The captions are brought up to date through queued events, so these have to run before
        // the titles are read.
        ProcessDeferred();
        EXPECT_EQ(captions(), c.captions);
    }
}

TEST_F(HistoryTest, NewDataAndOpenStartWithAnEmptyHistory) {
    PatternWindowWithHits();
    const std::filesystem::path path = folder.path().toStdString() + "/song.vrl";
    SaveAs(path);
    EXPECT_TRUE(Action(cmd::Undo).isEnabled());

    // The song has just been saved, so starting a new one has no change to ask about.
    Trigger(cmd::NewData);
    ProcessDeferred();
    EXPECT_FALSE(Action(cmd::Undo).isEnabled());
    EXPECT_FALSE(Action(cmd::Redo).isEnabled());
    // Without a step to name, the tip falls back to its general text.
    EXPECT_EQ(Action(cmd::Undo).statusTip(), "直前の変更を元に戻します");

    AddPattern();
    // Leaves a step waiting to be redone, so that opening a song has a redo to drop as well.
    Undo();
    EXPECT_TRUE(Action(cmd::Redo).isEnabled());
    answers = {MessageResult::No}; // the song is modified: do not save it
    platform::SetFileDialogHandler([path](const platform::FileDialogRequest&) {
        return std::optional<QString>(QString::fromStdString(path.string()));
    });
    Trigger(cmd::Open);
    ProcessDeferred();
    ASSERT_NE(theApp.GetSongDocument(), nullptr);
    // Confirms that the saved song was really opened; a cancelled dialog would not have given the
    // document this path.
    EXPECT_EQ(theApp.GetSongDocument()->GetPathName().toStdString(), path.string());
    EXPECT_FALSE(Action(cmd::Undo).isEnabled());
    EXPECT_FALSE(Action(cmd::Redo).isEnabled());
    EXPECT_FALSE(SongModified());
}

TEST_F(HistoryTest, UndoAndRedoOfADivisionLayTheStepsOutAsTheDivisionBoxDoes) {
    PatternEditor& view = AddPattern();
    const GridControl& grid = view.GetGrid();
    // The widths are recorded while the division box makes the changes and serve later as the
    // measure for undo and redo.
    const int sixteenthsWidth = grid.GetColumnWidth(1);
    auto& division = Control<QComboBox>(view, PatternEditor::IDC_DIVISION);
    // Two presses take the division from 16 through 24 to 48, as two separate steps. The extra
    // column in each count is the heading.
    QTest::keyClick(&division, Qt::Key_Down);
    QTest::keyClick(&division, Qt::Key_Down);
    ASSERT_EQ(grid.GetColumnCount(), 48 + 1);
    const int fortyEighthsWidth = grid.GetColumnWidth(1);
    const int frameWidth = view.GetParentFrame()->width();

    // The first undo goes back to 24 and the second to 16, where the step width must equal the one
    // recorded at the start.
    Undo();
    EXPECT_EQ(grid.GetColumnCount(), 24 + 1);
    Undo();
    EXPECT_EQ(grid.GetColumnCount(), 16 + 1);
    EXPECT_EQ(grid.GetColumnWidth(1), sixteenthsWidth);
    Redo();
    Redo();
    EXPECT_EQ(grid.GetColumnWidth(1), fortyEighthsWidth);
    // The redo also has to give the window the width it had when the box chose 48, and not only
    // restore the columns.
    EXPECT_EQ(view.GetParentFrame()->width(), frameWidth);
}

TEST_F(HistoryTest, RetypingARowsOwnIdIsNoStepAndShowsTheId) {
    MakeSongOfThreeBars();
    const std::int32_t id = GetSong().entries[1].patternId;
    const int steps = theApp.Model().History().count();
    // Types "01" over the 1 of row 2. It reads as the id already there, so no step is added, yet
    // the cell must show "1" and not the text as typed.
    TypeIntoCell(SongGrid(), 2, kId, QStringLiteral("0") + QString::number(id));
    EXPECT_EQ(SongGrid().GetItemText(2, kId), QString::number(id));
    EXPECT_EQ(theApp.Model().History().count(), steps);
}

TEST_F(HistoryTest, KeysUndoAndRedoWhereverTheFocusIs) {
    PatternEditor& view = AddPattern();
    ActivateMainWindow();
    GridControl& grid = view.GetGrid();
    Click(grid, 1, 1);
    ASSERT_EQ(grid.GetItemImage(1, 1), PatternEditor::kPictureStrong);

    // Ctrl+Z undoes, while Ctrl+Y and Ctrl+Shift+Z both redo.
    Press(grid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid.GetItemImage(1, 1), PatternEditor::kPictureNone);
    Press(grid, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(grid.GetItemImage(1, 1), PatternEditor::kPictureStrong);
    Press(grid, Qt::Key_Z, Qt::ControlModifier);
    Press(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid.GetItemImage(1, 1), PatternEditor::kPictureStrong);

    // In the name box the keys take back the song's steps, the name among them.
    auto& name = Control<QLineEdit>(view, PatternEditor::IDC_NAME);
    name.setFocus();
    QTest::keyClicks(&name, "X");
    ASSERT_EQ(view.GetDocument()->GetPattern()->GetName(), "Drum PatternX");
    // A line edit has an undo of its own on this key. Here the song's history must answer instead,
    // so the pattern's name and the text in the box change together.
    Press(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.GetDocument()->GetPattern()->GetName(), "Drum Pattern");
    EXPECT_EQ(name.text(), "Drum Pattern");
    // The next undo goes past the name to the hit set before it, although the focus is still in
    // the name box. A line edit's own undo could not do that.
    Press(name, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid.GetItemImage(1, 1), PatternEditor::kPictureNone);
    // Two redos bring back first the hit and then the name.
    Press(name, Qt::Key_Y, Qt::ControlModifier);
    Press(name, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(name.text(), "Drum PatternX");
    EXPECT_EQ(view.GetDocument()->GetTitle(), "Drum PatternX");
}

TEST_F(HistoryTest, KeysUndoInThePatternListWindowToo) {
    MakeSongOfThreeBars();
    RightClickListItem(1, "ﾊﾟﾀｰﾝの削除(&R)");
    ASSERT_EQ(GetPatternRegistry().FindPattern(1), nullptr);
    PatternListWindow& list = *theApp.GetPatternList();
    list.activateWindow();
    // The pattern list is a window of its own, and keyboard shortcuts go by the active window. The
    // test waits until the window system has made it active.
    ASSERT_TRUE(QTest::qWaitFor([&list] { return list.isActiveWindow(); }));
    Press(*list.List(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(GetPatternRegistry().FindPattern(1), nullptr);
    // Both patterns are listed again, so the list follows the undo and not just the registry.
    EXPECT_EQ(list.List()->count(), 2);
    Press(*list.List(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(GetPatternRegistry().FindPattern(1), nullptr);
}

TEST_F(HistoryTest, UndoTakesAnIdStillBeingTypedAsTheLastStep) {
    MakeSongOfThreeBars();
    StartTypingIntoCell(SongGrid(), 2, kId, "0");
    // The id 0 typed over the 1 in row 2 is still in the open edit. Undo first takes it in as a
    // step, giving 0, 0, 0, and then undoes that step, giving 0, 1, 0. The redo below proves that
    // the typing became a step and was not thrown away.
    Undo();
    ProcessDeferred();
    EXPECT_EQ(SongGrid().findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 1, 0}));
    Redo();
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(HistoryTest, BarsAreInsertedAboveAndDeletedAtTheFocusRow) {
    MakeSongOfThreeBars();
    ActivateMainWindow();
    theApp.Windows().ActivateSongWindow();
    GridControl& grid = SongGrid();
    // The comment marks bar 3, so its moves can be followed while the ids around it are equal.
    TypeIntoCell(grid, 3, kComment, "end");

    // The new bar repeats the focus bar's pattern, without its comment; the rows below move.
    FocusCell(grid, 3, kComment);
    Press(grid, Qt::Key_Insert);
    // The copy takes row 3 and the old bar 3 moves to row 4. The ids alone cannot show this, since
    // both are 0; the comment "end", now in row 4, does.
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 1, 0, 0}));
    // The fifth number belongs to the appending row, which is numbered like the bars.
    EXPECT_EQ(ColumnTexts(0), (std::vector<QString>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(ColumnTexts(kName),
              (std::vector<QString>{"Drum Pattern", "B", "Drum Pattern", "Drum Pattern", ""}));
    EXPECT_EQ(ColumnTexts(kComment), (std::vector<QString>{"", "", "", "end", ""}));

    // On the appending row the last bar is repeated at the end.
    FocusCell(grid, 5, kId);
    Press(grid, Qt::Key_Insert);
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 1, 0, 0, 0}));

    FocusCell(grid, 2, kId);
    Press(grid, Qt::Key_Delete, Qt::ControlModifier);
    // Row 2 held the only bar with id 1, so four bars with id 0 remain.
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(ColumnTexts(0), (std::vector<QString>{"1", "2", "3", "4", "5"}));
    ExpectViewsShowTheSong();

    // The appending row has no bar to delete.
    FocusCell(grid, 5, kId);
    EXPECT_FALSE(Action(cmd::DeleteBar).isEnabled());
    // The key must do nothing while the command is disabled: neither remove a bar nor add a step
    // to the history.
    Press(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(SongIds().size(), 4u);

    // Three undos take back the delete and the two inserts. They would not suffice if the refused
    // delete had become a step. The typed comment is older and stays in row 3.
    Undo();
    Undo();
    Undo();
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(ColumnTexts(kComment), (std::vector<QString>{"", "", "end", ""}));
    ExpectViewsShowTheSong();
}

TEST_F(HistoryTest, InsertTakesAnIdStillBeingTypedFirst) {
    MakeSongOfThreeBars();
    StartTypingIntoCell(SongGrid(), 2, kId, "0");
    // The key goes to the open line edit and not to the grid, as it would for a user in the middle
    // of typing.
    Press(*SongGrid().findChild<QLineEdit*>(), Qt::Key_Insert);
    EXPECT_EQ(SongGrid().findChild<QLineEdit*>(), nullptr);
    // The typed 0 is taken in first, giving 0, 0, 0, and then bar 2 is repeated. These are two
    // steps, so the first undo removes only the new bar and the second restores the 1.
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 0, 0, 0}));
    Undo();
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 0, 0}));
    Undo();
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 1, 0}));
}

TEST_F(HistoryTest, SongTableMenuInsertsAndDeletesTheRightClickedBar) {
    MakeSongOfThreeBars();
    theApp.Windows().ActivateSongWindow();
    GridControl& grid = SongGrid();
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(2, kName, &rect));
    // The focus is not put on the bar beforehand; the right click alone has to choose it. The
    // entry is given with its shortcut after the tab, since the whole text is compared.
    RightClickWithMenu(*grid.viewport(), rect.center(), "小節の削除(&D)\tCtrl+Del");
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 0}));
    // Asked for again because the table has changed since the first rectangle was read.
    ASSERT_TRUE(grid.GetCellRect(1, kId, &rect));
    RightClickWithMenu(*grid.viewport(), rect.center(), "小節の挿入(&I)\tIns");
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(Action(cmd::Undo).statusTip(), "元に戻す: 小節の挿入");
}

TEST_F(HistoryTest, BarCommandsNeedTheSongWindowAndABar) {
    theApp.Windows().ActivateSongWindow();
    // On the appending row Insert repeats the last bar, so in an empty song it has nothing to work
    // with.
    EXPECT_FALSE(Action(cmd::InsertBar).isEnabled()); // no bar to repeat
    MakeSongOfThreeBars();
    theApp.Windows().ActivateSongWindow();
    FocusCell(SongGrid(), 1, kId);
    EXPECT_TRUE(Action(cmd::InsertBar).isEnabled());
    EXPECT_TRUE(Action(cmd::DeleteBar).isEnabled());
    // The song and its focus row are unchanged; only the active window differs, and that alone
    // disables both commands.
    AddPattern(); // a pattern window is active
    EXPECT_FALSE(Action(cmd::InsertBar).isEnabled());
    EXPECT_FALSE(Action(cmd::DeleteBar).isEnabled());
}

TEST_F(HistoryTest, CtrlCCopiesTheFocusCellSoARowCanBeAppended) {
    MakeSongOfThreeBars();
    GridControl& grid = SongGrid();
    FocusCell(grid, 2, kId);
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    // The copied text ends in a newline, the same line form that pasting reads, so a copied id can
    // be pasted straight into the appending row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1\n");
    FocusCell(grid, 4, kId);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    // Row 4 was the appending row, so the pasted 1 becomes a fourth bar and its name cell shows
    // "B".
    EXPECT_EQ(SongIds(), (std::vector<std::int32_t>{0, 1, 0, 1}));
    EXPECT_EQ(ColumnTexts(kName),
              (std::vector<QString>{"Drum Pattern", "B", "Drum Pattern", "B", ""}));
}

TEST_F(HistoryTest, SongRowsShowTheCurrentPatternNames) {
    MakeSongOfThreeBars();
    // The pattern windows were closed while the song was made. The click on the list item opens
    // the one looked up next.
    ClickListItem(0); // "000 Drum Pattern"
    PatternEditor* first = PatternView(0);
    ASSERT_NE(first, nullptr);
    auto& name = Control<QLineEdit>(*first, PatternEditor::IDC_NAME);
    name.setFocus();
    name.selectAll();
    QTest::keyClicks(&name, "Verse");
    // Both bars that use pattern 0 change together, and this needs no edit of the song table.
    EXPECT_EQ(ColumnTexts(kName), (std::vector<QString>{"Verse", "B", "Verse", ""}));
    Undo();
    EXPECT_EQ(ColumnTexts(kName), (std::vector<QString>{"Drum Pattern", "B", "Drum Pattern", ""}));

    // Deleting a pattern empties its rows; undoing the delete shows them again.
    RightClickListItem(1, "ﾊﾟﾀｰﾝの削除(&R)"); // "001 B"
    // The bar itself stays in the song: the table still has four rows, and only the id and name of
    // row 2 are blank.
    EXPECT_EQ(ColumnTexts(kName), (std::vector<QString>{"Drum Pattern", "", "Drum Pattern", ""}));
    EXPECT_EQ(ColumnTexts(kId), (std::vector<QString>{"0", "", "0", ""}));
    Undo();
    EXPECT_EQ(ColumnTexts(kName), (std::vector<QString>{"Drum Pattern", "B", "Drum Pattern", ""}));
}

} // namespace
