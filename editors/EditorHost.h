#pragma once
// What the editors and the pattern list ask of the application: the pattern windows, the
// pattern list's place and the commands. Changes of the song go to the song model,
// never through here. The application implements it; its one instance registers itself on
// construction. User-interface thread only.

#include "platform/io/FileLocations.h"

#include <QPoint>
#include <cstdint>

class Pattern;
class PlayListener;
class QAction;
class QWidget;

class EditorHost {
public:
    // The registered host; the program has exactly one.
    static EditorHost& Get();

    // Opens the pattern's window, or activates the one that is open.
    virtual void ShowPatternWindow(const Pattern& pattern) = 0;
    virtual void ShowPatternWindowBehindSong(const Pattern& pattern) = 0;
    // The window of pattern `id` became the active one: the pattern list selects it.
    virtual void PatternWindowActivated(std::int32_t id) = 0;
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
