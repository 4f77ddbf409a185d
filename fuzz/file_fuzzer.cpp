// Reads arbitrary bytes from a file, as a document and as a pattern, through the buffered file
// path the program uses, and checks that it reads exactly what reading the same bytes from
// memory reads: the same success, and (saved again) the same song data and pattern, also after
// a read that failed part way. Inputs run past the file buffer, so reads cross its refills.

#include "fuzz/FuzzDocument.h"
#include "songdata/Pattern.h"
#include "tests/platform/io/ByteFixtures.h"

#include <cstdint>

namespace {

using fuzz::Bytes;
using fuzz::Check;

// What reading gave: whether it succeeded, and what saving the result wrote.
struct Outcome {
    bool read = false;
    bool saved = false;
    Bytes bytes;

    bool operator==(const Outcome&) const = default;
};

Outcome SavedDocument(bool read) {
    Outcome outcome{read, false, {}};
    outcome.saved = fuzz::SaveDocument(outcome.bytes);
    return outcome;
}

Outcome WrittenPattern(bool read, Pattern& pattern) {
    Outcome outcome{read, false, {}};
    outcome.saved = fuzz::WriteBytes(
        outcome.bytes, [&pattern](platform::Archive& out) { pattern.Serialize(out); });
    return outcome;
}

void CheckDocumentReadsAlike(const Bytes& bytes, const std::filesystem::path& file) {
    const Outcome fromMemory = SavedDocument(fuzz::LoadDocument(bytes));
    const Outcome fromFile = SavedDocument(fuzz::LoadDocumentFile(file));
    Check(fromFile == fromMemory);
}

void CheckPatternReadsAlike(const Bytes& bytes, const std::filesystem::path& file) {
    Pattern inMemory;
    const bool readInMemory =
        fuzz::ReadBytes(bytes, [&inMemory](platform::Archive& in) { inMemory.Serialize(in); });
    Pattern inFile;
    const bool readInFile = inFile.LoadFromFile(file);
    Check(WrittenPattern(readInFile, inFile) == WrittenPattern(readInMemory, inMemory));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fixtures::ScratchFolder folder;
    const Bytes bytes(data, data + size);
    const std::filesystem::path file = folder / "input";
    fixtures::WriteFile(file, bytes);
    CheckDocumentReadsAlike(bytes, file);
    CheckPatternReadsAlike(bytes, file);
    return 0;
}
