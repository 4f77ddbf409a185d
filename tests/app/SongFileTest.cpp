// Song files as a user saves, opens and exports them, checked on the bytes the files hold.
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/View.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "tests/support/PermissionsEnforced.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <fstream>

namespace {

// Drives the program through its file commands and compares the files it leaves behind byte by
// byte. Tests put the dialogs' answers in fileAnswers and boxAnswers before they trigger a
// command, then look at the recorded requests and messages, the window titles and the file.
// Expected contents are written as hex or built from the song in memory. The cases cover saving,
// failed saves and opens that must leave the old state alone, the recent list, remembered window
// places and the MIDI export. An answer has to be set before the command that needs it, because
// the dialog appears while the command runs.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    // Needs two characters for a byte, so a single one at the end is dropped. Written as i + 1 <
    // size, because size - 1 would wrap round for an empty string. "02 41" gives 02, skips the
    // space and gives 41.
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        // stoi throws on characters that are not hex, so a typing error in a table usually ends
        // the test at once.
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

// Replaces a file that is already there; the folder must exist. The stream is a temporary, closed
// at the end of the statement, so the file is complete when the function returns.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

using SongFileTest = AppFixture;

TEST_F(SongFileTest, SavingRightAfterStartWritesTheFreshSong) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("first.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));

    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].filter, QStringLiteral("ドラムパターンファイル(*.vrl)"));
    EXPECT_EQ(fileRequests[0].defaultSuffix, QStringLiteral("vrl"));
    // Compares the whole file, 60 bytes, so an added, missing or reordered field is noticed.
    EXPECT_EQ(ReadFileBytes(Folder() / "first.vrl"),
              FromHex("09000000 31000000 33000000 2E000000 2A000000 32000000 30000000 26000000 "
                      "29000000 24000000 00000000 78000000 7F000000 43000000 00000000"));
    // The save gives the window the file's name without its folder.
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("first.vrl")});
    EXPECT_EQ(theApp.RecentFiles().Entries(), QStringList{PathIn("first.vrl")});
}

TEST_F(SongFileTest, SaveFromAPatternWindowWritesTheWholeSong) {
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(Trigger(cmd::AddPattern)); // the pattern window is now active
    const PatternPtr pattern = GetPatternRegistry().FindPattern(0);
    pattern->SetAccent(0, 36, ACCENT_STRONG);
    pattern->SetAccent(1, 42, ACCENT_WEAK);
    GetSong().SetEntry(0, {0, "イントロ"});
    // Row 1 names pattern 5, which does not exist; the save must write such a row too.
    GetSong().SetEntry(1, {5, ""});

    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    EXPECT_EQ(ReadFileBytes(Folder() / "song.vrl"), SongDataBytes());
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
    EXPECT_EQ(WindowTitles(), (QStringList{"song.vrl", "Drum Pattern"}));

    // Saving again goes to the same file without asking.
    pattern->SetName("B");
    // The name was changed on the pattern itself, past the editors, so the document is marked by
    // hand.
    theApp.GetSongDocument()->SetModifiedFlag();
    ASSERT_TRUE(Trigger(cmd::Save));
    // Still the one request from the first save.
    EXPECT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(ReadFileBytes(Folder() / "song.vrl"), SongDataBytes());
}

TEST_F(SongFileTest, AFailedSaveKeepsTheOldFileAndTheSongModified) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    // The good contents, kept to compare with after the save that fails.
    const std::vector<std::uint8_t> saved = ReadFileBytes(Folder() / "song.vrl");

    ASSERT_TRUE(Trigger(cmd::AddPattern));
    GetPatternRegistry().FindPattern(0)->SetName("ドラム🥁"); // no CP932 form
    // Needs no file answer: the song already has its path.
    ASSERT_TRUE(Trigger(cmd::Save));

    EXPECT_EQ(boxTexts, QStringList{QStringLiteral(
                            "song.vrl を保存できませんでした。\n"
                            "「🥁」はファイルに保存できない文字です。")});
    EXPECT_EQ(ReadFileBytes(Folder() / "song.vrl"), saved);
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(PathIn("")).entryList(QDir::Files), (QStringList{"song.vrl", "vorrel.ini"}));
}

