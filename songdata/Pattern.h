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
constexpr std::int32_t kMinVelocity = 1;
constexpr std::int32_t kMaxVelocity = 127;
// One notch of the mouse wheel or one Alt+Up / Alt+Down on a hit.
constexpr std::int32_t kVelocityStep = 8;

// Slots from one step of a pattern with `division` to the next: 3 for 16, 2 for 24, 1 for 48
// and for anything else.
int SlotStep(std::int32_t division);

class Pattern {
public:
    // One hit: (note, level), the level always ACCENT_STRONG or ACCENT_WEAK.
    using Hit = std::pair<std::uint16_t, std::int32_t>;
    // The hits of one slot, ascending note: `for (auto [note, level] : m.GetSlot(s))`.
    using Slot = std::span<const Hit>;
    // A hit's velocity of its own, which it plays at instead of the song's for its level.
    struct OwnVelocity {
        int slot;
        std::uint16_t note;
        std::int32_t velocity; // kMinVelocity..kMaxVelocity
        bool operator==(const OwnVelocity&) const = default;
    };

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
    // Inserts or replaces the hit; any level other than ACCENT_STRONG stores ACCENT_WEAK. The
    // hit plays at the song's velocity for the level (a velocity of its own is dropped).
    void SetAccent(int slot, std::uint16_t note, std::int32_t level);
    void RemoveHit(int slot, std::uint16_t note);
    // The hit's velocity of its own; 0 when it has none or there is no hit.
    std::int32_t GetVelocity(int slot, std::uint16_t note) const;
    // Gives the existing hit `velocity` (clamped to kMinVelocity..kMaxVelocity) as its own; its
    // level stays. An edit sets the level first (SetAccent with NearerLevel), so that a reader
    // of the plain record hears the hit as near as it can. No hit: nothing.
    void SetVelocity(int slot, std::uint16_t note, std::int32_t velocity);
    // Every velocity of its own, ascending slot, then note.
    std::span<const OwnVelocity> OwnVelocities() const { return velocities_; }
    Slot GetSlot(int slot) const;
    // Number of hits in all slots together.
    std::size_t HitCount() const { return hits_.size(); }
    // Empties all slots; name, id and division stay.
    void ClearAllSlots();
    // Stores every hit of `source`, with its velocity of its own, into the same slot here
    // (replacing a hit of the same note), then copies name and division; not the id.
    void CopyContentFrom(const Pattern& source);
    // Takes the hits, their velocities, name and division of `source` exactly; not the id.
    void RestoreFrom(const Pattern& source);

    // Writes or reads the pattern record, which holds each hit's level but no velocity of its
    // own (the song's extension block carries those). Reading takes the record as a whole: on
    // a short record (ArchiveError) this pattern is left unchanged. A division other than 16,
    // 24 or 48 reads as 16; a level other than 1 reads as weak; a note repeated in one slot
    // record keeps its last level.
    void Serialize(platform::Archive& archive);
    // Writes the record to a temporary file renamed over `path` (see SaveFileAtomically); on
    // failure the result says why, and no partial file is left behind. Velocities of their own
    // are not in a preset: its hits are strong and weak only.
    platform::SaveResult SaveToFile(const std::filesystem::path& path) const;
    // Reads one record from `path`; false when it cannot be opened or is too short.
    bool LoadFromFile(const std::filesystem::path& path);

private:
    void Write(platform::Archive& archive) const;
    void Read(platform::Archive& archive);
    // Drops the velocity of its own of the hit (slot, note), if it has one.
    void DropVelocity(int slot, std::uint16_t note);
    // Index range of `slot` in hits_.
    std::size_t Begin(int slot) const { return slotBegin_[slot]; }
    std::size_t End(int slot) const { return slotBegin_[slot + 1]; }

    std::string name_;
    // All hits, sorted by slot, then note; slot s holds hits_[slotBegin_[s], slotBegin_[s+1]).
    // One flat array keeps a pattern small: a document of 65536 patterns stays near its size.
    std::vector<Hit> hits_;
    std::array<std::uint32_t, kSlotCount + 1> slotBegin_{};
    // Sorted by slot, then note; only hits of hits_ have one. Few patterns have any.
    std::vector<OwnVelocity> velocities_;
};

// The level whose song velocity is nearer to `velocity`; strong on a tie.
std::int32_t NearerLevel(std::int32_t velocity, std::int32_t strongVelocity,
                         std::int32_t weakVelocity);
// The velocity a hit plays at: its own when it has one (nonzero), else the song's for its level.
std::int32_t SoundingVelocity(std::int32_t level, std::int32_t ownVelocity,
                              std::int32_t strongVelocity, std::int32_t weakVelocity);
// The velocity edit of a pattern window: moves the velocity the hit (slot, note) plays at by
// `steps` x kVelocityStep, within kMinVelocity..kMaxVelocity, and gives the hit that velocity as
// its own with the nearer level. Returns the new velocity; 0, changing nothing, when there is no
// hit.
std::int32_t StepHitVelocity(Pattern& pattern, int slot, std::uint16_t note, int steps,
                             std::int32_t strongVelocity, std::int32_t weakVelocity);
