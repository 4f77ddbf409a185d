#include "DialogCommandTest.h"

#include "app/CVorrelApp.h"
#include "editors/CDrumMainDoc.h"
#include "res/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <memory>

void DialogCommandTest::SetUp() {
    RecordDevicesAndEmptyPresets(PresetFolder());
    if (CDrumMainDoc* song = theApp.GetSongDocument()) {
        song->SetModifiedFlag(false);
    }
    Trigger(cmd::NewData);
    ProcessDeferred();
    ASSERT_NE(theApp.GetSongDocument(), nullptr);
    messages.clear();
}

void DialogCommandTest::Trigger(int command, const std::function<void(QDialog&)>& user) {
    // Shared with the timer, which runs inside the dialog's own event loop.
    auto worked = std::make_shared<bool>(!user);
    if (user) {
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
                dialog->reject();
            }
        });
    }
    theApp.Commands().UpdateAll();
    QAction* action = theApp.Commands().Action(command);
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(*worked) << "command " << command << " opened no modal dialog";
}