TEST_F(SongFileTest, ASongFileMadeReadOnlyIsNotReplacedAndTheMessageSaysWhy) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    const std::filesystem::path song = Folder() / "song.vrl";
    const std::vector<std::uint8_t> saved = ReadFileBytes(song);
    using std::filesystem::perms;
    // Takes the write permission from the file but not from its folder. Replacing it by renaming
    // another file over it would still be allowed, so the program has to look at the file itself.
    std::filesystem::permissions(song, perms::owner_read | perms::group_read | perms::others_read);

    ASSERT_TRUE(Trigger(cmd::AddPattern));
    {
        // Permission bits do not hold root back. The guard covers this one save and ends with the
        // block, before the results are read.
        const PermissionsEnforced plainUser;
        ASSERT_TRUE(Trigger(cmd::Save));
    }

    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("song.vrl を保存できませんでした。\n"
                                                   "ファイルが読み取り専用になっています。")});
    EXPECT_EQ(ReadFileBytes(song), saved);
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
}

TEST_F(SongFileTest, BytesThatDoNotDecodeAreSavedBackAsTheyWereRead) {
    // Pattern 0 named "A" and a lead byte without its trail; one row whose comment holds the
    // unassigned byte FD between "サビ" and a wave dash.
    std::string emptySlots;
    // 48 groups of four zero bytes, built in a loop to keep the table below short.
    for (int slot = 0; slot < 48; ++slot) {
        emptySlots += "00000000 ";
    }
    const std::vector<std::uint8_t> bytes = FromHex(
        "09000000 31000000 33000000 2E000000 2A000000 32000000 30000000 26000000 29000000 "
        "24000000 01000000 00000000 02 41 81 10000000 " +
        emptySlots + "78000000 7F000000 43000000 01000000 00000000 07 83 54 83 72 FD 81 60");
    WriteBytes(Folder() / "old.vrl", bytes);
    ASSERT_TRUE(StartApp({PathIn("old.vrl")}));
    // Compares the first character alone; how the byte that cannot be decoded is displayed is left
    // open.
    EXPECT_EQ(SongView()->GetGrid().GetItemText(1, 2).left(1), QStringLiteral("A"));

    // Nothing was edited; the mark stands in for a change, so that the save writes back what was
    // read.
    theApp.GetSongDocument()->SetModifiedFlag();
    ASSERT_TRUE(Trigger(cmd::Save));
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join('\n').toStdString();
    EXPECT_EQ(ReadFileBytes(Folder() / "old.vrl"), bytes);
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
}

// A song file with two patterns and two rows, made by the program itself.
class OpenSongTest : public AppFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Writes the song's bytes straight to the file instead of using Save, so no dialog and no
    // recent-list entry come from here. It exits afterwards, so the caller can start the program
    // afresh. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::filesystem::path MakeSongFile() {
        EXPECT_TRUE(StartApp());
        GetPatternRegistry().CreatePattern()->SetName("A");
        GetPatternRegistry().CreatePattern()->SetName("B");
        // The rows name the patterns in reverse: the first row points to pattern 1, "B", the
        // second to pattern 0, "A". A reader that mixed up row and pattern number would show "A"
        // first.
        GetSong().SetEntry(0, {1, "x"});
        GetSong().SetEntry(1, {0, "y"});
        const std::filesystem::path path = Folder() / "song.vrl";
        WriteBytes(path, SongDataBytes());
        ExitApp();
        return path;
    }
};

