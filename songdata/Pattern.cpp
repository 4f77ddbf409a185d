/*
 * Stores, edits and serialises the hits of one drum pattern. The hits lie in one flat list sorted
 * by slot and note, beside an index of slot starts; a lookup takes the slot's range from the index
 * and binary searches it by note. Velocities of a hit's own sit in a second sorted list, and the
 * edits keep both lists in step so that such a velocity does not outlive its hit. Reading collects
 * a whole record in scratch data and replaces the members under the lock at the end.
 */
#include "songdata/Pattern.h"

#include "platform/io/Archive.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

using Hit = Pattern::Hit;

constexpr std::uint64_t kPairSize = 6; // note (16 bits) and level (32 bits) in a file

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kSlotCount;
}

// Folds every value other than 1 to weak, so a stored level is never 0 and GetAccent can use 0 for
// "no hit".
std::int32_t LevelOf(std::int32_t level) {
    return level == ACCENT_STRONG ? ACCENT_STRONG : ACCENT_WEAK;
}

bool NoteLess(const Hit& hit, std::uint16_t note) {
    return hit.first < note;
}

// Sorts the hits of one slot record by note; of a repeated note only the last one read stays.
void NormaliseSlot(std::vector<Hit>& hits, std::size_t begin) {
    const auto first = hits.begin() + static_cast<std::ptrdiff_t>(begin);
    // Equal neighbours count as out of order too, so notes 36, 36 go on to the removal of repeats
    // below.
    const auto notAscending = [](const Hit& a, const Hit& b) { return a.first >= b.first; };
    if (std::adjacent_find(first, hits.end(), notAscending) == hits.end()) {
        return; // the order the program writes
    }
    // The sort must be stable: equal notes stay in reading order, which makes the last of a run
    // the last one read. Note/level pairs 38/1, 36/1, 38/2 become 36/1, 38/1, 38/2 and then 36/1,
    // 38/2.
    std::stable_sort(first, hits.end(),
                     [](const Hit& a, const Hit& b) { return a.first < b.first; });
    auto out = first;
    for (auto it = first; it != hits.end(); ++it) {
        const bool repeatedLater = it + 1 != hits.end() && (it + 1)->first == it->first;
        if (!repeatedLater) {
            *out++ = *it;
        }
    }
    hits.erase(out, hits.end());
}

// Slot first, then note: the order of velocities_, on which each binary search in that list
// depends.
bool PlaceLess(const Pattern::OwnVelocity& entry, std::pair<int, std::uint16_t> place) {
    return std::pair(entry.slot, entry.note) < place;
}

std::int32_t DivisionOf(std::int32_t division) {
    return division == 16 || division == 24 || division == 48 ? division : 16;
}

} // namespace

void Pattern::SetName(const std::string& name) {
    std::lock_guard lock(SongDataMutex());
    name_ = name;
}

int SlotStep(std::int32_t division) {
    switch (division) {
    case 16:
        return 3;
    case 24:
        return 2;
    default:
        return 1;
    }
}

int Pattern::SlotStep() const {
    // The leading :: picks the free function; the bare name would find this member, which takes no
    // argument.
    return ::SlotStep(division);
}

std::int32_t Pattern::GetAccent(int slot, std::uint16_t note) const {
    if (!ValidSlot(slot)) {
        return 0;
    }
    const auto last = hits_.begin() + End(slot);
    const auto found = std::lower_bound(hits_.begin() + Begin(slot), last, note, NoteLess);
    // The search stops at the first note not below the wanted one, which may be a higher note or
    // the end of the slot, so both tests are needed.
    return found != last && found->first == note ? found->second : 0;
}

void Pattern::SetAccent(int slot, std::uint16_t note, std::int32_t level) {
    if (!ValidSlot(slot)) {
        return;
    }
    std::lock_guard lock(SongDataMutex());
    const auto last = hits_.begin() + End(slot);
    const auto found = std::lower_bound(hits_.begin() + Begin(slot), last, note, NoteLess);
    if (found != last && found->first == note) {
        found->second = LevelOf(level);
        DropVelocity(slot, note);
        return;
    }
    // The place found keeps the notes ascending; in an empty slot it is the slot's start.
    hits_.insert(found, Hit{note, LevelOf(level)});
    // The starts of all later slots and the closing entry move up by one, while the slot's own
    // start stays. A hit added to slot 46 raises entries 47 and 48.
    for (int s = slot + 1; s <= kSlotCount; ++s) {
        ++slotBegin_[s];
    }
}

void Pattern::RemoveHit(int slot, std::uint16_t note) {
    if (!ValidSlot(slot)) {
        return;
    }
    std::lock_guard lock(SongDataMutex());
    const auto last = hits_.begin() + End(slot);
    const auto found = std::lower_bound(hits_.begin() + Begin(slot), last, note, NoteLess);
    if (found == last || found->first != note) {
        return;
    }
    hits_.erase(found);
    for (int s = slot + 1; s <= kSlotCount; ++s) {
        --slotBegin_[s];
    }
    // Left behind, the velocity would attach itself to a hit set here later, because SetAccent
    // drops one only when it replaces a hit.
    DropVelocity(slot, note);
}

