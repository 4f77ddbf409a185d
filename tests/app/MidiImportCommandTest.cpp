// The MIDI import from the file menu in the running program: the file the user picks, the import
// dialog worked as the user does, and what the song, its windows, its history and the status bar
// then hold.
#include "DialogCommandTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"
#include "model/SongModel.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/FileDialog.h"
#include "res/CommandIds.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/playback/SmfFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QUndoStack>

namespace {

using namespace fixtures;

// Two bars of 4/4 on channel 10 at 100 beats a minute, 96 ticks a beat: bass drum, cowbell
// (outside the default drum set) and snare on beats 1, 2 and 3, then bass drum on beats 1 and 3.
Bytes Groove() {
    const Bytes track =
        Concat({Tempo(0, 600000), NoteOn(0, 10, 36, 127), NoteOn(10, 10, 36, 0),
                NoteOn(86, 10, 56, 127), NoteOn(10, 10, 56, 0), NoteOn(86, 10, 38, 127),
                NoteOn(10, 10, 38, 0), NoteOn(182, 10, 36, 127), NoteOn(10, 10, 36, 0),
                NoteOn(182, 10, 36, 127), NoteOn(10, 10, 36, 0), EndOfTrack(182)});
    return Smf(0, 96, {track});
}

const char kReport[] = "groove.mid から2小節、パターン2個、音5個を取り込みました。";

// What a user sees of the song: the rows' pattern names in the song window, the names in the
// pattern list, the drum set's last instrument, the tempo and the window titles.
struct SongView {
    QStringList rows;
    QStringList list;
    std::size_t drumSetSize = 0;
    std::int32_t tempo = 0;
    QStringList titles;
    bool operator==(const SongView&) const = default;
};

void PrintTo(const SongView& view, std::ostream* out) {
    *out << "rows " << view.rows.join(',').toStdString() << " list "
         << view.list.join(',').toStdString() << " drum set " << view.drumSetSize << " tempo "
         << view.tempo << " titles " << view.titles.join(',').toStdString();
}

SongView Seen() {
    QApplication::processEvents(); // the titles' modified mark follows the history queued
    SongView view;
    const GridControl& grid = theApp.GetSongDocument()->GetSongView()->GetGrid();
    for (std::size_t row = 0; row < GetSong().entries.size(); ++row) {
        view.rows << grid.GetItemText(static_cast<int>(row) + 1, 2);
    }
    const QListWidget& list = *theApp.GetPatternList()->List();
    for (int i = 0; i < list.count(); ++i) {
        view.list << list.item(i)->text();
    }
    view.drumSetSize = GetDrumSet().instruments.size();
    view.tempo = GetSong().tempo;
    for (const platform::ChildFrame* frame : theApp.GetMainFrame()->ChildFrames()) {
        view.titles << frame->windowTitle();
    }
    return view;
}

class MidiImportCommandTest : public DialogCommandTest {
protected:
    void SetUp() override {
        DialogCommandTest::SetUp();
        platform::SetFileDialogHandler([this](const platform::FileDialogRequest& request) {
            fileRequests.push_back(request);
            return std::optional<platform::FileDialogAnswer>(
                QString::fromStdString(file_.string()));
        });
        theApp.GetMainFrame()->StatusBar()->clearMessage();
    }
    void TearDown() override {
        platform::SetFileDialogHandler({});
        DialogCommandTest::TearDown();
    }

    // The file the next file dialog returns, written with `bytes`.
    void PickFile(const std::string& name, const Bytes& bytes) {
        file_ = Folder() / name;
        WriteFile(file_, bytes);
    }

    // A song of one pattern "Verse" in one row at tempo 90, made through the model as edits
    // are, so that it is modified and its history has steps.
    static void MakeSong() {
        SongModel& model = theApp.Model();
        const PatternPtr verse = model.AddPattern();
        model.RenamePattern(*verse, "Verse");
        model.EndRenaming(*verse);
        model.SetRowPattern(0, verse->id);
        model.SetTempo(90);
    }

    // Picks the import's file and clicks OK in its dialog, having chosen to add when `add`.
    static void ImportWithOk(bool add) {
        Trigger(cmd::ImportMidi, [add](QDialog& dialog) {
            if (add) {
                ClickIndicator(Control<QRadioButton>(dialog, 1002));
            }
            ClickButton(dialog, 1);
        });
    }

    static QString StatusText() { return theApp.GetMainFrame()->StatusBar()->currentMessage(); }

