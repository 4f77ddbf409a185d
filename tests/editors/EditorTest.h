#pragma once
// The running program for the editor tests: the application started once per test process in
// a temporary program folder (with an empty "preset" folder), a fresh song before every test,
// message boxes answered from a script while their texts are recorded, and file dialogs
// cancelled.

#include "platform/ui/MessageBox.h"

#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

class CDrumMainView;
class CGridCtrl;
class CVorrelView;
class QDialog;

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path ProgramFolder();
    static std::filesystem::path PresetFolder() { return ProgramFolder() / "preset"; }

    // Runs a menu or toolbar command as the user picks it.
    static void Trigger(int command);
    // Runs `command`; `user` works the modal dialog it opens and must close it.
    static void Trigger(int command, const std::function<void(QDialog&)>& user);
    // Lets closed windows and documents go.
    static void ProcessDeferred();

    static CDrumMainView& SongView();
    // Adds a pattern with the song window active (command 57600) and returns its window.
    static CVorrelView& AddPattern();
    // The window of pattern `id`, or nullptr.
    static CVorrelView* PatternView(int id);

    // The main window becomes the active window, as when the user works in it.
    static void ActivateMainWindow();

    static void Click(CGridCtrl& grid, int row, int col, Qt::MouseButton button = Qt::LeftButton);
    // Moves the focus to the cell and types `text` over it, leaving the edit open.
    static void StartTypingIntoCell(CGridCtrl& grid, int row, int col, const QString& text);
    // The same, then presses Enter.
    static void TypeIntoCell(CGridCtrl& grid, int row, int col, const QString& text);
    // Clicks item `index` of the pattern list.
    static void ClickListItem(int index);
    // Right-clicks item `index` of the pattern list and picks `entry` of the menu that opens
    // ("" closes it).
    static void RightClickListItem(int index, const QString& entry);

    // The next message boxes are answered with these (then OK), and their texts recorded.
    std::deque<platform::MessageResult> answers;
    std::vector<QString> messages;
};
