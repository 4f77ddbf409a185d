/*
 * Keeps the song's patterns in a map by id and the presets in a separate list read from folders. A
 * new pattern gets the lowest free id and enters the map through CreatePattern or AddPattern.
 * Serialize covers the map alone, while LoadPresets fills the preset list. One shared registry is
 * created on first use and lives until DestroyPatternRegistry.
 */
#include "songdata/PatternRegistry.h"

#include "platform/io/Archive.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <system_error>

namespace {

std::unique_ptr<PatternRegistry> sharedFactory;

constexpr std::int32_t kIdCount = 65536;

// Ids that differ by 65536 share a key: 65537 becomes 1, and -1 becomes 65535.
std::uint16_t KeyOf(std::int32_t id) {
    return static_cast<std::uint16_t>(id);
}

bool IsPresetFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    // With the error code, an entry that cannot be examined is skipped instead of throwing.
    if (!entry.is_regular_file(error)) {
        return false;
    }
    // The name's end, not its extension: a file named just ".pat" has none, yet is a preset.
    const std::string name = entry.path().filename().string();
    const std::string_view suffix = ".pat";
    return name.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                      [](char wanted, char c) {
                          // Only the file's letters are folded, as the suffix is lowercase
                          // already; "A.PAT" matches.
                          return wanted == (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
                      });
}

// The "*.pat" files of `folder`, in file-name order; empty when it cannot be listed.
std::vector<std::filesystem::path> PresetFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // An error while stepping ends the loop, and the files found until then are kept.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (IsPresetFile(*it)) {
            files.push_back(it->path());
        }
    }
    // Directory order is unspecified; sorting gives the presets a repeatable order.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return files;
}

} // namespace

PatternPtr PatternRegistry::NewPattern() const {
    const std::int32_t id = FirstFreeId(0);
    if (id < 0) {
        return nullptr;
    }
    auto pattern = std::make_shared<Pattern>();
    pattern->id = id;
    pattern->SetName("Drum Pattern");
    return pattern;
}

PatternPtr PatternRegistry::CreatePattern() {
    // Held from the id search to the insert, so two callers cannot be given the same id. SetName
    // locks again inside NewPattern, so the mutex has to let its owner re-enter.
    std::lock_guard lock(SongDataMutex());
    PatternPtr pattern = NewPattern();
    if (pattern) {
        patterns_.emplace(KeyOf(pattern->id), pattern);
    }
    return pattern;
}

// With ids 0, 1 and 3 registered, a start of 0 gives 2 and a start of 3 gives 4. A start of 65536
// or more wraps in KeyOf, but the range test ends the loop at once and the result is -1.
std::int32_t PatternRegistry::FirstFreeId(std::int32_t start) const {
    std::int32_t candidate = std::max(start, 0);
    // Walk the registered ids from `start` on until one is skipped.
    for (auto it = patterns_.lower_bound(KeyOf(candidate));
         candidate < kIdCount && it != patterns_.end() && it->first == candidate; ++it) {
        ++candidate;
    }
    return candidate < kIdCount ? candidate : -1;
}

PatternPtr PatternRegistry::FindPattern(std::int32_t id) const {
    const auto found = patterns_.find(KeyOf(id));
    return found == patterns_.end() ? nullptr : found->second;
}

void PatternRegistry::AddPattern(PatternPtr pattern) {
    std::lock_guard lock(SongDataMutex());
    // The key is read first, because the move below empties the pointer.
    const std::uint16_t key = KeyOf(pattern->id);
    patterns_.insert_or_assign(key, std::move(pattern));
}

void PatternRegistry::RemovePattern(std::int32_t id) {
    std::lock_guard lock(SongDataMutex());
    patterns_.erase(KeyOf(id));
}

void PatternRegistry::DeleteAllPatterns() {
    std::lock_guard lock(SongDataMutex());
    patterns_.clear();
}

void PatternRegistry::TakePatterns(PatternRegistry& other) {
    std::lock_guard lock(SongDataMutex());
    patterns_ = std::move(other.patterns_);
    // A moved-from map has unspecified content, so it is emptied explicitly.
    other.patterns_.clear();
}

void PatternRegistry::ClearPresets() {
    std::lock_guard lock(SongDataMutex());
    presets_.clear();
}

void PatternRegistry::LoadPresets(const std::vector<std::filesystem::path>& folders) {
    std::vector<Preset> loaded;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        for (const std::filesystem::path& file : PresetFiles(folders[i])) {
            auto preset = std::make_shared<Pattern>();
            if (preset->LoadFromFile(file)) {
                loaded.push_back({std::move(preset), file, i + 1 == folders.size()});
            }
        }
    }
    // The files are read before this lock is taken, so it covers only the exchange of the lists.
    std::lock_guard lock(SongDataMutex());
    presets_ = std::move(loaded);
    presetFolders_ = folders;
}

void PatternRegistry::ReloadPresets() {
    // A copy, since LoadPresets assigns to presetFolders_ while its argument is still in use.
    const std::vector<std::filesystem::path> folders = presetFolders_;
    LoadPresets(folders);
}

void PatternRegistry::Serialize(platform::Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteInt32(static_cast<std::int32_t>(patterns_.size()));
        for (const auto& [key, pattern] : patterns_) {
            pattern->Serialize(archive);
        }
        return;
    }
    DeleteAllPatterns();
    const std::int32_t count = archive.ReadInt32();
    // A count of zero or less reads no pattern and leaves the registry empty.
    for (std::int32_t i = 0; i < count; ++i) {
        auto pattern = std::make_shared<Pattern>();
        pattern->Serialize(archive);
        AddPattern(std::move(pattern));
    }
}

PatternRegistry& GetPatternRegistry() {
    // Keeps two threads from both finding no registry and creating one each.
    std::lock_guard lock(SongDataMutex());
    if (!sharedFactory) {
        sharedFactory = std::make_unique<PatternRegistry>();
    }
    return *sharedFactory;
}

void DestroyPatternRegistry() {
    std::lock_guard lock(SongDataMutex());
    sharedFactory.reset();
}
