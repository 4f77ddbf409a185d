// The song window as a user works it: typing ids and comments into the table, the appending
// row, and bar-number clicks.

#include "editors/SongEditor.h"

#include "EditorTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/SongDocument.h"
#include "grid/GridCell.h"
#include "grid/GridControl.h"
#include "model/SongModel.h"
#include "platform/io/Cp932.h"
#include "platform/ui/ChildFrame.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/platform/io/ByteFixtures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

// Tests compare it with the whole message list, so a second message, or another text, fails them
// too.
constexpr const char* kNotRegistered = "指定IDのパターンは登録されてません";

std::vector<QString> RowTexts(GridControl& grid, int row) {
    std::vector<QString> texts;
    for (int col = 0; col < grid.GetColumnCount(); ++col) {
        texts.push_back(grid.GetItemText(row, col));
    }
    return texts;
}

using Row = std::vector<QString>;

// Comparable copy of a bar's pattern id and comment, so one EXPECT_EQ checks a whole song, its
// length and order included.
struct Entry {
    std::int32_t id;
    std::string comment;
    bool operator==(const Entry&) const = default;
};

// Entry i is shown in grid row i + 1, because row 0 holds the headings: the first bar is entry 0
// and row 1.
std::vector<Entry> SongEntries() {
    std::vector<Entry> entries;
    for (const SongEntry& entry : GetSong().entries) {
        entries.push_back({entry.patternId, entry.comment});
    }
    return entries;
}

bool SongModified() {
    return theApp.GetSongDocument()->IsModified();
}

class SongEditorTest : public EditorTest {
protected:
    // Looked up on each call, so it still finds the right table after NewData has replaced the
    // song.
    GridControl& Grid() { return SongView().GetGrid(); }
    // Patterns 0 ("Drum Pattern") and 1 ("B"), windows closed, song not modified.
    void AddTwoPatterns() {
        AddPattern();
        AddPattern().GetDocument()->GetPattern()->SetName("B");
        theApp.Windows().CloseAllPatternWindows();
        ProcessDeferred();
        // Adding and renaming patterns must not count: SongModified() then speaks of the test's
        // own typing.
        theApp.GetSongDocument()->SetModifiedFlag(false);
    }
};

TEST_F(SongEditorTest, NewSongShowsHeadingsAndBarOne) {
    // The heading row and the appending row; a song without bars has no others.
    ASSERT_EQ(Grid().GetRowCount(), 2);
    EXPECT_EQ(RowTexts(Grid(), 0), (Row{"小節", "パターンID", "パターン名", "コメント"}));
    EXPECT_EQ(RowTexts(Grid(), 1), (Row{"1", "", "", ""}));
    // The name belongs to the pattern, so the table shows it but takes no typing there, even in
    // the appending row.
    EXPECT_FALSE(Grid().IsCellEditable(1, SongEditor::kNameColumn));
    EXPECT_TRUE(Grid().IsCellEditable(1, SongEditor::kIdColumn));
}

TEST_F(SongEditorTest, TypingAnIdIntoTheAppendingRowAppendsARow) {
    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 1, "0");

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(RowTexts(Grid(), 1), (Row{"1", "0", "Drum Pattern", ""}));
    // Headings, the new bar and a fresh appending row. The focus moves to that row's id cell, so
    // ids can be typed bar after bar.
    ASSERT_EQ(Grid().GetRowCount(), 3);
    EXPECT_EQ(RowTexts(Grid(), 2), (Row{"2", "", "", ""}));
    EXPECT_EQ(Grid().GetFocusCell(), CellId(2, 1));
    EXPECT_FALSE(Grid().IsCellEditable(2, SongEditor::kNameColumn));
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, ""}}));
    EXPECT_TRUE(SongModified());

    // Then a comment on bar 1, and an id typed with trailing letters on bar 2.
    TypeIntoCell(Grid(), 1, 3, "Intro");
    TypeIntoCell(Grid(), 2, 1, "1ab");
    // The leading digits count: "1ab" is taken as id 1, and the cell then shows the bar's id in
    // place of the typed text.
    EXPECT_EQ(RowTexts(Grid(), 2), (Row{"2", "1", "B", ""}));
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, "Intro"}, {1, ""}}));
    EXPECT_EQ(Grid().GetRowCount(), 4);
}

