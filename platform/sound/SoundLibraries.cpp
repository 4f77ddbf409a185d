#include "platform/sound/SoundLibraries.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <fluidsynth.h>
#include <jack/jack.h>
#include <mutex>

namespace platform {

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void IgnoreJackMessage(const char*) {}

} // namespace

void PrepareSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        snd_lib_error_set_handler(IgnoreAlsaMessage);
        // Without this, each try of the JACK output with no server running prints two lines.
        jack_set_error_function(IgnoreJackMessage);
        jack_set_info_function(IgnoreJackMessage);
        setenv("JACK_NO_START_SERVER", "1", 0);
    });
}

} // namespace platform
