#pragma once
// Reading a Standard MIDI File of format 0 or 1: its note-ons, its tempo map, its time
// signatures and its track names; everything else is read past. Running status is followed
// (also across meta and system exclusive events, which some writers rely on). A file that is
// not one, or is damaged, is refused with the reason in the user's words; nothing is allocated
// for a count or a length before the bytes it stands for have been found in the file.
//
// Threads: any thread; nothing is shared.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
class Archive;
}

// A file refused: what() is one short Japanese sentence saying why, for the second line of the
// failure message.
class MidiFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// More events than this (in all tracks together) make the file refused: no drum part holds so
// many, and reading on would only cost the user time.
constexpr std::size_t kMaxMidiEvents = 1000000;

// One note-on with a velocity above 0 (a note-on of velocity 0 ends a note, as a note-off does).
struct MidiNote {
    std::uint64_t tick = 0;
    std::uint16_t track = 0;  // index of its track chunk, from 0
    std::uint8_t channel = 0; // 0..15; channel 10 is 9
    std::uint8_t note = 0;
    std::uint8_t velocity = 0; // 1..127
};

struct MidiTempo {
    std::uint64_t tick = 0;
    std::uint32_t microsPerQuarter = 500000; // above 0
};

struct MidiMeter {
    std::uint64_t tick = 0;
    std::uint8_t numerator = 4;        // above 0
    std::uint8_t denominatorPower = 2; // the beat is a 1 / 2^power note
};

struct MidiFileContent {
    std::uint16_t format = 0;
    std::uint16_t ticksPerQuarter = 96; // above 0
    // One per track chunk read: its first track name, or empty.
    std::vector<std::string> trackNames;
    // By tick; notes of one tick in the order of their tracks, then as the track has them.
    std::vector<MidiNote> notes;
    std::vector<MidiTempo> tempos; // by tick, as notes are
    std::vector<MidiMeter> meters; // by tick, as notes are
    // The latest end-of-track event (or track end) of all tracks.
    std::uint64_t endTick = 0;
};

// Reads `path`; throws MidiFileError when it cannot be read or is refused.
MidiFileContent ReadMidiFile(const std::filesystem::path& path);
// Reads the file from the loading archive `in`, as far as the file goes; throws MidiFileError.
MidiFileContent ReadMidiFile(platform::Archive& in);