TEST_P(OpenSongTest, OpeningFromTheCommandLineFollowsOpenOnLoad) {
    const bool openOnLoad = GetParam();
    const std::filesystem::path path = MakeSongFile();
    // One value is in small letters and one in capitals; both have to be understood.
    WriteSettings(std::string("[SETTING]\nOPENONLOAD=") + (openOnLoad ? "true" : "FALSE") + "\n");
    ASSERT_TRUE(StartApp({QString::fromStdString(path.string())}));

    const QStringList expected =
        openOnLoad ? QStringList{"song.vrl", "A", "B"} : QStringList{"song.vrl"};
    EXPECT_EQ(WindowTitles(), expected);
    // Loading must not count as a change, or the open command below would ask before replacing the
    // song.
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
    EXPECT_EQ(theApp.GetPatternList()->List()->count(), 2);
    EXPECT_EQ(SongView()->GetGrid().GetRowCount(), 4);
    // Grid row 1 holds the first entry, which names pattern 1, hence "B".
    EXPECT_EQ(SongView()->GetGrid().GetItemText(1, 2), QStringLiteral("B"));
    EXPECT_EQ(theApp.RecentFiles().Entries(), QStringList{QString::fromStdString(path.string())});

    // Opening again (the open command) replaces every window of the old song.
    fileAnswers = {QString::fromStdString(path.string())};
    ASSERT_TRUE(Trigger(cmd::Open));
    QApplication::processEvents();
    EXPECT_EQ(WindowTitles(), expected);
    // Two, not four: the old patterns are gone before those of the file are added.
    EXPECT_EQ(GetPatternRegistry().Patterns().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(OpenOnLoad, OpenSongTest, ::testing::Bool());

// The frame of the window of pattern `id`, or nullptr.
platform::ChildFrame* PatternFrame(int id) {
    // Looked up anew on each call, because opening a song replaces the documents and a stored
    // frame would be stale.
    const PatternDocument* document = theApp.Windows().FindPatternDocument(id);
    return document == nullptr || document->GetFirstView() == nullptr
               ? nullptr
               : document->GetFirstView()->GetParentFrame();
}

// A song file opened again in the same run puts its pattern windows back where they were when
// it was closed; another file's windows open as new ones do.
TEST_F(OpenSongTest, ASongOpenedAgainPutsItsPatternWindowsBack) {
    // A plain TEST_F on the parameterised fixture: it runs once and must not call GetParam.
    const std::filesystem::path path = MakeSongFile();
    // Same contents and pattern ids under another name, so places remembered by contents or id
    // alone would wrongly fit this file too.
    std::filesystem::copy_file(path, Folder() / "other.vrl");
    WriteSettings("[SETTING]\nOPENONLOAD=true\n");
    ASSERT_TRUE(StartApp({QString::fromStdString(path.string())}));
    ASSERT_NE(PatternFrame(0), nullptr);
    ASSERT_NE(PatternFrame(1), nullptr);
    // Two different rectangles, so that places given to the wrong pattern are noticed.
    const QRect placeOfA(200, 40, 420, 330);
    const QRect placeOfB(60, 120, 380, 360);
    PatternFrame(0)->setGeometry(placeOfA);
    PatternFrame(1)->setGeometry(placeOfB);

    // Closes the song and its windows without ending the run, which is when their places have to
    // be kept.
    ASSERT_TRUE(Trigger(cmd::NewData));
    QApplication::processEvents();
    fileAnswers = {QString::fromStdString(path.string())};
    ASSERT_TRUE(Trigger(cmd::Open));
    QApplication::processEvents();
    ASSERT_NE(PatternFrame(0), nullptr);
    ASSERT_NE(PatternFrame(1), nullptr);
    EXPECT_EQ(PatternFrame(0)->geometry(), placeOfA);
    EXPECT_EQ(PatternFrame(1)->geometry(), placeOfB);

    fileAnswers = {PathIn("other.vrl")};
    ASSERT_TRUE(Trigger(cmd::Open));
    QApplication::processEvents();
    ASSERT_NE(PatternFrame(0), nullptr);
    EXPECT_NE(PatternFrame(0)->geometry(), placeOfA);
}

TEST_F(SongFileTest, OpeningAMissingFileFromTheCommandLineEndsTheProgramWithAFailure) {
    // Run is called directly for its result. The start fails before the message loop, so it
    // returns without anyone closing a window.
    EXPECT_EQ(theApp.Run({PathIn("missing.vrl")}), platform::Application::kStartFailed);
    ASSERT_EQ(boxTexts.size(), 1);
    EXPECT_TRUE(boxTexts[0].contains(QStringLiteral("missing.vrl")));
}

TEST_F(SongFileTest, AFailedOpenNamesTheReasonAndKeepsTheSongThatWasOpen) {
    WriteBytes(Folder() / "cut.vrl", FromHex("09000000 31000000")); // ends inside the drum set
    WriteBytes(Folder() / "text.vrl", {'h', 'e', 'l', 'l', 'o', '\n'});
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    const QStringList before = WindowTitles();
    ASSERT_EQ(before, (QStringList{"新規*", "Drum Pattern"}));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"missing.vrl", "ファイルが見つかりません。"},
                 {"cut.vrl", "壊れているかVorrelの曲ではありません。"},
                 {"text.vrl", "壊れているかVorrelの曲ではありません。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxTexts.clear();
        // Set for every case, since the song stays modified after each failed open and the
        // question comes again.
        boxAnswers = {platform::MessageResult::No}; // the modified song need not be saved
        fileAnswers = {PathIn(c.name)};
        ASSERT_TRUE(Trigger(cmd::Open));
        QApplication::processEvents();
        ASSERT_FALSE(boxTexts.isEmpty());
        // Looks at the last message, because the question about the modified song comes before the
        // error.
        EXPECT_EQ(boxTexts.back(), QString::fromUtf8(c.name) + " を開けませんでした。\n" +
                                       QString::fromUtf8(c.reason));
        // The song, its pattern window and its unsaved change are still there.
        EXPECT_EQ(WindowTitles(), before);
        EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
        EXPECT_NE(GetPatternRegistry().FindPattern(0), nullptr);
    }
    // The main window's title follows the active child window, so the song window has to be in
    // front to show its name and star.
    ASSERT_TRUE(Trigger(cmd::SongToFront));
    EXPECT_EQ(MainFrame()->windowTitle(), QStringLiteral("Vorrel - 新規*"));

    // Saved, the mark goes from both titles.
    fileAnswers = {PathIn("kept.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    QApplication::processEvents();
    EXPECT_EQ(WindowTitles(), (QStringList{"kept.vrl", "Drum Pattern"}));
    EXPECT_EQ(MainFrame()->windowTitle(), QStringLiteral("Vorrel - kept.vrl"));
}

TEST_F(SongFileTest, RecentFileThatFailsToOpenLeavesTheList) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    ExitApp();
    EXPECT_NE(ReadFileBytes(Folder() / "vorrel.ini").size(), 0u);

    // Removed while the program is not running, so the next start finds an entry without a file.
    std::filesystem::remove(Folder() / "song.vrl");
    ASSERT_TRUE(StartApp());
    // The start itself does not drop the entry; that happens when opening it fails.
    ASSERT_EQ(theApp.RecentFiles().Entries(), QStringList{PathIn("song.vrl")});
    // Fills the item from the list; without this it would not yet carry the path as its text.
    MainFrame()->UpdateRecentFileMenu();
    EXPECT_EQ(Action(cmd::RecentFile)->text(), "&1 " + PathIn("song.vrl"));
    ASSERT_TRUE(Trigger(cmd::RecentFile));
    EXPECT_TRUE(theApp.RecentFiles().Entries().isEmpty());
    // The song that was open stays.
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("新規")});
}