std::int32_t Pattern::GetVelocity(int slot, std::uint16_t note) const {
    const auto found =
        std::lower_bound(velocities_.begin(), velocities_.end(), std::pair(slot, note), PlaceLess);
    return found != velocities_.end() && found->slot == slot && found->note == note
               ? found->velocity
               : 0;
}

void Pattern::SetVelocity(int slot, std::uint16_t note, std::int32_t velocity) {
    // GetAccent also gives 0 for a slot out of range, so this one test covers both cases.
    if (GetAccent(slot, note) == 0) {
        return;
    }
    // The lower bound of 1 keeps 0 free to mean that a hit has no velocity of its own.
    velocity = std::clamp(velocity, kMinVelocity, kMaxVelocity);
    std::lock_guard lock(SongDataMutex());
    const auto found =
        std::lower_bound(velocities_.begin(), velocities_.end(), std::pair(slot, note), PlaceLess);
    if (found != velocities_.end() && found->slot == slot && found->note == note) {
        found->velocity = velocity;
    } else {
        velocities_.insert(found, {slot, note, velocity});
    }
}

// Takes no lock itself; SetAccent and RemoveHit call it while holding it.
void Pattern::DropVelocity(int slot, std::uint16_t note) {
    const auto found =
        std::lower_bound(velocities_.begin(), velocities_.end(), std::pair(slot, note), PlaceLess);
    if (found != velocities_.end() && found->slot == slot && found->note == note) {
        velocities_.erase(found);
    }
}

std::int32_t NearerLevel(std::int32_t velocity, std::int32_t strongVelocity,
                         std::int32_t weakVelocity) {
    // The difference is formed in 64 bits, so no pair of 32-bit values overflows. With song
    // velocities 127 and 67, a velocity of 97 is 30 from both and gives strong, while 96 gives
    // weak.
    const auto distance = [velocity](std::int32_t to) {
        return std::abs(static_cast<std::int64_t>(velocity) - to);
    };
    return distance(strongVelocity) <= distance(weakVelocity) ? ACCENT_STRONG : ACCENT_WEAK;
}

std::int32_t SoundingVelocity(std::int32_t level, std::int32_t ownVelocity,
                              std::int32_t strongVelocity, std::int32_t weakVelocity) {
    if (ownVelocity != 0) {
        return ownVelocity;
    }
    return level == ACCENT_STRONG ? strongVelocity : weakVelocity;
}

Pattern::Slot Pattern::GetSlot(int slot) const {
    if (!ValidSlot(slot)) {
        return {};
    }
    return Slot(hits_.data() + Begin(slot), End(slot) - Begin(slot));
}

void Pattern::ClearAllSlots() {
    std::lock_guard lock(SongDataMutex());
    hits_.clear();
    slotBegin_.fill(0);
    velocities_.clear();
}

// Merges two sorted patterns slot by slot in one pass. Hits found only here stay, unlike in
// RestoreFrom.
void Pattern::CopyContentFrom(const Pattern& source) {
    // Copying from itself must stop here: the erase below would drop every velocity, since each
    // hit is in the source too.
    if (&source == this) {
        return;
    }
    SongDataLock lock;
    std::vector<Hit> merged;
    merged.reserve(hits_.size() + source.hits_.size());
    std::array<std::uint32_t, kSlotCount + 1> begin{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        begin[slot] = static_cast<std::uint32_t>(merged.size());
        const Slot mine = GetSlot(slot);
        const Slot theirs = source.GetSlot(slot);
        auto a = mine.begin();
        auto b = theirs.begin();
        // Takes the lower note of the two each time. Notes 36, 38 here and 38, 42 in the source
        // give 36, 38, 42, with 38 taken from the source.
        while (a != mine.end() || b != theirs.end()) {
            if (b == theirs.end() || (a != mine.end() && a->first < b->first)) {
                merged.push_back(*a++);
            } else {
                if (a != mine.end() && a->first == b->first) {
                    ++a; // the source's hit replaces ours
                }
                merged.push_back(*b++);
            }
        }
    }
    begin[kSlotCount] = static_cast<std::uint32_t>(merged.size());
    // Our velocities of hits the source replaced go; the source's come along.
    std::erase_if(velocities_, [&source](const OwnVelocity& entry) {
        return source.GetAccent(entry.slot, entry.note) != 0;
    });
    // After the erase no place occurs in both lists, so appending and sorting restores the order
    // without repeats.
    velocities_.insert(velocities_.end(), source.velocities_.begin(), source.velocities_.end());
    std::sort(velocities_.begin(), velocities_.end(), [](const auto& a, const auto& b) {
        return std::pair(a.slot, a.note) < std::pair(b.slot, b.note);
    });
    // GetSlot read the old list through the old starts during the merge, so both are replaced only
    // now, and together.
    hits_ = std::move(merged);
    slotBegin_ = begin;
    name_ = source.name_;
    division.Set(lock, source.division);
}

