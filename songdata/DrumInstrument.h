#pragma once
// The percussion table: the 47 General MIDI percussion notes 35..81 with their display names
// and picture indices in bitmap 130. User-interface thread only.

#include <cstdint>
#include <map>
#include <string>

struct DrumInstrument {
    std::int32_t note;
    std::string name;
    std::int32_t iconIndex;
};

using DrumInstrumentMap = std::map<std::uint16_t, DrumInstrument>;

// The entry for `note` (its low 16 bits are the key), or nullptr. Builds the table on first use.
const DrumInstrument* FindDrumInstrument(std::int32_t note);
// The whole table, ascending note. Builds it on first use.
const DrumInstrumentMap& GetDrumInstrumentMap();
// Frees the table: every entry pointer handed out before becomes invalid. A later accessor
// call builds a fresh one. Called at shutdown (DestroySongData).
void DestroyDrumInstrumentMap();
