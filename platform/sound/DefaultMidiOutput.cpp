#include "platform/sound/DefaultMidiOutput.h"

#include "platform/sound/AlsaSequencerPort.h"
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/MidiSettings.h"

#include <mutex>

namespace platform {

namespace {

std::mutex g_openerMutex;
MidiOutputOpener g_opener;

MidiOutputOpener ReplacementOpener() {
    std::lock_guard lock(g_openerMutex);
    return g_opener;
}

} // namespace

std::unique_ptr<MidiOutput> OpenDefaultMidiOutput() {
    if (const MidiOutputOpener opener = ReplacementOpener()) {
        return opener();
    }
    const MidiSettings settings = ReadProgramMidiSettings();
    if (settings.output == MidiSettings::Output::AlsaSequencer) {
        return OpenAlsaSequencerPort(settings.destination);
    }
    return BuiltInSynth::Instance().Open(settings.soundFont);
}

void WarmUpDefaultMidiOutput() {
    if (ReplacementOpener()) {
        return;
    }
    const MidiSettings settings = ReadProgramMidiSettings();
    if (settings.output == MidiSettings::Output::BuiltInSynth) {
        BuiltInSynth::Instance().WarmUp(settings.soundFont);
    }
}

void SetDefaultMidiOutputOpener(MidiOutputOpener opener) {
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

} // namespace platform
