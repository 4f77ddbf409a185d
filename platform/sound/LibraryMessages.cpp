/*
 * Swaps the process-wide log hooks of FluidSynth and ALSA for none and for an empty function;
 * call_once makes concurrent first callers wait until both are set.
 */
#include "platform/sound/LibraryMessages.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <mutex>

namespace platform {

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void SilenceSoundLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        snd_lib_error_set_handler(IgnoreAlsaMessage);
    });
}

} // namespace platform
