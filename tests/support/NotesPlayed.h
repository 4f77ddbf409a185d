#pragma once
// The drum notes a recording output was sent, in order.

#include "platform/sound/RecordingMidiOutput.h"

#include <cstdint>
#include <vector>

namespace fixtures {

// Note-on on channel 10, the status byte of every hit the player sends.
constexpr std::uint32_t kNoteOnStatus = 0x99;

inline std::vector<int> NotesPlayed(const platform::MidiRecording& recording) {
    std::vector<int> notes;
    for (const auto& event : recording.Events()) {
        if ((event.message & 0xFF) == kNoteOnStatus) {
            notes.push_back(static_cast<int>((event.message >> 8) & 0x7F));
        }
    }
    return notes;
}

} // namespace fixtures