TEST_F(SongFileTest, OpeningARecentFileAsksAboutTheModifiedSongFirst) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    // The first entry is song.vrl itself, so the command below opens the song that is already
    // open.
    MainFrame()->UpdateRecentFileMenu();

    boxAnswers = {platform::MessageResult::Cancel};
    ASSERT_TRUE(Trigger(cmd::RecentFile));
    EXPECT_EQ(boxTexts.size(), 1);
    // After Cancel the pattern and the star are still there.
    EXPECT_EQ(WindowTitles(), (QStringList{"song.vrl*", "Drum Pattern"}));
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());

    boxAnswers = {platform::MessageResult::No};
    ASSERT_TRUE(Trigger(cmd::RecentFile));
    QApplication::processEvents();
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("song.vrl")});
    // The file was saved before the pattern was added, so reading it again gives a song without
    // patterns.
    EXPECT_TRUE(GetPatternRegistry().Patterns().empty());
}

TEST_F(SongFileTest, FileDialogsOpenInTheSongsFolderAndProposeItsName) {
    std::filesystem::create_directories(Folder() / "songs");
    std::filesystem::create_directories(Folder() / "other");
    const QString songs = PathIn("songs");
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("songs/beat.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    // A song that was never saved proposes its title with the suffix added.
    EXPECT_EQ(fileRequests.back().initialName, QStringLiteral("新規.vrl"));

    // The one answer was used up by the save, so this dialog and the next two are cancelled. Their
    // requests are recorded all the same, and those are what the test reads.
    ASSERT_TRUE(Trigger(cmd::ExportMidi)); // cancelled
    EXPECT_EQ(fileRequests.back().folder, songs);
    // The song's name with its suffix exchanged for that of the export.
    EXPECT_EQ(fileRequests.back().initialName, QStringLiteral("beat.mid"));
    ASSERT_TRUE(Trigger(cmd::SaveAs));
    EXPECT_EQ(fileRequests.back().folder, songs);
    EXPECT_EQ(fileRequests.back().initialName, QStringLiteral("beat.vrl"));
    ASSERT_TRUE(Trigger(cmd::Open));
    EXPECT_EQ(fileRequests.back().folder, songs);

    // Without a song, the folder of the last file chosen.
    ASSERT_TRUE(Trigger(cmd::Close));
    fileAnswers = {PathIn("other/missing.vrl")};
    ASSERT_TRUE(Trigger(cmd::Open));
    // The request was made before missing.vrl was chosen, so it still starts in the song's folder.
    EXPECT_EQ(fileRequests.back().folder, songs);
    ASSERT_TRUE(Trigger(cmd::Open));
    // The open failed, but choosing the file was enough to move the next dialog to its folder.
    EXPECT_EQ(fileRequests.back().folder, PathIn("other"));
}

TEST_F(SongFileTest, MidiExport) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("song.mid")};
    ASSERT_TRUE(Trigger(cmd::ExportMidi));
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].filter, QStringLiteral("MIDI File(*.mid)"));
    EXPECT_EQ(fileRequests[0].defaultSuffix, QStringLiteral("mid"));
    EXPECT_EQ(fileRequests[0].initialName, QStringLiteral("新規.mid"));
    // The file is checked by its size of 54 bytes alone, not by its contents.
    EXPECT_EQ(ReadFileBytes(Folder() / "song.mid").size(), 54u);
    EXPECT_TRUE(boxTexts.empty());

    fileAnswers = {PathIn("missing/song.mid")};
    ASSERT_TRUE(Trigger(cmd::ExportMidi));
    EXPECT_EQ(boxTexts, QStringList{QStringLiteral("保存できなかったす\n"
                                                   "保存先のフォルダがありません。")});
    // A failed export must not create the folder it lacked.
    EXPECT_FALSE(std::filesystem::exists(Folder() / "missing"));

    ASSERT_TRUE(Trigger(cmd::ExportMidi)); // cancelled
    // Cancelling adds no message; the one counted is from the failed export above.
    EXPECT_EQ(boxTexts.size(), 1);
}

