#pragma once
// What the fuzz targets share: reading and writing through an archive over bytes or a file,
// and a check that stops the run when it fails.

#include "platform/io/Archive.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Runs `serialize` on the loading archive that `open` returns; false when it could not be
// opened, or the data ran short or were refused.
template <typename Open, typename Serialize> bool Read(Open&& open, Serialize&& serialize) {
    try {
        platform::Archive in = open();
        serialize(in);
        return true;
    } catch (const platform::ArchiveError&) {
        return false;
    }
}

template <typename Serialize> bool ReadBytes(const Bytes& bytes, Serialize&& serialize) {
    return Read([&bytes] { return platform::Archive::LoadFromBytes(bytes); }, serialize);
}

// Reads through the buffered file path, as opening a document does.
template <typename Serialize>
bool ReadFile(const std::filesystem::path& path, Serialize&& serialize) {
    return Read([&path] { return platform::Archive::LoadFromFile(path); }, serialize);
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
