/*
 * Keeps the ordered instrument list as pointers into the percussion table and owns the one shared
 * set, made on demand. Files hold notes instead, which are looked up again on reading. Since the
 * pointers die with the table, a set must not be used after DestroyDrumInstrumentMap.
 */
#include "songdata/DrumSet.h"

#include "platform/io/Archive.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

std::unique_ptr<DrumSet> sharedDrumSet;

constexpr std::int32_t kDefaultNotes[] = {49, 51, 46, 42, 50, 48, 38, 41, 36};

} // namespace

void DrumSet::AddDefaultInstruments() {
    for (std::int32_t note : kDefaultNotes) {
        // Pushed unchecked: each default note must be in the table, or the list would hold a null.
        instruments.push_back(FindDrumInstrument(note));
    }
}

std::vector<const DrumInstrument*> DrumSet::AddInstrumentsOf(const Pattern& pattern) {
    std::set<std::uint16_t> notes; // ascending, as the percussion table is
    for (int slot = 0; slot < kSlotCount; ++slot) {
        for (const auto& [note, level] : pattern.GetSlot(slot)) {
            notes.insert(note);
        }
    }
    std::vector<const DrumInstrument*> added;
    for (const std::uint16_t note : notes) {
        const DrumInstrument* instrument = FindDrumInstrument(note);
        // Comparing addresses is enough, as the table has one entry per note.
        if (instrument != nullptr &&
            std::ranges::find(instruments, instrument) == instruments.end()) {
            added.push_back(instrument);
        }
    }
    instruments.insert(instruments.end(), added.begin(), added.end());
    return added;
}

void DrumSet::Serialize(platform::Archive& archive) {
    if (archive.IsStoring()) {
        archive.WriteInt32(static_cast<std::int32_t>(instruments.size()));
        for (const DrumInstrument* instrument : instruments) {
            archive.WriteInt32(instrument->note);
        }
        return;
    }
    // Cleared before the count is read, so a failure there leaves the list empty; a count of zero
    // or less does too.
    instruments.clear();
    const std::int32_t count = archive.ReadInt32();
    for (std::int32_t i = 0; i < count; ++i) {
        // A note outside the table has no row to show; it is dropped.
        if (const DrumInstrument* instrument = FindDrumInstrument(archive.ReadInt32())) {
            instruments.push_back(instrument);
        }
    }
}

DrumSet& GetDrumSet() {
    if (!sharedDrumSet) {
        sharedDrumSet = std::make_unique<DrumSet>();
        sharedDrumSet->AddDefaultInstruments();
    }
    return *sharedDrumSet;
}

void DestroyDrumSet() {
    sharedDrumSet.reset();
}
