#include "platform/sound/MidiSettings.h"

#include "platform/io/FileLocations.h"
#include "platform/io/IniFile.h"
#include "platform/sound/SoundFont.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

constexpr const char* kSection = "MIDI";

bool EqualsIgnoringCase(const std::string& text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
}

} // namespace

MidiSettings ReadMidiSettings(const IniFile& file) {
    MidiSettings settings;
    if (EqualsIgnoringCase(file.GetString(kSection, "OUTPUT", "SYNTH"), "ALSA")) {
        settings.output = MidiSettings::Output::AlsaSequencer;
    }
    settings.destination = file.GetString(kSection, "DESTINATION", "");
    settings.soundFont = ResolveSoundFont(file.GetString(kSection, "SOUNDFONT", ""));
    return settings;
}

MidiSettings ReadProgramMidiSettings() {
    return ReadMidiSettings(IniFile(LocateProgramFiles().settingsFile));
}

} // namespace platform