TEST_F(SongFileTest, MidiExportNeverOverwritesTheOpenSongsFile) {
    ASSERT_TRUE(StartApp());
    fileAnswers = {PathIn("song.vrl")};
    ASSERT_TRUE(Trigger(cmd::Save));
    const std::filesystem::path song = Folder() / "song.vrl";
    const std::vector<std::uint8_t> saved = ReadFileBytes(song);
    // The target is relative and is resolved from the folder of the link, so link.mid leads to the
    // song file beside it.
    std::filesystem::create_symlink("song.vrl", Folder() / "link.mid");

    // The first name is the song's own path, the second differs from it and reaches the same file.
    // Comparing names would catch the first and miss the second.
    for (const char* name : {"song.vrl", "link.mid"}) {
        boxTexts.clear();
        fileAnswers = {PathIn(name)};
        ASSERT_TRUE(Trigger(cmd::ExportMidi));
        EXPECT_EQ(boxTexts,
                  QStringList{QStringLiteral("保存できなかったす\n書き出し元と同じファイルです。")})
            << name;
    }
    EXPECT_EQ(ReadFileBytes(song), saved);
    // The link must not have been replaced by an ordinary file either.
    EXPECT_TRUE(std::filesystem::is_symlink(Folder() / "link.mid"));
}

} // namespace
