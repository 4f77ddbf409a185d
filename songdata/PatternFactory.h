#pragma once
// The registry of the song's patterns by id, and the read-only preset library.
// Patterns are held by shared ownership so that a play in progress keeps its pattern alive.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "songdata/Measure.h"

using MeasurePtr = std::shared_ptr<Measure>;

class PatternFactory {
public:
    // Registry, enumerated in ascending id.
    using Registry = std::map<std::uint16_t, MeasurePtr>;

    // A new pattern "Drum Pattern" under FirstFreeId(0); nullptr when all 65536 ids are taken.
    MeasurePtr CreatePattern();
    // Smallest free id counting up from `start`; -1 when none is free.
    std::int32_t FirstFreeId(std::int32_t start) const;
    MeasurePtr FindPattern(std::int32_t id) const;
    void RemovePattern(std::int32_t id);
    void DeleteAllPatterns();
    const Registry& Patterns() const { return patterns_; }

    void ClearPresets();
    // Replaces the library with every readable "*.pat" file of `folder`, in file-name order.
    void LoadPresets(const std::filesystem::path& folder);
    int GetPresetCount() const { return static_cast<int>(presets_.size()); }
    MeasurePtr GetPreset(int index) const { return presets_[index]; }

    void Serialize(platform::Archive& archive);

private:
    std::vector<MeasurePtr> presets_;
    Registry patterns_;
};

PatternFactory& GetPatternFactory();
void DestroyPatternFactory();
