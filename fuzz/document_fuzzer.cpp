// Reads arbitrary bytes as a document into the shared song data, as the open flow does after
// its reset. Whatever reads must keep the data's invariants, and saving it and reading that
// back must give the same bytes again.

#include "fuzz/FuzzDocument.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <cstdint>
#include <string>

namespace {

using fuzz::Bytes;
using fuzz::Check;
using fuzz::LoadDocument;
using fuzz::SaveDocument;

void CheckInvariants() {
    for (const DrumInstrument* instrument : GetDrumSet().instruments) {
        Check(instrument != nullptr && FindDrumInstrument(instrument->note) == instrument);
    }
    for (const auto& [key, pattern] : GetPatternRegistry().Patterns()) {
        Check(pattern != nullptr && key == static_cast<std::uint16_t>(pattern->id));
    }
    const Song& song = GetSong();
    Check(song.tempo >= kMinTempo && song.tempo <= kMaxTempo);
    Check(IsValidSwing(song.swing));
    for (const auto& [key, pattern] : GetPatternRegistry().Patterns()) {
        for (const Pattern::OwnVelocity& own : pattern->OwnVelocities()) {
            Check(own.velocity >= kMinVelocity && own.velocity <= kMaxVelocity &&
                  pattern->GetAccent(own.slot, own.note) != 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoadDocument(Bytes(data, data + size)); // what a failed read left behind must hold together too
    CheckInvariants();
    // Whatever was read can be saved: bytes that did not decode are written back as they were.
    Bytes saved;
    Check(SaveDocument(saved));
    Check(LoadDocument(saved));
    Bytes resaved;
    Check(SaveDocument(resaved));
    Check(resaved == saved);
    return 0;
}
