#pragma once

namespace platform {

// Makes the kernel wake the calling thread from its sleeps as close to the requested time as it
// can (the default slack lets a sleep run 50 microseconds long). For threads that time notes.
void UseMinimalTimerSlack();

} // namespace platform