TEST_F(SongEditorTest, UnknownIdIsRefusedAndTheCellRestored) {
    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 1, "1");
    theApp.GetSongDocument()->SetModifiedFlag(false);
    const int rows = Grid().GetRowCount();

    // Row 1 is a bar with id 1, so the refused 7 gives way to "1". Row 2 is the appending row: it
    // goes back to empty and must not add a bar.
    const struct {
        int row;
        QString restored;
    } cases[] = {{1, "1"}, {2, ""}};
    for (const auto& typed : cases) {
        messages.clear();
        TypeIntoCell(Grid(), typed.row, 1, "7");
        EXPECT_EQ(messages, std::vector<QString>{kNotRegistered});
        EXPECT_EQ(Grid().GetItemText(typed.row, 1), typed.restored);
    }
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{1, ""}}));
    EXPECT_EQ(Grid().GetRowCount(), rows);
    EXPECT_FALSE(SongModified());
}

// An id cell is emptied in three ways, one on each bar: the Delete key, an edit ended with no
// text, and a pasted empty line. A bar cannot be without a pattern, so each time the id comes back
// from the song.
TEST_F(SongEditorTest, AnEmptiedIdCellShowsTheIdItsBarStillPlays) {
    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 1, "1");
    TypeIntoCell(Grid(), 2, 1, "0");
    TypeIntoCell(Grid(), 3, 1, "1");
    theApp.GetSongDocument()->SetModifiedFlag(false);
    const std::vector<Entry> song{{1, ""}, {0, ""}, {1, ""}};

    FocusCell(Grid(), 1, 1);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    EXPECT_EQ(RowTexts(Grid(), 1), (Row{"1", "1", "B", ""}));

    FocusCell(Grid(), 2, 1);
    QTest::keyClick(&Grid(), Qt::Key_Return);
    // The cell editor is a line edit that is a child of the grid; Return on the focused cell has
    // opened it.
    auto* editor = Grid().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // One Backspace is enough because the id "0" is a single character.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessDeferred();
    EXPECT_EQ(RowTexts(Grid(), 2), (Row{"2", "0", "Drum Pattern", ""}));

    QGuiApplication::clipboard()->setText("\n");
    FocusCell(Grid(), 3, 1);
    QTest::keyClick(&Grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(RowTexts(Grid(), 3), (Row{"3", "1", "B", ""}));

    // The appending row has no bar to show.
    FocusCell(Grid(), 4, 1);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    EXPECT_EQ(RowTexts(Grid(), 4), (Row{"4", "", "", ""}));
    EXPECT_EQ(SongEntries(), song);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SongEditorTest, APasteOfUnknownIdsTellsOnce) {
    AddTwoPatterns();
    for (int row = 1; row <= 3; ++row) {
        TypeIntoCell(Grid(), row, 1, "0");
    }
    // Three lines fill three cells downwards from the focus, so each of the bars in rows 1 to 3 is
    // offered an unknown id.
    QGuiApplication::clipboard()->setText("7\n8\n9\n");
    FocusCell(Grid(), 1, 1);
    QTest::keyClick(&Grid(), Qt::Key_V, Qt::ControlModifier);
    // Three ids are refused but one message is shown: the refusal is told once for a paste, not
    // once for a cell.
    EXPECT_EQ(messages, std::vector<QString>{kNotRegistered});
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(Grid().GetItemText(row, 1), "0") << row;
    }
    // The next paste, and every typed id, is told again.
    QTest::keyClick(&Grid(), Qt::Key_V, Qt::ControlModifier);
    TypeIntoCell(Grid(), 2, 1, "7");
    // The list was not cleared in between: one message from the first paste, one from the second
    // and one from the typed 7.
    EXPECT_EQ(messages, (std::vector<QString>{kNotRegistered, kNotRegistered, kNotRegistered}));
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, ""}, {0, ""}, {0, ""}}));
}

