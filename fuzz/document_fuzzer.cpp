// Reads arbitrary bytes as a document into the shared song data after a reset, and into a song
// of its own as the open flow does. Whatever reads must keep the data's invariants, saving it
// and reading that back must give the same bytes again, and the song read on its own must
// leave the song data alone until it is installed, and then be the same song.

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

// An open reads ahead into a song of its own: the song data stay as they are until it is
// installed, and then hold what a load of the same bytes gives.
void CheckReadAhead(const Bytes& bytes) {
    const bool whole = LoadDocument(bytes);
    Bytes loaded;
    const bool savable = SaveDocument(loaded);
    ResetSongData();
    Bytes reset;
    Check(SaveDocument(reset));
    SongFile song;
    Check(fuzz::ReadBytes(bytes, [&song](platform::Archive& in) { song.Read(in); }) == whole);
    Bytes untouched;
    Check(SaveDocument(untouched) && untouched == reset);
    if (whole) {
        song.Install();
        CheckInvariants();
        Bytes installed;
        Check(SaveDocument(installed) == savable && (!savable || installed == loaded));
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
    CheckReadAhead(Bytes(data, data + size));
    return 0;
}
