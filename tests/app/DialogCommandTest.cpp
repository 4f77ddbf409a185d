/*
 * Before each test, records devices, empties the presets, starts a fresh song and clears earlier
 * messages.
 */
#include "DialogCommandTest.h"

#include "tests/support/RunningProgram.h"

void DialogCommandTest::SetUp() {
    RecordDevicesAndEmptyPresets(PresetFolder());
    StartFreshSong();
    messages.clear();
}

void DialogCommandTest::Trigger(int command, const std::function<void(QDialog&)>& user) {
    TriggerCommand(command, user);
}
