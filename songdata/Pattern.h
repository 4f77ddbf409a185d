#pragma once
// One drum pattern: a 4/4 measure of 48 slots, each mapping a MIDI note to an accent level.
//
// Threads: the changing operations below take SongDataMutex() themselves; the field `id` is
// written by the user-interface thread with that lock held, `division` (a LockedField) only
// through Set with a SongDataLock. The play thread holds the lock while it reads a slot: a
// Slot view is valid only until the next change.

#include "platform/io/SaveResult.h"
#include "songdata/SongDataLock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Archive;
}

constexpr std::int32_t ACCENT_STRONG = 1;
constexpr std::int32_t ACCENT_WEAK = 2;
constexpr int kSlotCount = 48;

// Slots from one step of a pattern with `division` to the next: 3 for 16, 2 for 24, 1 for 48
// and for anything else.
int SlotStep(std::int32_t division);

class Pattern {
public:
    // One hit: (note, level), the level always ACCENT_STRONG or ACCENT_WEAK.
    using Hit = std::pair<std::uint16_t, std::int32_t>;
    // The hits of one slot, ascending note: `for (auto [note, level] : m.GetSlot(s))`.
    using Slot = std::span<const Hit>;

    Pattern() = default; // empty name, division 16, no hits

    std::int32_t id = 0;
    LockedField<std::int32_t> division = 16; // 16, 24 or 48

    std::string GetName() const { return name_; }
    void SetName(const std::string& name);

    // 48 / division: 3, 2 or 1 (see the free SlotStep).
    int SlotStep() const;

    // Slots are 0..47; an operation on a slot outside that range does nothing (reads give 0 or
    // an empty slot).
    std::int32_t GetAccent(int slot, std::uint16_t note) const; // 0 when there is no hit
    // Inserts or replaces the hit; any level other than ACCENT_STRONG stores ACCENT_WEAK.
    void SetAccent(int slot, std::uint16_t note, std::int32_t level);
    void RemoveHit(int slot, std::uint16_t note);
    Slot GetSlot(int slot) const;
    // Number of hits in all slots together.
    std::size_t HitCount() const { return hits_.size(); }
    // Empties all slots; name, id and division stay.
    void ClearAllSlots();
    // Stores every hit of `source` into the same slot here (replacing a hit of the same note),
    // then copies name and division; not the id.
    void CopyContentFrom(const Pattern& source);
    // Takes the hits, name and division of `source` exactly; not the id.
    void RestoreFrom(const Pattern& source);

    // Writes or reads the pattern record. Reading takes the record as a whole: on a short
    // record (ArchiveError) this pattern is left unchanged. A division other than 16, 24 or
    // 48 reads as 16; a level other than 1 reads as weak; a note repeated in one slot record
    // keeps its last level.
    void Serialize(platform::Archive& archive);
    // Writes the record to a temporary file renamed over `path` (see SaveFileAtomically); on
    // failure the result says why, and no partial file is left behind.
    platform::SaveResult SaveToFile(const std::filesystem::path& path) const;
    // Reads one record from `path`; false when it cannot be opened or is too short.
    bool LoadFromFile(const std::filesystem::path& path);

private:
    void Write(platform::Archive& archive) const;
    void Read(platform::Archive& archive);
    // Index range of `slot` in hits_.
    std::size_t Begin(int slot) const { return slotBegin_[slot]; }
    std::size_t End(int slot) const { return slotBegin_[slot + 1]; }

    std::string name_;
    // All hits, sorted by slot, then note; slot s holds hits_[slotBegin_[s], slotBegin_[s+1]).
    // One flat array keeps a pattern small: a document of 65536 patterns stays near its size.
    std::vector<Hit> hits_;
    std::array<std::uint32_t, kSlotCount + 1> slotBegin_{};
};
