#pragma once
// Which MIDI output the program plays on: section "MIDI" of the settings file.
//
//   [MIDI]
//   OUTPUT=SYNTH        built-in synth (the default), or ALSA for the sequencer port "Vorrel"
//   DESTINATION=name    ALSA: connect the port at open to the first port whose name holds this
//   SOUNDFONT=path      built-in synth: the sound font (default: the system's GM font)

#include <filesystem>
#include <string>

namespace platform {

class IniFile;

struct MidiSettings {
    enum class Output { BuiltInSynth, AlsaSequencer };

    Output output = Output::BuiltInSynth;
    std::string destination;
    std::filesystem::path soundFont; // resolved: never empty
};

// A missing section or missing keys give the defaults; an OUTPUT other than "ALSA" (in any case)
// selects the built-in synth.
MidiSettings ReadMidiSettings(const IniFile& settingsFile);

// From the running program's settings file (LocateProgramFiles), read afresh.
MidiSettings ReadProgramMidiSettings();

} // namespace platform
