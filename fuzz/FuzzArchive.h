#pragma once
// What both fuzz targets share: reading and writing through an archive over bytes, and a check
// that stops the run when it fails.

#include "platform/io/Archive.h"

#include <cstdint>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Runs `serialize` on a loading archive over `bytes`; false when the bytes ran short or were
// refused.
template <typename Serialize> bool ReadBytes(const Bytes& bytes, Serialize&& serialize) {
    try {
        platform::Archive in = platform::Archive::LoadFromBytes(bytes);
        serialize(in);
        return true;
    } catch (const platform::ArchiveError&) {
        return false;
    }
}

// Runs `serialize` on a storing archive and hands back what it wrote; false when something
// could not be stored.
template <typename Serialize> bool WriteBytes(Bytes& bytes, Serialize&& serialize) {
    try {
        platform::Archive out = platform::Archive::StoreToBytes();
        serialize(out);
        bytes = out.Bytes();
        return true;
    } catch (const platform::ArchiveError&) {
        return false;
    }
}

inline void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace fuzz
