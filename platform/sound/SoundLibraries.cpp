#include "platform/sound/SoundLibraries.h"

#include "platform/sound/PulseAudioStream.h"

#include <alsa/asoundlib.h>
#include <cstdlib>
#include <fluidsynth.h>
#include <glib.h>
#include <jack/jack.h>
#include <mutex>
#include <string_view>

namespace platform {

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void IgnoreJackMessage(const char*) {}

// libinstpatch, which FluidSynth asks about a font its own reader refused, logs its assertions
// in GLib's default domain; those are dropped, every other message of the domain is printed.
void DropInstPatchMessage(const gchar* domain, GLogLevelFlags level, const gchar* message,
                          gpointer data) {
    if (message != nullptr && std::string_view(message).starts_with("ipatch_")) {
        return;
    }
    g_log_default_handler(domain, level, message, data);
}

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
        // PulseAudio and PipeWire list every client of the program (the synth's own stream, and
        // ALSA's PulseAudio plug-in when ALSA plays through it) under the program's name and
        // icon, not the sound library's.
        setenv("PULSE_PROP_OVERRIDE", kPulseAudioClientProperties, 0);
        g_log_set_handler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL),
                          DropInstPatchMessage, nullptr);
    });
}

} // namespace platform
