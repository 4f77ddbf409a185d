#pragma once
// How the song's feel shapes what a step plays: the swing bends the times of the slots within
// each pair of units, a hit with a velocity of its own plays at it, and muted instruments (or,
// while any is soloed, the others) are left out. The live player, the audio render (through the
// player) and the MIDI file share it, so they agree on every note.
//
// Threads: any; a SongFeel is read with SongDataMutex() held, or on the user-interface thread,
// which is the only one that changes song data.

#include "songdata/Song.h"

#include <cstdint>
#include <utility>
#include <vector>

class Pattern;

// The note-ons of one step: (note, velocity).
using StepNotes = std::vector<std::pair<int, std::int32_t>>;

// Where slot `slot` (0..48) of a measure falls with `swing`, in hundredths of a slot from the
// measure's start. Within each pair of units (6 slots for sixteenths, 12 for eighths) the first
// half of the pair is stretched to `percent` of it and the second half squeezed into the rest;
// the pair's start does not move. Straight (or a swing the song cannot hold) is slot x 100.
std::int64_t SwungSlotHundredths(int slot, const Swing& swing);

// Microseconds from the timeline's start to slot `slot` (0..47) of measure `measure`, as
// TimelineMicros with the slot moved by `swing`; the same as TimelineMicros when straight.
std::int64_t SwungTimelineMicros(std::int32_t tempo, std::int64_t measure, int slot,
                                 const Swing& swing);

// Ticks (8 a slot) from the measure's start to slot `slot` (0..48) with `swing`, rounded to the
// nearest tick.
std::uint64_t SwungSlotTicks(int slot, const Swing& swing);

class SongFeel {
public:
    // Straight, every instrument sounding: for players that play no song.
    SongFeel() = default;
    // Follows `song`'s swing, mute and solo as they change; `song` must outlive the feel.
    explicit SongFeel(const Song& song) : song_(&song) {}

    // Replaces `notes` with the note-ons of slot `slot` of `pattern`, ascending note: every hit
    // whose note is a MIDI note that sounds, at its own velocity or else at `strongVelocity` or
    // `weakVelocity` for its level.
    void TakeStepNotes(const Pattern& pattern, int slot, std::int32_t strongVelocity,
                       std::int32_t weakVelocity, StepNotes& notes) const;
    // The song's swing now; straight without a song.
    Swing CurrentSwing() const;

private:
    const Song* song_ = nullptr;
};
