#pragma once
// Reading and saving the shared song data as a document, for the targets that read documents.

#include "fuzz/FuzzArchive.h"
#include "songdata/SongData.h"

#include <filesystem>

namespace fuzz {

// Reads `bytes` as a document into freshly reset song data, as the open flow does.
inline bool LoadDocument(const Bytes& bytes) {
    ResetSongData();
    return ReadBytes(bytes, [](platform::Archive& in) { SerializeAll(in); });
}

// The same through the file at `path`.
inline bool LoadDocumentFile(const std::filesystem::path& path) {
    ResetSongData();
    return ReadFile(path, [](platform::Archive& in) { SerializeAll(in); });
}

// False when the song cannot be saved (a text that did not decode cannot be stored).
inline bool SaveDocument(Bytes& bytes) {
    return WriteBytes(bytes, [](platform::Archive& out) { SerializeAll(out); });
}

} // namespace fuzz
