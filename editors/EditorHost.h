#pragma once
// What the editors and the pattern list ask of the application: the song document, the pattern
// windows, the pattern list and the commands. The application implements it; its one instance
// registers itself on construction. User-interface thread only.

#include "platform/io/FileLocations.h"

#include <QPoint>
#include <memory>

class SongDocument;
class PatternListWindow;
class Pattern;
class PlayListener;
class QAction;
class QUndoCommand;
class QWidget;

class EditorHost {
public:
    // The registered host; the program has exactly one.
    static EditorHost& Get();

    virtual SongDocument* GetSongDocument() const = 0;
    // Takes `change`, already made to the song data, as the newest step of the song's history:
    // the song becomes modified. Without a song document the change is only in the data.
    virtual void RecordSongChange(std::unique_ptr<QUndoCommand> change) = 0;
    virtual void ShowPatternWindow(const Pattern& pattern) = 0;
    virtual void ShowPatternWindowBehindSong(const Pattern& pattern) = 0;
    virtual void CloseAllPatternWindows() = 0;
    // Closes the pattern's window and removes it from the registry, a step of the history.
    virtual void DeletePattern(const Pattern& pattern) = 0;
    // The pattern list window, or nullptr.
    virtual PatternListWindow* GetPatternList() const = 0;
    virtual void RefreshPatternList() = 0;
    // The window the pattern list floats above and the point its top right corner starts at;
    // none before the main window exists.
    virtual QWidget* PatternListOwner() const = 0;
    virtual QPoint PatternListAnchor() const = 0;
    // The toolbar button of the pattern list shows `shown`.
    virtual void SetPatternListButton(bool shown) = 0;
    // The menu and toolbar action of command `id`, or nullptr.
    virtual QAction* CommandAction(int id) = 0;
    // Runs command `id` as the application routes it; false when nothing handles it.
    virtual bool OnCommand(int id) = 0;
    // Where the settings file, the presets and startup.pat are.
    virtual const platform::FileLocations& Files() const = 0;
    // What the plays of the pattern windows tell their positions to, and ask whether to loop.
    virtual PlayListener* GetPlayListener() = 0;

protected:
    EditorHost();
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;
};