TEST_F(SongEditorTest, NamesAndCommentsAreCentredVerticallyLikeTheNumbers) {
    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 1, "0");
    AppendToCell(Grid(), 1, 3, "サビ");
    // Covers rows 1 and 2, the bar and the appending row, so a row the table has just added is
    // held to the same format.
    for (int row = 1; row < Grid().GetRowCount(); ++row) {
        for (const int col : {SongEditor::kNameColumn, SongEditor::kCommentColumn}) {
            EXPECT_EQ(Grid().GetItemFormat(row, col),
                      TextFormat::Left | TextFormat::Middle | TextFormat::SingleLine)
                << row << ", " << col;
        }
    }
}

TEST_F(SongEditorTest, CommentOnTheAppendingRowNeedsPatternZero) {
    // A comment on the appending row makes a bar with pattern 0. No pattern is registered yet, so
    // the comment is refused and no bar appears; once pattern 0 exists, the same typing gives the
    // entry {0, "chorus"}.
    TypeIntoCell(Grid(), 1, 3, "verse");
    EXPECT_EQ(messages, std::vector<QString>{kNotRegistered});
    EXPECT_TRUE(SongEntries().empty());

    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 3, "chorus");
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, "chorus"}}));
    EXPECT_EQ(RowTexts(Grid(), 1), (Row{"1", "0", "Drum Pattern", "chorus"}));
}

TEST_F(SongEditorTest, CommentWithACharacterTheFileCannotHoldIsRefusedAndTheOldTextKept) {
    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 1, "0");
    AppendToCell(Grid(), 1, 3, "サビ");
    theApp.GetSongDocument()->SetModifiedFlag(false);

    const struct {
        int row;
        QString kept;
    } cases[] = {{1, "サビ"}, {2, ""}}; // a song row, the appending row
    for (const auto& typed : cases) {
        messages.clear();
        // An emoji has no code in CP932, the encoding of the saved texts. The message names the
        // character, and the cell goes back to what the song holds.
        AppendToCell(Grid(), typed.row, 3, "😀");
        EXPECT_EQ(messages, std::vector<QString>{UnsavableMessage("😀")}) << typed.row;
        EXPECT_EQ(Grid().GetItemText(typed.row, 3), typed.kept) << typed.row;
    }
    // Pasted the same.
    QGuiApplication::clipboard()->setText("x😀");
    messages.clear();
    FocusCell(Grid(), 1, 3);
    QTest::keyClick(&Grid(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(messages, std::vector<QString>{UnsavableMessage("😀")});
    EXPECT_EQ(Grid().GetItemText(1, 3), "サビ");

    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, "サビ"}}));
    EXPECT_EQ(Grid().GetRowCount(), 3);
    EXPECT_FALSE(SongModified());

    // The user types on.
    messages.clear();
    AppendToCell(Grid(), 1, 3, "〜前");
    EXPECT_TRUE(messages.empty());
    // The old comment plus the new characters, with no trace of the refused emoji or x, shows that
    // the refusals left nothing behind in the cell.
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, "サビ〜前"}}));
}

TEST_F(SongEditorTest, CommentReadWithABrokenByteTakesTypingAroundIt) {
    AddTwoPatterns();
    // The expected text is built from the decoder's own result, so the test does not depend on how
    // a lone lead byte is represented.
    const std::string broken = platform::DecodeCp932("A\x81"); // a lead byte without its trail
    // Entry 0 of an empty song, so this adds the first bar. It goes straight into the song, past
    // the checks on typed text, and the table is then rebuilt from it.
    GetSong().SetEntry(0, {0, broken});
    SongView().RefreshFromSong();

    AppendToCell(Grid(), 1, 3, "B");
    EXPECT_TRUE(messages.empty());
    // Committing takes the whole cell text, not just the typed B, so the part read from the broken
    // byte has to pass the check for savable characters too.
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, broken + "B"}}));
}

