#pragma once
// The application's commands, one row each: where the menu shows it and with which text and
// keys, its toolbar picture, when it is enabled, whether it is checked, and the application's
// handler. The menus, the toolbar, the status-bar prompts (string table, by id) and the enable
// rules are all built from this table. User-interface thread only.

#include <span>

class VorrelApp;

namespace command {

enum class Menu { None, File, Edit, Drum, Window, Help };

enum class Enable {
    Always,
    NeedsSong,    // a song document is open
    NeedsWindows, // the main window holds a child window
    NeedsUndo,    // a song is open whose history has a step to take back
    NeedsRedo,    // ... or one to do again
    ActiveView,   // disabled unless the active view enables it
};

struct Row {
    int id;
    Menu menu;
    // The menu text, with the key the menu shows after a tab; nullptr for a toolbar button
    // alone.
    const char* menuText;
    // A separator comes before the item in its menu.
    bool menuGroupStart;
    // A second key, beside the one of the menu text; nullptr for none.
    const char* moreKeys;
    // The picture in the toolbar strip, left to right, or -1 when not on the toolbar; a
    // separator comes before the button when `toolbarGroupStart`.
    int toolbarPicture;
    bool toolbarGroupStart;
    Enable enable;
    bool checkable;
    // nullptr: the active view, its document or the platform handles it.
    void (*handler)(VorrelApp& app);
};

// The rows in menu order; the recent-file entries of the file menu come before its row of
// cmd::Exit.
std::span<const Row> Table();
// The row of command `id`, or nullptr.
const Row* Find(int id);

} // namespace command
