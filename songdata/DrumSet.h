#pragma once
// The song's ordered choice of instruments: the rows of the pattern editor.
// User-interface thread only; the play thread never reads the drum set.

#include "songdata/DrumInstrument.h"
#include "songdata/Pattern.h"

#include <vector>

namespace platform {
class Archive;
}

class DrumSet {
public:
    // Entries of the percussion table, first row first; never null.
    std::vector<const DrumInstrument*> instruments;

    // Appends the nine default instruments, crash cymbal first, bass drum last.
    void AddDefaultInstruments();
    // Appends every instrument that `pattern` plays and the set lacks, in percussion-table
    // order, so each of its hits has a row; returns the appended ones. A note outside the
    // table has no row and is left out.
    std::vector<const DrumInstrument*> AddInstrumentsOf(const Pattern& pattern);
    // Writes or reads the drum-set block: a count, then each instrument's note. Reading
    // replaces the list; a note that is not in the percussion table is skipped. On a short
    // file (ArchiveError) the instruments read so far stay.
    void Serialize(platform::Archive& archive);
};

// The shared drum set, created with the default instruments when there is none.
DrumSet& GetDrumSet();
// Frees the shared drum set; the next GetDrumSet() makes a fresh default one.
void DestroyDrumSet();