TEST_F(SongEditorTest, TypedWaveDashesAreSavedAsCp932) {
    auto& name = Control<QLineEdit>(AddPattern(), PatternEditor::IDC_NAME);
    name.setFocus();
    name.selectAll();
    // Windows maps the CP932 bytes 81 60 to U+FF5E, so U+301C needs a mapping of its own to be
    // saved as those bytes.
    CommitText(name, "サビ〜"); // U+301C, as Japanese input on Linux types it
    TypeIntoCell(Grid(), 1, 1, "0");
    AppendToCell(Grid(), 1, 3, "〜fill");

    const std::filesystem::path path = ProgramFolder() / "wave.vrl";
    ASSERT_TRUE(theApp.GetSongDocument()->DoSave(QString::fromStdString(path.string())));
    EXPECT_TRUE(messages.empty());
    using fixtures::Hex;
    using fixtures::Int32;
    // A count of 9, then nine drum numbers in row order; the seventh, 0x26, is 38, the snare.
    const fixtures::Bytes defaultDrumSet =
        fixtures::Concat({Int32(9), Int32(0x31), Int32(0x33), Int32(0x2E), Int32(0x2A), Int32(0x32),
                          Int32(0x30), Int32(0x26), Int32(0x29), Int32(0x24)});
    // The whole file is compared, so a text of the wrong length would shift everything after it.
    // Each text starts with its length in bytes, not characters: サビ〜 is three characters of two
    // bytes, 83 54, 83 72 and 81 60, hence 06; 〜fill is 2 + 4 bytes, also 06.
    EXPECT_EQ(fixtures::ReadFile(path),
              fixtures::Concat({defaultDrumSet, Int32(1), Int32(0), Hex("06 83 54 83 72 81 60"),
                                Int32(16), fixtures::Repeat(Int32(0), 48), Int32(120), Int32(127),
                                Int32(67), Int32(1), Int32(0), Hex("06 81 60 66 69 6C 6C")}));
}

TEST_F(SongEditorTest, EmptiedIdCellLeavesTheSongAlone) {
    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 1, "1");
    theApp.GetSongDocument()->SetModifiedFlag(false);
    Click(Grid(), 1, 1);
    // Here Backspace is pressed on the cell itself and opens the editor, unlike the test above,
    // where Return opens it first.
    QTest::keyClick(&Grid(), Qt::Key_Backspace);
    auto* editor = Grid().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    ProcessDeferred();
    EXPECT_EQ(SongEntries(), (std::vector<Entry>{{1, ""}}));
    // Putting the id back must not count as a change, or closing would ask about a song that is
    // still the same.
    EXPECT_FALSE(SongModified());
}

// Every way the song can go first takes the id still being typed, then asks about the song.
TEST_F(SongEditorTest, AnIdTypedWithoutEnterIsTakenBeforeTheSongIsAskedAbout) {
    // Nothing in this test writes old.vrl. The save question is answered with Cancel, so the
    // command stops before the file matters.
    const QString recentFile = QString::fromStdString((ProgramFolder() / "old.vrl").string());
    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"新規データ", [] { Trigger(cmd::NewData); }},
        {"開く", [] { Trigger(cmd::Open); }},
        {"a recent file", [] { Trigger(cmd::RecentFile); }},
        {"閉じる", [] { Trigger(cmd::Close); }},
        {"終了", [] { Trigger(cmd::Exit); }},
        {"the song window's close box", [] { SongView().GetParentFrame()->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // The round before ended with Cancel and a modified song; without this, NewData would ask
        // about it.
        theApp.GetSongDocument()->SetModifiedFlag(false);
        Trigger(cmd::NewData);
        ProcessDeferred();
        AddTwoPatterns();
        theApp.AddToRecentFileList(recentFile);
        ActivateMainWindow();
        // Leaves the cell editor open with "0" in it, not yet committed: the song has no bar and
        // is unmodified at this point.
        StartTypingIntoCell(Grid(), 1, SongEditor::kIdColumn, "0");
        messages.clear();
        answers = {platform::MessageResult::Cancel};

        way.leave();
        ProcessDeferred();
        // AddTwoPatterns cleared the modified flag, so the question can come only from the typed
        // id: had the song been asked about first, it would have counted as unchanged and no
        // message would appear.
        EXPECT_EQ(messages.size(), 1u); // the save question, and nothing else
        ASSERT_NE(theApp.GetSongDocument(), nullptr);
        EXPECT_TRUE(theApp.GetMainFrame()->isVisible());
        EXPECT_EQ(SongEntries(), (std::vector<Entry>{{0, ""}}));
        EXPECT_EQ(RowTexts(Grid(), 1), (Row{"1", "0", "Drum Pattern", ""}));
        EXPECT_TRUE(SongModified());
    }
}