    std::vector<platform::FileDialogRequest> fileRequests;

private:
    std::filesystem::path file_;
};

TEST_F(MidiImportCommandTest, TheFileMenuOffersTheImportRightAfterTheMidiExportAlsoWithoutASong) {
    const QList<QAction*> items = theApp.GetMainFrame()->menuBar()->actions()[0]->menu()->actions();
    const QAction* importItem = theApp.Commands().Action(cmd::ImportMidi);
    const qsizetype at = items.indexOf(importItem);
    ASSERT_GT(at, 0);
    EXPECT_EQ(items[at - 1], theApp.Commands().Action(cmd::ExportMidi));
    EXPECT_EQ(importItem->text(), QStringLiteral("MIDIファイルの読み込み(&I)..."));

    TriggerCommand(cmd::Close);
    ProcessDeferred();
    theApp.Commands().UpdateAll();
    EXPECT_TRUE(importItem->isEnabled()); // like 開く, also without a song

    // Without a song the dialog can only make a new one, and does.
    PickFile("groove.mid", Groove());
    Trigger(cmd::ImportMidi, [](QDialog& dialog) {
        EXPECT_FALSE(Control<QRadioButton>(dialog, 1002).isEnabled());
        ClickButton(dialog, 1);
    });
    ASSERT_NE(theApp.GetSongDocument(), nullptr);
    EXPECT_EQ(Seen().titles, QStringList{QStringLiteral("新規*")});
    EXPECT_EQ(GetSong().entries.size(), 2u);
    StartFreshSong();
}

TEST_F(MidiImportCommandTest, ReplacingAsksToSaveFirstAndCancelKeepsTheSong) {
    MakeSong();
    const SongView before = Seen();
    PickFile("groove.mid", Groove());

    answers = {platform::MessageResult::Cancel};
    ImportWithOk(false);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].mode, platform::FileDialogRequest::Mode::Open);
    EXPECT_EQ(fileRequests[0].filter, QStringLiteral("MIDI File(*.mid *.midi)"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("新規 への変更を保存しますか？"));
    EXPECT_EQ(Seen(), before);
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
    EXPECT_TRUE(theApp.Model().History().canUndo());
    EXPECT_TRUE(StatusText().isEmpty());

    // "No" drops the song: the import is a new song, modified, with no file and no history.
    answers = {platform::MessageResult::No};
    ImportWithOk(false);
    ProcessDeferred();
    const SongView replaced{
        {"groove 1", "groove 2"}, {"000 groove 1", "001 groove 2"}, 10, 100, {"新規*"}};
    EXPECT_EQ(Seen(), replaced);
    const SongDocument* song = theApp.GetSongDocument();
    EXPECT_TRUE(song->IsModified());
    EXPECT_TRUE(song->GetPathName().isEmpty());
    EXPECT_FALSE(theApp.Model().History().canUndo());
    EXPECT_FALSE(theApp.Model().History().canRedo());
    EXPECT_EQ(GetDrumSet().instruments.back()->note, 56);
    EXPECT_EQ(StatusText(), QString::fromUtf8(kReport));
}

TEST_F(MidiImportCommandTest, AddingIsOneStepThatUndoAndRedoTakeBackAndDoAgain) {
    MakeSong();
    const SongView before = Seen();
    const int steps = theApp.Model().History().count();
    PickFile("groove.mid", Groove());
    // The patterns come and go together: one announcement each time, the list made once.
    std::vector<std::vector<std::int32_t>> announced;
    const QMetaObject::Connection listening = QObject::connect(
        &theApp.Model(), &SongModel::RegistryChanged,
        [&announced](const std::vector<std::int32_t>& ids) { announced.push_back(ids); });

    ImportWithOk(true);
    EXPECT_TRUE(messages.empty()); // no save question: the song stays
    // The patterns come after the song's, under the next free ids; the tempo stays the song's.
    const SongView added{{"Verse", "groove 1", "groove 2"},
                         {"000 Verse", "001 groove 1", "002 groove 2"},
                         10,
                         90,
                         {"新規*"}};
    EXPECT_EQ(Seen(), added);
    EXPECT_NE(GetPatternRegistry().FindPattern(1), nullptr);
    EXPECT_NE(GetPatternRegistry().FindPattern(2), nullptr);
    EXPECT_EQ(GetSong().entries[1].patternId, 1);
    EXPECT_EQ(GetSong().entries[2].patternId, 2);
    EXPECT_EQ(GetDrumSet().instruments.back()->note, 56);
    EXPECT_EQ(theApp.Model().History().count(), steps + 1);
    EXPECT_EQ(theApp.Model().History().undoText(), QStringLiteral("MIDIファイルの読み込み"));
    EXPECT_EQ(StatusText(), QString::fromUtf8(kReport));

    TriggerCommand(cmd::Undo);
    EXPECT_EQ(Seen(), before);
    EXPECT_EQ(GetPatternRegistry().Patterns().size(), 1u);
    TriggerCommand(cmd::Redo);
    EXPECT_EQ(Seen(), added);
    TriggerCommand(cmd::Undo);
    EXPECT_EQ(Seen(), before);
    QObject::disconnect(listening);
    const std::vector<std::int32_t> imported{1, 2};
    EXPECT_EQ(announced, (std::vector<std::vector<std::int32_t>>(4, imported)));
}

TEST_F(MidiImportCommandTest, AFileThatCannotBeImportedIsNamedWithItsReasonAndChangesNothing) {
    const Bytes groove = Groove();
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"not MIDI", Hex("52 49 46 46 00 00 00 00")},
        {"cut short", Bytes(groove.begin(), groove.begin() + 30)},
        {"no drums", Smf(0, 96, {Concat({NoteOn(0, 1, 100, 90), EndOfTrack(96)})})},
    };
    MakeSong();
    const SongView before = Seen();
    const int steps = theApp.Model().History().count();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        PickFile("bad.mid", c.bytes);
        Trigger(cmd::ImportMidi); // no import dialog opens
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(
            messages[0].text.startsWith(QStringLiteral("bad.mid を読み込めませんでした。\n")))
            << messages[0].text.toStdString();
        EXPECT_GT(messages[0].text.size(),
                  QStringLiteral("bad.mid を読み込めませんでした。\n").size());
        EXPECT_EQ(Seen(), before);
        EXPECT_EQ(theApp.Model().History().count(), steps);
        EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
        EXPECT_TRUE(StatusText().isEmpty());
    }
}

TEST_F(MidiImportCommandTest, CancelInTheImportDialogChangesNothing) {
    MakeSong();
    const SongView before = Seen();
    PickFile("groove.mid", Groove());
    Trigger(cmd::ImportMidi, [](QDialog& dialog) { ClickButton(dialog, 2); });
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Seen(), before);
    EXPECT_TRUE(StatusText().isEmpty());
}

} // namespace
