#include "app/FileCommands.h"

#include "app/ExportCommands.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "model/SongModel.h"
#include "platform/ui/Document.h"
#include "songdata/PatternRegistry.h"
#include "songdata/SongData.h"

#include <QStatusBar>
#include <algorithm>
#include <optional>
#include <vector>

void FileCommands::NewSong() {
    if (CloseAfterSaveQuestion()) {
        StartNewSong();
    }
}

void FileCommands::Open() {
    if (app_.SaveAllModified()) {
        app_.OnFileOpen(FolderOfSong(app_.GetSongDocument()));
    }
}

void FileCommands::OpenRecent(int index) {
    // Asked first, unlike a plain reopen: picking a recent file would otherwise drop the
    // unsaved song without a word.
    if (app_.SaveAllModified()) {
        app_.OnOpenRecentFile(index);
    }
}

void FileCommands::Close() {
    CloseAfterSaveQuestion();
}

void FileCommands::Save() {
    if (SongDocument* document = app_.GetSongDocument()) {
        document->DoFileSave();
    }
}

void FileCommands::SaveAs() {
    if (SongDocument* document = app_.GetSongDocument()) {
        document->DoSave(QString());
    }
}

platform::Document* FileCommands::OpenSongFile(const QString& path, bool addToRecentFiles) {
    SongFile song;
    const std::optional<platform::DocumentFileRead> read = platform::ReadDocumentFile(
        path, [&song](platform::Archive& archive) { song.Read(archive); });
    if (!read) {
        return nullptr; // the song that is open stays
    }
    CloseWithoutAsking();
    song.Install();
    platform::Document* document = app_.Windows().OpenSongWindow(*read, addToRecentFiles);
    if (document == nullptr) {
        // No window can show the song (there is no main window): it goes, and the next song
        // starts from nothing.
        app_.Model().Reset();
        return nullptr;
    }
    if (app_.settings_.startup.openOnLoad) {
        OpenPatternWindows();
    }
    return document;
}

void FileCommands::OpenPatternWindows() {
    std::vector<PatternPtr> patterns;
    for (const auto& [id, pattern] : GetPatternRegistry().Patterns()) {
        patterns.push_back(pattern);
    }
    // A window each for the first few: a song of a thousand patterns would keep the window busy
    // for seconds and bury the song window; the rest are in the pattern list.
    constexpr std::size_t kMostWindowsAtOpen = 16;
    const std::size_t count = patterns.size();
    for (std::size_t i = 0; i < std::min(count, kMostWindowsAtOpen); ++i) {
        app_.Windows().OpenPatternWindow(std::move(patterns[i]));
    }
    if (count > kMostWindowsAtOpen) {
        app_.GetMainFrame()->StatusBar()->showMessage(
            QStringLiteral("%1 個のパターンのうち最初の %2 個を開きました。"
                           "ほかのパターンはパターン一覧から開けます")
                .arg(count)
                .arg(kMostWindowsAtOpen));
    }
}

bool FileCommands::CloseAfterSaveQuestion() {
    if (!app_.SaveAllModified()) {
        return false;
    }
    CloseWithoutAsking();
    return true;
}

void FileCommands::StartNewSong() {
    app_.Windows().OpenSongWindow(std::nullopt);
}

void FileCommands::CloseWithoutAsking() {
    app_.Windows().CloseAllPatternWindows();
    app_.Windows().CloseSongWindow();
}