TEST_F(SongEditorTest, AnUnknownIdTypedWithoutEnterIsRefusedWhileTheSongWindowIsWhole) {
    std::vector<bool> songWindowWhole;
    // The handler looks at the windows while the message is up, a moment that cannot be checked
    // after Trigger returns. It also records the text in messages, for the check further down.
    platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& request) {
        messages.push_back(request.text);
        const SongDocument* song = theApp.GetSongDocument();
        const auto frames = theApp.GetMainFrame()->ChildFrames();
        // Whole means that the song has its view and that the view's frame is listed exactly once
        // among the main window's child frames. The null checks come first, since the count goes
        // through the view.
        songWindowWhole.push_back(
            song != nullptr && song->GetSongView() != nullptr &&
            std::ranges::count(frames, song->GetSongView()->GetParentFrame()) == 1);
        return platform::MessageResult::Ok;
    });
    ActivateMainWindow();
    StartTypingIntoCell(Grid(), 1, SongEditor::kIdColumn, "7");

    Trigger(cmd::NewData);
    ProcessDeferred();
    // One message and no save question: a refused id leaves the song unmodified, so NewData goes
    // on and replaces it.
    EXPECT_EQ(messages, std::vector<QString>{kNotRegistered});
    EXPECT_EQ(songWindowWhole, std::vector<bool>{true});
    ASSERT_NE(theApp.GetSongDocument(), nullptr); // the new song
    EXPECT_EQ(RowTexts(Grid(), 1), (Row{"1", "", "", ""}));
    EXPECT_TRUE(SongEntries().empty());
}

TEST_F(SongEditorTest, BarNumberClickShowsThePatternBehindTheSongWindow) {
    AddTwoPatterns();
    TypeIntoCell(Grid(), 1, 1, "1");
    platform::ChildFrame* songFrame = SongView().GetParentFrame();

    Click(Grid(), 2, 0); // the appending row
    Click(Grid(), 1, 2); // not the bar number
    // AddTwoPatterns closed the pattern windows, so one found here would have been opened by one
    // of the two clicks above.
    EXPECT_EQ(PatternView(1), nullptr);

    Click(Grid(), 1, 0);
    ASSERT_NE(PatternView(1), nullptr);
    // The pattern window opens but the song window stays active, so the user can go on clicking
    // bars.
    EXPECT_EQ(theApp.GetMainFrame()->GetActiveFrame(), songFrame);
    Click(Grid(), 1, 0);
    // The song window and pattern 1's window: a second click on the same bar finds the open window
    // and adds no other.
    EXPECT_EQ(theApp.GetMainFrame()->ChildFrames().size(), 2u);
}

