/*
 * Translates between the settings file's words and MidiSettings. Reading starts from a default
 * object and overwrites only what the file gives, so unknown words fall back by themselves. One
 * table serves both directions for the audio back end, which keeps the written words readable.
 */
#include "platform/sound/MidiSettings.h"

#include "platform/io/IniFile.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace platform {

namespace {

constexpr const char* kSection = "MIDI";

struct AudioWord {
    MidiSettings::Audio audio;
    std::string_view word;
};
// Needs a row for each Audio value, since WordOf dereferences its search result unchecked.
constexpr AudioWord kAudioWords[] = {
    {MidiSettings::Audio::Automatic, "AUTO"},
    {MidiSettings::Audio::PulseAudio, "PULSEAUDIO"},
    {MidiSettings::Audio::Alsa, "ALSA"},
    {MidiSettings::Audio::Jack, "JACK"},
};

bool EqualsIgnoringCase(const std::string& text, std::string_view word) {
    // Given both ends of both ranges, std::equal also compares lengths, so "ALS" does not match
    // "ALSA".
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        // toupper is undefined for negative values, which a plain char can hold for non-ASCII
        // text.
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
}

MidiSettings::Audio AudioFromWord(const std::string& text) {
    const auto* found = std::ranges::find_if(
        kAudioWords, [&](const auto& entry) { return EqualsIgnoringCase(text, entry.word); });
    return found == std::end(kAudioWords) ? MidiSettings::Audio::Automatic : found->audio;
}

std::string_view WordOf(MidiSettings::Audio audio) {
    return std::ranges::find(kAudioWords, audio, &AudioWord::audio)->word;
}

} // namespace

MidiSettings ReadMidiSettings(const IniFile& file) {
    MidiSettings settings;
    if (EqualsIgnoringCase(file.GetString(kSection, "OUTPUT", "SYNTH"), "ALSA")) {
        settings.output = MidiSettings::Output::AlsaSequencer;
    }
    settings.destination = file.GetString(kSection, "DESTINATION", "");
    // Keeps the default font set by the member initializer instead of replacing it with an empty
    // path.
    if (const std::string font = file.GetString(kSection, "SOUNDFONT", ""); !font.empty()) {
        settings.soundFont = font;
    }
    settings.audio = AudioFromWord(file.GetString(kSection, "AUDIO", "AUTO"));
    return settings;
}

void WriteMidiSettings(const MidiSettings& settings, const SettingSetter& set) {
    set(kSection, "OUTPUT",
        settings.output == MidiSettings::Output::AlsaSequencer ? "ALSA" : "SYNTH");
    set(kSection, "DESTINATION", settings.destination);
    set(kSection, "SOUNDFONT", settings.soundFont.string());
    set(kSection, "AUDIO", WordOf(settings.audio));
}

} // namespace platform
