#pragma once
// The registry of the song's patterns by id, and the read-only preset library.
// Patterns are held by shared ownership so that a play in progress keeps its pattern alive.
//
// Threads: the changing operations take SongDataMutex() themselves. The play thread holds
// that lock around FindPattern and while it reads the pattern it got; a reference to
// Patterns() is read on the user-interface thread, or with the lock held.

#include "songdata/Pattern.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

using PatternPtr = std::shared_ptr<Pattern>;

class PatternRegistry {
public:
    // Registry, enumerated in ascending id. The key is the id's low 16 bits.
    using Registry = std::map<std::uint16_t, PatternPtr>;

    // A new pattern "Drum Pattern" under FirstFreeId(0), not registered yet; nullptr when all
    // 65536 ids are taken.
    PatternPtr NewPattern() const;
    // NewPattern, registered.
    PatternPtr CreatePattern();
    // Smallest free id counting up from `start` (at least 0); -1 when none is free.
    std::int32_t FirstFreeId(std::int32_t start) const;
    PatternPtr FindPattern(std::int32_t id) const;
    // Registers `pattern` under its id, replacing one registered there.
    void AddPattern(PatternPtr pattern);
    // Unregisters the pattern under `id`, if any; song rows naming it keep the id.
    void RemovePattern(std::int32_t id);
    void DeleteAllPatterns();
    // Registers the patterns of `other` in place of this registry's; `other` is left with none.
    void TakePatterns(PatternRegistry& other);
    const Registry& Patterns() const { return patterns_; }

    void ClearPresets();
    // Replaces the library with every "*.pat" file of `folders` that reads completely, folder
    // after folder, each in file-name order. A missing or unreadable folder adds nothing. The
    // last folder holds the user's own presets (SAVE writes there), the others shipped ones.
    void LoadPresets(const std::vector<std::filesystem::path>& folders);
    // LoadPresets with the folders it was last given, after presets were changed on disk.
    void ReloadPresets();
    int GetPresetCount() const { return static_cast<int>(presets_.size()); }
    // `index` below GetPresetCount().
    PatternPtr GetPreset(int index) const { return presets_[index].pattern; }
    // The file preset `index` was read from.
    const std::filesystem::path& GetPresetFile(int index) const { return presets_[index].file; }
    // Whether preset `index` is one of the user's own, which may be replaced, renamed and
    // deleted; shipped presets may not.
    bool IsOwnPreset(int index) const { return presets_[index].own; }

    // Writes or reads the registry block: a count, then each pattern record in ascending id.
    // Reading empties the registry first and registers each pattern under the id it read (a
    // repeated id: the later pattern wins). On a short file (ArchiveError) the patterns read
    // so far stay registered.
    void Serialize(platform::Archive& archive);

private:
    struct Preset {
        PatternPtr pattern;
        std::filesystem::path file;
        bool own = false;
    };
    std::vector<Preset> presets_;
    std::vector<std::filesystem::path> presetFolders_;
    Registry patterns_;
};

PatternRegistry& GetPatternRegistry();
// Frees the registered patterns, the presets and the factory (a play still holding one of
// them keeps it alive).
void DestroyPatternRegistry();