// A row shows its comment while its pattern is registered, whichever change of the patterns
// brought it there, just as the whole table shown anew does.
TEST_F(SongEditorTest, RowsOfAPatternThatGoesAndComesBackShowTheirCommentsAsARebuildDoes) {
    AddTwoPatterns();
    // Bars 1 and 3 share pattern 0, so one change of that pattern has to reach two rows that are
    // not neighbours.
    const std::pair<const char*, const char*> typed[] = {
        {"0", "Intro"}, {"1", "Verse"}, {"0", "Outro"}};
    for (int row = 1; row <= 3; ++row) {
        TypeIntoCell(Grid(), row, SongEditor::kIdColumn, typed[row - 1].first);
        TypeIntoCell(Grid(), row, SongEditor::kCommentColumn, typed[row - 1].second);
    }
    const std::vector<Row> whole{{"1", "0", "Drum Pattern", "Intro"},
                                 {"2", "1", "B", "Verse"},
                                 {"3", "0", "Drum Pattern", "Outro"}};
    // The cases run in this order on one song: the second undoes the first's deletion, and the
    // third starts from the restored table.
    const struct {
        const char* change;
        std::function<void()> make;
        std::vector<Row> rows;
    } cases[] = {
        {"pattern 0 deleted in the list",
         [this] {
             // Deleting a pattern asks first, and Ok lets it go ahead. The bars of pattern 0 then
             // show just their numbers, but the song keeps their comments for the undo.
             answers = {platform::MessageResult::Ok};
             RightClickListItem(0, "ﾊﾟﾀｰﾝの削除(&R)");
         },
         {{"1", "", "", ""}, {"2", "1", "B", "Verse"}, {"3", "", "", ""}}},
        {"the delete undone", [] { Trigger(cmd::Undo); }, whole},
        {"pattern 1 renamed in its window",
         [] {
             // AddTwoPatterns closed the windows, so the list click opens pattern 1's;
             // PatternView(1) would be null without it.
             ClickListItem(1);
             auto& name = Control<QLineEdit>(*PatternView(1), PatternEditor::IDC_NAME);
             name.setFocus();
             name.selectAll();
             // No Enter follows: the row shows the new name as it is typed.
             QTest::keyClicks(&name, "Fill");
         },
         {{"1", "0", "Drum Pattern", "Intro"},
          {"2", "1", "Fill", "Verse"},
          {"3", "0", "Drum Pattern", "Outro"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        const auto shown = [this] {
            std::vector<Row> rows;
            for (int row = 1; row <= 3; ++row) {
                rows.push_back(RowTexts(Grid(), row));
            }
            return rows;
        };
        // Checked twice: first as the change itself left the rows, then after a full rebuild. The
        // two ways of filling a row must agree.
        EXPECT_EQ(shown(), c.rows);
        SongView().RefreshFromSong();
        EXPECT_EQ(shown(), c.rows);
    }
}

TEST_F(SongEditorTest, RebuildShowsMissingPatternsEmptyAndFitsColumnsAsAutoSize) {
    AddTwoPatterns();
    GetPatternRegistry().FindPattern(1)->SetName("A much longer pattern name");
    // The song starts empty, so entries 0, 1 and 2 are set in order and each adds a bar: headings,
    // three bars and the appending row make the 5 rows expected below.
    GetSong().SetEntry(0, {1, "short"});
    GetSong().SetEntry(1, {5, "a comment of a missing pattern"});
    GetSong().SetEntry(2, {0, "the longest comment of them all"});
    SongView().RefreshFromSong();

    GridControl& grid = Grid();
    ASSERT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(RowTexts(grid, 1), (Row{"1", "1", "A much longer pattern name", "short"}));
    // Pattern 5 is not registered, so the row shows neither the id nor the comment, though the
    // song holds both.
    EXPECT_EQ(RowTexts(grid, 2), (Row{"2", "", "", ""}));
    EXPECT_EQ(RowTexts(grid, 4), (Row{"4", "", "", ""}));
    EXPECT_FALSE(grid.IsCellEditable(4, SongEditor::kNameColumn));

    // Takes each column's width, fits the column again and compares: an equal width means the
    // table had already fitted it.
    const auto expectAutoSized = [&grid] {
        for (int col : {SongEditor::kNameColumn, SongEditor::kCommentColumn}) {
            const int width = grid.GetColumnWidth(col);
            grid.AutoSizeColumn(col);
            EXPECT_EQ(width, grid.GetColumnWidth(col)) << col;
        }
    };
    expectAutoSized();
    // Shrinking the widest comment narrows the column; emptying a cell does not refit it
    // until the next change of a row.
    TypeIntoCell(grid, 3, 3, "x");
    expectAutoSized();
    Click(grid, 1, 3);
    QTest::keyClick(&grid, Qt::Key_Delete);
    ASSERT_EQ(grid.GetItemText(1, 3), "");
    // Row 4 is the appending row; id 0 adds a bar there, and this change of a row refits the
    // comment column after the cell emptied above.
    TypeIntoCell(grid, 4, 1, "0");
    expectAutoSized();
}

} // namespace

namespace {

// Where a song play is heard: step `step` of 16 of song row `row` in pass `pass`.
PlayPosition HeardStep(std::int32_t row, int step, std::int32_t pass = 0) {
    // Song rows count from 0, so row 0 is bar 1 in grid row 1.
    return {0, row, pass, step, 16};
}

TEST_F(SongEditorTest, TheFocusFollowsThePlayheadOntoEachBarAsItIsHeard) {
    AddTwoPatterns();
    for (int row = 1; row <= 3; ++row) {
        TypeIntoCell(Grid(), row, 1, "0");
    }
    SongModel& model = theApp.Model();
    // The cases are one sequence, each judged against the one before. Step 5 of bar 0 moves
    // nothing because that bar is already followed, while step 9 of bar 2 moves the focus because
    // bar 1 was heard last. A new pass counts as a new start, and so does a play after the mark
    // went to -1, even on the same bar.
    const struct {
        const char* what;
        PlayPosition heard;
        CellId focus; // after the user put it on (3, 3) before the step was heard
        int markedBar;
    } cases[] = {
        {"the first bar begins", HeardStep(0, 0), {1, 1}, 0},
        {"a later step of the same bar", HeardStep(0, 5), {3, 3}, 0},
        {"the next bar begins", HeardStep(1, 0), {2, 1}, 1},
        {"the last bar's steps", HeardStep(2, 9), {3, 1}, 2},
        {"the same bar in the next pass", HeardStep(2, 0, 1), {3, 1}, 2},
        {"a pattern window's play", {1, -1, 0, 3, 16}, {3, 3}, -1},
        {"the play ended", PlayPosition{}, {3, 3}, -1},
        {"a new play of the bar followed last", HeardStep(2, 0), {3, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Following puts the focus in column 1, so starting from column 3 shows a move even when
        // the bar heard is in row 3 itself.
        Grid().SetFocusCell(3, 3);
        model.MovePlayhead(c.heard);
        EXPECT_EQ(Grid().GetFocusCell(), c.focus);
        // Counts bars from 0, as the song does, with -1 when no bar of the song is playing.
        EXPECT_EQ(SongView().PlayingBar(), c.markedBar);
    }
}

// An invalid colour means that the cell has no background of its own, which is how the test below
// tells an unmarked bar.
QColor BarColour(GridControl& grid, int row) {
    GridItem item;
    item.row = row;
    item.col = SongEditor::kBarColumn;
    item.mask = ItemField::Background;
    return grid.GetItem(item) ? item.bkColor : QColor();
}

TEST_F(SongEditorTest, ThePlayingBarTakesItsMarkBackWhenItsRowComesBack) {
    AddTwoPatterns();
    for (int row = 1; row <= 3; ++row) {
        TypeIntoCell(Grid(), row, 1, "1");
    }
    theApp.Model().MovePlayhead(HeardStep(2, 0));
    const QColor marked = BarColour(Grid(), 3);
    // An invalid colour here would equal that of an unmarked row, and the comparison at the end
    // would prove nothing.
    ASSERT_TRUE(marked.isValid());

    // The bar that plays is deleted, and its deletion undone.
    FocusCell(Grid(), 3, 1);
    Trigger(cmd::DeleteBar);
    // Headings, two bars and the appending row, which has moved up into row 3, where the marked
    // bar was.
    ASSERT_EQ(Grid().GetRowCount(), 4);
    Trigger(cmd::Undo);
    ASSERT_EQ(Grid().GetRowCount(), 5);
    for (int row = 1; row <= 4; ++row) {
        // Row 3 must have the mark again and the others, the appending row included, must have
        // none, so the mark neither gets lost nor stays on a row that moved.
        EXPECT_EQ(BarColour(Grid(), row), row == 3 ? marked : QColor()) << "row " << row;
    }
}

} // namespace
