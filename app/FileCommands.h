#pragma once
// The song's file commands: a new song, open (in the song's folder), a recent file, close,
// save and save as. Each that would drop a modified song asks to save it first; opening a song
// file closes the windows of the song before it and, when the start-up option says so, opens
// windows of its patterns. User-interface thread only.

#include <QString>

class VorrelApp;

namespace platform {
class Document;
}

class FileCommands {
public:
    explicit FileCommands(VorrelApp& app) : app_(app) {}

    void NewSong();
    void Open();
    // Recent-file entry `index` (0-based).
    void OpenRecent(int index);
    void Close();
    void Save();
    void SaveAs();

    // The song of file `path` in place of the one that is open (which is not asked about),
    // its path in the recent-file list when `addToRecentFiles`. The file is read once, before
    // the open song closes: nullptr when it cannot be read, and the open song stays as it was.
    platform::Document* OpenSongFile(const QString& path, bool addToRecentFiles);
    // Asks to save the song first, as 開く does, then closes it; false when the user cancelled
    // and the song stays.
    bool CloseAfterSaveQuestion();
    // The window of a new song, without asking about the one that is open.
    void StartNewSong();

private:
    // Closes every window without asking; the song data are emptied as the song closes.
    void CloseWithoutAsking();
    // The windows of the patterns of the song just opened, as the start-up option says.
    void OpenPatternWindows();

    VorrelApp& app_;
};
