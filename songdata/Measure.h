#pragma once
// One drum pattern: a 4/4 measure of 48 slots, each mapping a MIDI note to an accent level.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace platform {
class Archive;
}

constexpr std::int32_t ACCENT_STRONG = 1;
constexpr std::int32_t ACCENT_WEAK = 2;
constexpr int kSlotCount = 48;

class Measure {
public:
    // note -> level; enumerated in ascending note.
    using Slot = std::map<std::uint16_t, std::int32_t>;

    Measure(); // empty name, division 16, no hits

    std::int32_t id = 0;
    std::int32_t division = 16;

    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    // 48 / division: 3, 2 or 1.
    int SlotStep() const;

    std::int32_t GetAccent(int slot, std::uint16_t note) const; // 0 when there is no hit
    void SetAccent(int slot, std::uint16_t note, std::int32_t level);
    void RemoveHit(int slot, std::uint16_t note);
    const Slot& GetSlot(int slot) const { return slots_[slot]; }
    void ClearAllSlots();
    // Hits, name and division of `source`; not its id.
    void CopyContentFrom(const Measure& source);

    void Serialize(platform::Archive& archive);
    bool SaveToFile(const std::filesystem::path& path) const;
    bool LoadFromFile(const std::filesystem::path& path);

private:
    std::string name_;
    std::array<Slot, kSlotCount> slots_;
};
