#pragma once
// Shared song data for the playback tests: registered patterns under chosen ids, and the
// bytes of note-on messages.

#include "platform/sound/RecordingMidiOutput.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"
#include "tests/songdata/SongDataFixture.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace fixtures {

// Registers an empty pattern under each of `ids` (and no other) and returns them in that order.
inline std::vector<PatternPtr> RegisterPatterns(std::initializer_list<int> ids) {
    std::lock_guard lock(SongDataMutex());
    PatternRegistry& factory = GetPatternRegistry();
    factory.DeleteAllPatterns();
    const int highest = ids.size() == 0 ? -1 : std::max(ids);
    for (int id = 0; id <= highest; ++id) {
        factory.CreatePattern();
    }
    for (int id = 0; id <= highest; ++id) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            factory.RemovePattern(id);
        }
    }
    std::vector<PatternPtr> patterns;
    for (int id : ids) {
        patterns.push_back(factory.FindPattern(id));
    }
    return patterns;
}

inline void SetRows(Song& song, std::initializer_list<int> patternIds) {
    std::lock_guard lock(SongDataMutex());
    song.RemoveAllEntries();
    std::size_t row = 0;
    for (int id : patternIds) {
        song.SetEntry(row++, {id, ""});
    }
}

// Channel 10 note-on as a short message: 0x99, note, velocity.
constexpr std::uint32_t NoteOn(int note, int velocity) {
    return 0x99u | static_cast<std::uint32_t>(note) << 8 |
           static_cast<std::uint32_t>(velocity) << 16;
}

// The three bytes of a short message, status first.
inline Bytes MessageBytes(std::uint32_t message) {
    return {static_cast<std::uint8_t>(message), static_cast<std::uint8_t>(message >> 8),
            static_cast<std::uint8_t>(message >> 16)};
}

inline std::vector<std::uint32_t> Messages(const platform::MidiRecording& recording) {
    std::vector<std::uint32_t> messages;
    for (const auto& event : recording.Events()) {
        messages.push_back(event.message);
    }
    return messages;
}

} // namespace fixtures
