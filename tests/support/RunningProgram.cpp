/*
 * Drives the program object theApp through start, commands and end on behalf of the tests.
 * TriggerCommand() runs a command's action while a queued callback works the modal dialog it
 * opens; StartFreshSong() builds on it and needs a started program.
 */
#include "tests/support/RunningProgram.h"

#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "res/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

bool StartProgram(const std::filesystem::path& program, const QStringList& arguments) {
    theApp.SetProgramFile(program);
    const bool started = theApp.Start(arguments);
    QCoreApplication::processEvents();
    return started;
}

void EndProgram() {
    theApp.ExitInstance();
}

void TriggerCommand(int command, const std::function<void(QDialog&)>& user) {
    // Shared with the timer, which runs inside the dialog's own event loop.
    auto worked = std::make_shared<bool>(!user);
    if (user) {
        // Must be queued before the trigger, which does not return while a modal dialog runs.
        QTimer::singleShot(0, [worked, user, command] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "command " << command << " opened no dialog";
                return;
            }
            user(*dialog);
            *worked = true;
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog of command " << command << " was left open";
                // A dialog left open would keep trigger() from returning and hang the test.
                dialog->reject();
            }
        });
    }
    // A disabled action ignores trigger(), so the states are brought up to date first.
    theApp.Commands().UpdateAll();
    QAction* action = theApp.Commands().Action(command);
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(*worked) << "command " << command << " opened no modal dialog";
}

void StartFreshSong() {
    if (SongDocument* song = theApp.GetSongDocument()) {
        song->SetModifiedFlag(false);
    }
    TriggerCommand(cmd::NewData);
    QCoreApplication::processEvents();
    // processEvents() does not deliver deferred deletes, so objects waiting on deleteLater() are
    // destroyed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(theApp.GetSongDocument(), nullptr);
}
