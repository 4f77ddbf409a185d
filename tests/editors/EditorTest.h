#pragma once
// The editor tests in the running program (tests/support/RunningProgram.h): a fresh song
// before every test, message boxes answered from a script while their texts are recorded, and
// file dialogs cancelled.

#include "platform/ui/MessageBox.h"
#include "tests/support/Controls.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

class SongEditor;
class GridControl;
class PatternEditor;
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

    static SongEditor& SongView();
    // Adds a pattern with the song window active (command 57600) and returns its window.
    static PatternEditor& AddPattern();
    // The window of pattern `id`, or nullptr.
    static PatternEditor* PatternView(int id);

    // The main window becomes the active window, as when the user works in it.
    static void ActivateMainWindow();

    static void Click(GridControl& grid, int row, int col, Qt::MouseButton button = Qt::LeftButton);
    // Clicks the cell unless it has the focus already.
    static void FocusCell(GridControl& grid, int row, int col);
    // Moves the focus to the cell and types `text` over it, leaving the edit open.
    static void StartTypingIntoCell(GridControl& grid, int row, int col, const QString& text);
    // The same, then presses Enter.
    static void TypeIntoCell(GridControl& grid, int row, int col, const QString& text);
    // Moves the focus to the cell, opens its editor with Enter, adds `text` after the cell's
    // text as an input method does (CommitText) and presses Enter.
    static void AppendToCell(GridControl& grid, int row, int col, const QString& text);
    // Commits `text` at the cursor of `widget` in one piece, as an input method does; a
    // character beyond U+FFFF (an emoji) arrives whole, never as two halves.
    static void CommitText(QWidget& widget, const QString& text);
    // Clicks item `index` of the pattern list.
    static void ClickListItem(int index);
    // Right-clicks item `index` of the pattern list and picks `entry` of the menu that opens
    // ("" closes it).
    static void RightClickListItem(int index, const QString& entry);
    // Right-clicks `widget` at `at` and picks `entry` of the context menu that opens ("" closes
    // it).
    static void RightClickWithMenu(QWidget& widget, QPoint at, const QString& entry);

    // The warning for a typed character that the song file cannot hold.
    static QString UnsavableMessage(const QString& character) {
        return "「" + character + "」はファイルに保存できない文字です。";
    }

    // The next message boxes are answered with these (then OK), and their texts recorded.
    std::deque<platform::MessageResult> answers;
    std::vector<QString> messages;
};
