#pragma once
// Which MIDI output the program plays on: section "MIDI" of the settings file.
//
//   [MIDI]
//   OUTPUT=SYNTH        built-in synth (the default), or ALSA for the sequencer port "Vorrel"
//   DESTINATION=name    ALSA: connect the port to the first port whose name holds this
//   SOUNDFONT=path      built-in synth: the sound font (default: the system's GM font)
//   AUDIO=AUTO          built-in synth: the audio back end, AUTO (the default), PULSEAUDIO,
//                       ALSA or JACK

#include "platform/sound/SoundFont.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class IniFile;

struct MidiSettings {
    enum class Output { BuiltInSynth, AlsaSequencer };
    enum class Audio { Automatic, PulseAudio, Alsa, Jack };

    Output output = Output::BuiltInSynth;
    std::string destination;
    std::filesystem::path soundFont = DefaultSoundFont();
    Audio audio = Audio::Automatic;

    bool operator==(const MidiSettings&) const = default;
};

// A missing section or missing keys give the defaults, and so does an unknown value (in any case)
// of OUTPUT or AUDIO; an empty SOUNDFONT means the default font.
MidiSettings ReadMidiSettings(const IniFile& settingsFile);

// Hands every key of section "MIDI" with its value for `settings` to `set` (section, key, value),
// in the words ReadMidiSettings reads back.
using SettingSetter =
    std::function<void(std::string_view section, std::string_view key, std::string_view value)>;
void WriteMidiSettings(const MidiSettings& settings, const SettingSetter& set);

} // namespace platform
