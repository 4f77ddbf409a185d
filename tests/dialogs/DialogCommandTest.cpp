/*
 * Gives each test a new song through the program's own command. The old song's modified flag is
 * cleared before it, and messages last, so a test sees only its own.
 */
#include "DialogCommandTest.h"

#include "app/CVorrelApp.h"
#include "editors/CDrumMainDoc.h"
#include "res/CommandIds.h"
#include "tests/support/RunningProgram.h"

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
    TriggerCommand(command, user);
}
