#pragma once
// The running program for the editor tests: the application started once per test process in
// a temporary program folder (with an empty "preset" folder), a fresh song before every test,
// and message boxes answered from a script while their texts are recorded.

#include "platform/ui/MessageBox.h"

#include <QString>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

class CDrumMainView;
class CGridCtrl;
class CVorrelView;

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static std::filesystem::path ProgramFolder();
    static std::filesystem::path PresetFolder() { return ProgramFolder() / "preset"; }

    // Runs a menu or toolbar command as the user picks it.
    static void Trigger(int command);
    // Lets closed windows and documents go.
    static void ProcessDeferred();

    static CDrumMainView& SongView();
    // Adds a pattern with the song window active (command 57600) and returns its window.
    static CVorrelView& AddPattern();
    // The window of pattern `id`, or nullptr.
    static CVorrelView* PatternView(int id);

    static void Click(CGridCtrl& grid, int row, int col, Qt::MouseButton button = Qt::LeftButton);
    // Moves the focus to the cell, types `text` over it and presses Enter.
    static void TypeIntoCell(CGridCtrl& grid, int row, int col, const QString& text);

    // The next message boxes are answered with these (then OK), and their texts recorded.
    std::deque<platform::MessageResult> answers;
    std::vector<QString> messages;
};
