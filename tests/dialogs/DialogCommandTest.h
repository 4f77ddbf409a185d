#pragma once
// The dialogs as the running program opens them from its commands: the application started
// once per test process in DialogTest's folder (no start-up solo), a fresh song before every
// test.

#include "DialogTest.h"

#include <QDialog>
#include <functional>

class DialogCommandTest : public DialogTest {
protected:
    void SetUp() override;

    // Runs a menu or toolbar command as the user picks it. `user` works the modal dialog the
    // command opens (the dialog must be closed by it).
    static void Trigger(int command, const std::function<void(QDialog&)>& user = {});
};
