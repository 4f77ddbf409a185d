#pragma once
// A Standard MIDI File's drum part as patterns and song rows: one row per bar of the file's own
// time signatures, each bar quantised to the division that fits its notes, identical bars
// sharing one pattern, with a report of what was done. The file is read with ReadMidiFile
// (MidiFileReader.h); the import is worked out apart from the song data, and only then placed
// into them (ReplaceSongData, or PlanAddition and AddToSongData), so that a refused file
// changes nothing.
//
// Threads: the user-interface thread (or the command line's main thread), the one that changes
// song data; the placing functions take SongDataMutex().

#include "playback/MidiFileReader.h"
#include "songdata/DrumInstrument.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class DrumSet;

// More bars than this make the file refused: a song of them plays for days.
constexpr std::size_t kMaxImportBars = 100000;

// A part of the file that can be taken as the drums.
struct DrumPart {
    // Channel 10 of every track together; otherwise `channel` of track `track` alone.
    bool channel10 = true;
    std::uint16_t track = 0;
    std::uint8_t channel = 9; // 0..15
    // Its notes in the percussion table's range, 35..81.
    std::size_t percussionNotes = 0;
    // "チャンネル10", or "トラック2「Drums」のチャンネル1" (track and channel counted from 1).
    std::string description;
};

// The parts that can be the drums, the one to take first: channel 10 when the file has notes
// there; otherwise each channel of each track with notes in the percussion range, most such
// notes first. Empty when the file has no such note.
std::vector<DrumPart> FindDrumParts(const MidiFileContent& content);

// The first of FindDrumParts; throws MidiFileError when there is none.
DrumPart FirstDrumPart(const MidiFileContent& content);

// The velocity from which a note is strong: halfway between the song's two velocities, so that a
// note is strong when it is nearer to the strong velocity (a tie counts as strong).
std::int32_t DefaultStrongSplit(std::int32_t strongVelocity, std::int32_t weakVelocity);

// How the notes' velocities become hits: strong from `strongSplit` on, weak below it; a velocity
// other than the one the song plays the hit's level at stays the hit's own.
struct ImportVelocities {
    std::int32_t strongVelocity = 127; // the song's
    std::int32_t weakVelocity = 67;    // the song's
    std::int32_t strongSplit = 97;
};

// What the import did, in figures.
struct ImportReport {
    std::string fileName;
    std::string part; // the DrumPart's description
    // There was no channel 10: the part with the most notes in the percussion range was taken.
    bool partByMostNotes = false;
    std::size_t bars = 0;
    std::size_t patterns = 0;
    std::size_t notesPlaced = 0;         // notes of the percussion table, each now a hit
    std::size_t notesMerged = 0;         // of those, notes that fell onto a hit of the same note
    std::size_t notesMoved = 0;          // of those, notes that quantising moved
    double largestShiftMs = 0;           // the longest such move
    std::size_t hitsWithOwnVelocity = 0; // hits (in every bar) keeping a velocity of their own
    std::size_t notesOutsideTable = 0;   // notes of the part that the percussion table lacks
    std::size_t notesOfOtherParts = 0;   // notes of the file outside the part
    // Meters other than 4/4 ("3/4") with their number of bars, in order of first appearance.
    std::vector<std::pair<std::string, std::size_t>> meters;
    double fileTempo = 120;   // the file's first tempo, beats per minute
    std::int32_t tempo = 120; // what the song got: the file's, rounded into kMinTempo..kMaxTempo
    std::size_t tempoChanges = 0;   // later changes of tempo, none of which the song follows
    std::size_t firstChangeBar = 0; // the bar of the first of them, from 1
    double firstChangeTempo = 0;

    // The report in sentences, the first saying what was imported.
    std::vector<std::string> Lines() const;
    // The sentences in one line, for the status bar.
    std::string Summary() const;
};

// The patterns and rows of an import, before they are placed into a song.
struct MidiImport {
    // In order of their first bar, named after the file and that bar ("groove 1", "groove 5").
    std::vector<PatternPtr> patterns;
    // Per bar, the index of its pattern in `patterns`.
    std::vector<std::size_t> rows;
    std::int32_t tempo = 120;
    // The instruments the patterns use, in percussion-table order.
    std::vector<const DrumInstrument*> instruments;
    ImportReport report;
};

// Imports `part` of `content`, read from the file `source` (which names the patterns and the
// report), its velocities taken as `velocities` says. Throws MidiFileError when the part has no
// note to place, has more than kMaxImportBars bars or a time signature that splits no bar into
// whole ticks.
MidiImport ImportDrumPart(const MidiFileContent& content, const DrumPart& part,
                          const ImportVelocities& velocities, const std::filesystem::path& source);

// What placing an import adds to a song: its patterns under ids that `patterns` leaves free, the
// rows naming them, and the instruments `drumSet` lacks.
struct SongAddition {
    std::vector<PatternPtr> patterns;
    std::vector<SongEntry> rows;
    std::vector<const DrumInstrument*> instruments;
};

// The addition of `import` to the song of `patterns` and `drumSet`: each pattern under the
// smallest free id, counting up. Throws MidiFileError when the ids run out.
SongAddition PlanAddition(const MidiImport& import, const PatternRegistry& patterns,
                          const DrumSet& drumSet);
// Registers the addition's patterns in the shared registry, appends its rows to the shared song
// and its instruments to the shared drum set.
void AddToSongData(const SongAddition& addition);
// Makes the shared song data the import alone, as opening a song would: reset, the default
// drum set with the import's instruments after its rows, the import's patterns, rows and tempo.
void ReplaceSongData(const MidiImport& import);
