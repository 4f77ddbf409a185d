#include "platform/sound/SoundLibraries.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <fluidsynth.h>
#include <mutex>

namespace platform {

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void PrepareSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        snd_lib_error_set_handler(IgnoreAlsaMessage);
        setenv("JACK_NO_START_SERVER", "1", 0);
    });
}

} // namespace platform
