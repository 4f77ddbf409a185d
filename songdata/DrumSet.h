#pragma once
// The song's ordered choice of instruments: the rows of the pattern editor.
// User-interface thread only; the play thread never reads the drum set.

#include "songdata/DrumInstrument.h"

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
    // Writes or reads the drum-set block: a count, then each instrument's note. Reading
    // replaces the list; a note that is not in the percussion table is skipped. On a short
    // file (ArchiveError) the instruments read so far stay.
    void Serialize(platform::Archive& archive);
};

// The shared drum set, created with the default instruments when there is none.
DrumSet& GetDrumSet();
// Frees the shared drum set; the next GetDrumSet() makes a fresh default one.
void DestroyDrumSet();
