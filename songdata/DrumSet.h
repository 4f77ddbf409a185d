#pragma once
// The song's ordered choice of instruments: the rows of the pattern editor.

#include <vector>

#include "songdata/DrumInstrument.h"

namespace platform {
class Archive;
}

class DrumSet {
public:
    std::vector<const DrumInstrument*> instruments;

    void AddDefaultInstruments();
    void Serialize(platform::Archive& archive);
};

// The shared drum set, created with the default instruments when there is none.
DrumSet& GetDrumSet();
void DestroyDrumSet();
