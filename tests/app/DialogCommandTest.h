#pragma once
// The dialogs as the running program (tests/support/RunningProgram.h) opens them from its
// commands: DialogTest's recordings with the program's preset folder, a fresh song before
// every test.

#include "tests/dialogs/DialogTest.h"
#include "tests/support/RunningProgram.h"

#include <QDialog>
#include <functional>

class DialogCommandTest : public DialogTest {
public:
    static std::filesystem::path Folder() { return RunningProgramFolder(); }
    static std::filesystem::path PresetFolder() { return Folder() / "preset"; }

protected:
    void SetUp() override;

    // Runs a menu or toolbar command as the user picks it. `user` works the modal dialog the
    // command opens (the dialog must be closed by it).
    static void Trigger(int command, const std::function<void(QDialog&)>& user = {});
};