void Pattern::RestoreFrom(const Pattern& source) {
    if (&source == this) {
        return;
    }
    SongDataLock lock;
    hits_ = source.hits_;
    slotBegin_ = source.slotBegin_;
    velocities_ = source.velocities_;
    name_ = source.name_;
    division.Set(lock, source.division);
}

void Pattern::Serialize(platform::Archive& archive) {
    if (archive.IsStoring()) {
        Write(archive);
    } else {
        Read(archive);
    }
}

// The record is id, name and division, then for each slot a hit count followed by that many note
// and level pairs. An empty slot still writes its count of 0, because Read expects one for each
// slot.
void Pattern::Write(platform::Archive& archive) const {
    archive.WriteInt32(id);
    archive.WriteString(name_);
    archive.WriteInt32(division);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        archive.WriteInt32(static_cast<std::int32_t>(End(slot) - Begin(slot)));
        for (const auto& [note, level] : GetSlot(slot)) {
            archive.WriteUInt16(note);
            archive.WriteInt32(level);
        }
    }
}

void Pattern::Read(platform::Archive& archive) {
    const std::int32_t readId = archive.ReadInt32();
    std::string readName = archive.ReadString();
    const std::int32_t readDivision = archive.ReadInt32();
    // The scratch list keeps its capacity from one record to the next; the pattern gets an
    // exact copy. A count is checked against the bytes left before the list grows by it.
    thread_local std::vector<Hit> hits;
    // Also discards what a record that failed halfway left in the list.
    hits.clear();
    std::array<std::uint32_t, kSlotCount + 1> begin{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        begin[slot] = static_cast<std::uint32_t>(hits.size());
        const std::int32_t count = archive.ReadInt32();
        if (count <= 0) {
            continue;
        }
        // The product is formed in 64 bits because a large count times 6 would not fit in 32.
        if (static_cast<std::uint64_t>(count) * kPairSize > archive.RemainingBytes()) {
            throw platform::ArchiveError("unexpected end of file");
        }
        hits.resize(begin[slot] + static_cast<std::size_t>(count));
        // Taken after the resize, which may move the list and invalidate earlier iterators.
        const auto last = hits.end();
        for (auto hit = hits.begin() + begin[slot]; hit != last; ++hit) {
            const std::uint16_t note = archive.ReadUInt16();
            *hit = Hit{note, LevelOf(archive.ReadInt32())};
        }
        // Must run before the next slot is read: it works up to the end of the list and may
        // shorten it, and the next start is taken from the new size.
        NormaliseSlot(hits, begin[slot]);
    }
    begin[kSlotCount] = static_cast<std::uint32_t>(hits.size());

    // Nothing is read from the archive after this point, so an ArchiveError cannot leave the
    // members half replaced.
    SongDataLock lock;
    id = readId;
    name_ = std::move(readName);
    division.Set(lock, DivisionOf(readDivision));
    hits_.assign(hits.begin(), hits.end());
    hits_.shrink_to_fit();
    slotBegin_ = begin;
    // The old velocities belonged to the hits just replaced, and the record brings none.
    velocities_.clear();
}

platform::SaveResult Pattern::SaveToFile(const std::filesystem::path& path) const {
    return platform::SaveFileAtomically(path,
                                        [this](platform::Archive& archive) { Write(archive); });
}

// Only an ArchiveError turns into false; other exceptions pass on to the caller.
bool Pattern::LoadFromFile(const std::filesystem::path& path) {
    try {
        platform::Archive archive = platform::Archive::LoadFromFile(path);
        Read(archive);
        return true;
    } catch (const platform::ArchiveError&) {
        return false;
    }
}

// Starts from the velocity the hit sounds at now, whether its own or the song's. A weak hit at 67
// moved one step up becomes 75, which is still nearer 67 than 127, so it stays weak.
std::int32_t StepHitVelocity(Pattern& pattern, int slot, std::uint16_t note, int steps,
                             std::int32_t strongVelocity, std::int32_t weakVelocity) {
    const std::int32_t level = pattern.GetAccent(slot, note);
    if (level == 0) {
        return 0;
    }
    const std::int64_t now =
        SoundingVelocity(level, pattern.GetVelocity(slot, note), strongVelocity, weakVelocity);
    // Summed in 64 bits, then clamped: 16 steps down from 127 gives -1, which becomes 1.
    const auto velocity = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        now + std::int64_t{steps} * kVelocityStep, kMinVelocity, kMaxVelocity));
    // Held over both calls, so a thread that takes the lock cannot find the hit with its new level
    // but without its velocity.
    SongDataLock lock;
    // The level goes first, because SetAccent drops the velocity that SetVelocity then stores.
    pattern.SetAccent(slot, note, NearerLevel(velocity, strongVelocity, weakVelocity));
    pattern.SetVelocity(slot, note, velocity);
    return velocity;
}
