#pragma once
// The windows of the song: finds, opens, activates and closes the song window and the pattern
// windows, and places the pattern list. It is what the editors ask of the application
// (EditorHost), passing the commands, the file locations and the play listener on to the
// application. User-interface thread only.

#include "editors/EditorHost.h"
#include "platform/ui/Document.h"
#include "songdata/PatternRegistry.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

class MainWindow;
class PatternDocument;
class PatternListWindow;
class SongDocument;
class SongModel;
class VorrelApp;

namespace platform {
class DocTemplate;
} // namespace platform

class WindowCoordinator : public EditorHost {
public:
    explicit WindowCoordinator(VorrelApp& app) : app_(app) {}

    // The templates of the two kinds of window, the song model and the pattern list, from
    // InitInstance on; all null again at ExitInstance.
    void Attach(platform::DocTemplate* songs, platform::DocTemplate* patterns, SongModel* model,
                PatternListWindow* list);

    // The song document, or nullptr.
    SongDocument* GetSongDocument() const;
    // The song window of a new song (nothing read) or of the song file `read`, which is in the
    // song data already, its path in the recent-file list when `addToRecentFiles`; nullptr
    // when it fails.
    platform::Document* OpenSongWindow(const std::optional<platform::DocumentFileRead>& read,
                                       bool addToRecentFiles = true);
    void ActivateSongWindow();
    // Closes the song window, which empties the song data.
    void CloseSongWindow();

    PatternDocument* FindPatternDocument(int id) const;
    // Opens the pattern's window, or activates the one that is open.
    void ShowPatternWindow(const Pattern& pattern) override;
    void ShowPatternWindowBehindSong(const Pattern& pattern) override;
    // Opens a window of `pattern`, a registered pattern; where the pattern's window was when
    // this song file was last closed in this run, it opens there again.
    void OpenPatternWindow(PatternPtr pattern);
    // A new pattern in a window of its own.
    void OpenNewPatternWindow();
    // Closes the pattern windows, keeping their places for the song file's next opening in this
    // run.
    void CloseAllPatternWindows();

    void PatternWindowActivated(std::int32_t id) override;
    QWidget* PatternListOwner() const override;
    QPoint PatternListAnchor() const override;
    void SetPatternListButton(bool shown) override;
    QAction* CommandAction(int id) override;
    bool OnCommand(int id) override;
    const platform::FileLocations& Files() const override;
    PlayListener* GetPlayListener() override;

private:
    // The song file's path, the key of its pattern windows' places; empty for a new song.
    QString SongPath() const;

    VorrelApp& app_;
    platform::DocTemplate* songs_ = nullptr;
    platform::DocTemplate* patterns_ = nullptr;
    SongModel* model_ = nullptr;
    PatternListWindow* list_ = nullptr;
    // Per song file, the pattern windows' places (by pattern id) when it was last closed. Kept
    // only while the program runs: the song file has no room for them.
    std::map<QString, std::map<std::int32_t, QRect>> patternPlaces_;
};
