// Reads arbitrary bytes as a pattern record. Whatever reads must keep the pattern's invariants,
// and writing it and reading that back must give the same bytes again.

#include "fuzz/FuzzArchive.h"
#include "songdata/Pattern.h"

#include <cstdint>
#include <string>

namespace {

using fuzz::Bytes;
using fuzz::Check;

bool Read(const Bytes& bytes, Pattern& pattern) {
    return fuzz::ReadBytes(bytes, [&pattern](platform::Archive& in) { pattern.Serialize(in); });
}

// False when the pattern cannot be written (a name that did not decode cannot be stored).
bool Write(Pattern& pattern, Bytes& bytes) {
    return fuzz::WriteBytes(bytes, [&pattern](platform::Archive& out) { pattern.Serialize(out); });
}

void CheckInvariants(const Pattern& pattern) {
    Check(pattern.division == 16 || pattern.division == 24 || pattern.division == 48);
    std::size_t hits = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Pattern::Slot hitsOfSlot = pattern.GetSlot(slot);
        for (std::size_t i = 0; i < hitsOfSlot.size(); ++i) {
            const auto [note, level] = hitsOfSlot[i];
            Check(level == ACCENT_STRONG || level == ACCENT_WEAK);
            Check(i == 0 || hitsOfSlot[i - 1].first < note);
            Check(pattern.GetAccent(slot, note) == level);
        }
        hits += hitsOfSlot.size();
    }
    Check(hits == pattern.HitCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Pattern pattern;
    if (!Read(Bytes(data, data + size), pattern)) {
        return 0;
    }
    CheckInvariants(pattern);
    // Whatever was read can be written: bytes that did not decode are written back as they were.
    Bytes written;
    Check(Write(pattern, written));
    Pattern again;
    Check(Read(written, again));
    Bytes rewritten;
    Check(Write(again, rewritten));
    Check(rewritten == written);
    return 0;
}
