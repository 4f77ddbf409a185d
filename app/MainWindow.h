#pragma once
// The main window: menu 128, toolbar 128, status bar and the MDI area.

#include "platform/ui/MdiFrame.h"

#include <QPoint>

class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

namespace command {
struct Row;
}

class MainWindow : public platform::MdiFrame {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // Builds menu, toolbar and status bar and shows the title window; false when a part
    // cannot be made.
    bool LoadFrame();

    // Screen point for the pattern list's top-right corner: the window's right edge and the
    // toolbar's bottom edge, each less the 3-D edge width.
    QPoint GetPatternListAnchor() const;
    // Presses or releases toolbar button 32772 (the menu item 32772 shows the same check).
    void SetPatternListButton(bool pressed);

    QToolBar* ToolBar() const { return toolBar_; }
    QStatusBar* StatusBar() const { return statusBar_; }
    // The status bar's pane of the play position shows `text`; an empty text hides it.
    void ShowPlayPosition(const QString& text);

    // The recent-file entries are enabled when they name a file.
    std::optional<bool> IsCommandEnabled(int id) const override;
    // Shows the recent-file list (or its placeholder) in the file menu.
    void UpdateRecentFileMenu();

private:
    // The menus from the command table.
    void BuildMenu();
    void AddMenuItem(QMenu& menu, const command::Row& row);
    void AddRecentFileEntries(QMenu& file);
    bool BuildToolBar();
    // The song's tempo at the toolbar's end: typed (applied on Enter) or stepped, each change
    // one undoable edit; it follows the song as edits, undo and opened songs change it.
    void AddTempoBox();
    void BuildStatusBar();

    QToolBar* toolBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* playPosition_ = nullptr;
};
