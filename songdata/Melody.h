#pragma once
// The song: rows naming patterns by id, with the tempo and the two accent velocities.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Archive;
}

struct MelodyEntry {
    std::int32_t patternId = 0;
    std::string comment;
};

constexpr std::int32_t kMinTempo = 60;
constexpr std::int32_t kMaxTempo = 180;

class Melody {
public:
    std::vector<MelodyEntry> entries;
    std::int32_t tempo = 120;
    std::int32_t strongVelocity = 127;
    std::int32_t weakVelocity = 67;
    std::int32_t playStartRow = 0;

    // Replaces row `index`, growing the list first when `index` is at or past its end.
    void SetEntry(std::size_t index, const MelodyEntry& entry);
    void RemoveAllEntries() { entries.clear(); }
    void Serialize(platform::Archive& archive);
};

Melody& GetMelody();
void DestroyMelody();
