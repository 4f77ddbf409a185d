/*
 * Sends each open to the replacement opener if one is set, else to the ALSA port or the built-in
 * synth as the settings select. Both choices are copied out under one mutex, so no lock is held
 * while an output opens, and a change affects only later calls.
 */
#include "platform/sound/DefaultMidiOutput.h"

#include "platform/sound/AlsaSequencerPort.h"
#include "platform/sound/BuiltInSynth.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex; // guards the two below
MidiOutputOpener g_opener;
MidiSettings g_settings;

// Returns a copy to be called unlocked: an opener that called a setter here would otherwise lock
// the mutex twice.
MidiOutputOpener ReplacementOpener() {
    std::lock_guard lock(g_mutex);
    return g_opener;
}

MidiSettings CurrentSettings() {
    std::lock_guard lock(g_mutex);
    return g_settings;
}

} // namespace

std::unique_ptr<MidiOutput> OpenDefaultMidiOutput() {
    if (const MidiOutputOpener opener = ReplacementOpener()) {
        return opener();
    }
    const MidiSettings settings = CurrentSettings();
    if (settings.output == MidiSettings::Output::AlsaSequencer) {
        return OpenAlsaSequencerPort(settings.destination);
    }
    return BuiltInSynth::Instance().Open(settings);
}

void WarmUpDefaultMidiOutput() {
    if (ReplacementOpener()) {
        return;
    }
    const MidiSettings settings = CurrentSettings();
    if (settings.output == MidiSettings::Output::BuiltInSynth) {
        BuiltInSynth::Instance().WarmUp(settings);
        return;
    }
    try {
        // Opens on the calling thread, unlike the synth's background load; other exceptions pass
        // through.
        OpenAlsaSequencerPort(settings.destination);
    } catch (const MidiOutputError&) {
        // The first play opens it again and reports.
    }
}

void SetDefaultMidiSettings(MidiSettings settings) {
    std::lock_guard lock(g_mutex);
    g_settings = std::move(settings);
}

void SetMidiOutputStatusHandler(std::function<void(const std::string&)> onStatus) {
    // Registered whichever output is selected, so a later switch to the synth finds it in place.
    BuiltInSynth::Instance().SetStatusHandler(std::move(onStatus));
}

void SetDefaultMidiOutputOpener(MidiOutputOpener opener) {
    std::lock_guard lock(g_mutex);
    g_opener = std::move(opener);
}

} // namespace platform
