#pragma once
// Binary archive over a file or a byte buffer, in the layout the song and pattern files use:
// little-endian integers and length-prefixed strings (UTF-8 in memory, CP932 on disk).
// An archive is used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Raised when a read runs past the end of the data, a file cannot be opened, read or written,
// or a text cannot be represented in CP932.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Archive {
public:
    enum class Direction { Storing, Loading };

    // Opens the regular file `path` for reading; throws ArchiveError when it cannot be opened
    // or is not a regular file.
    static Archive LoadFromFile(const std::filesystem::path& path);
    // Creates or truncates `path` for writing; throws ArchiveError when it cannot be created.
    // Prefer SaveFileAtomically, which never leaves a half-written file.
    static Archive StoreToFile(const std::filesystem::path& path);
    // Reads from `bytes`.
    static Archive LoadFromBytes(std::vector<std::uint8_t> bytes);
    // Collects what is written; see Bytes().
    static Archive StoreToBytes();

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    // Closes the file. A storing file archive writes out what is still buffered, but only
    // Flush() reports a failure to do so.
    ~Archive();

    bool IsStoring() const;
    bool IsLoading() const { return !IsStoring(); }

    void WriteInt32(std::int32_t value);
    void WriteUInt16(std::uint16_t value);
    // Length prefix of 1, 3 or 7 bytes, then the text in CP932. Throws ArchiveError, having
    // written nothing, when the text is not valid UTF-8 or CP932 cannot hold it.
    void WriteString(const std::string& utf8);
    void WriteRaw(const std::uint8_t* data, std::size_t size);

    std::int32_t ReadInt32();
    std::uint16_t ReadUInt16();
    // Reads a length-prefixed CP932 string (see DecodeCp932 for bytes that do not decode).
    // A length beyond the remaining bytes fails at once, before anything is allocated.
    std::string ReadString();

    // Bytes not yet read (0 when storing); a reader checks a count or length against it
    // before allocating.
    std::uint64_t RemainingBytes() const;
    // True when loading and nothing is left.
    bool AtEnd() const { return RemainingBytes() == 0; }

    // Writes out the buffer (file archives); throws ArchiveError on a write failure.
    void Flush();
    // The bytes written so far (byte archives).
    const std::vector<std::uint8_t>& Bytes() const;

private:
    class Impl;
    explicit Archive(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;

    friend bool SaveFileAtomically(const std::filesystem::path& path,
                                   const std::function<void(Archive&)>& write);
};

// Writes a file through `write` into a temporary file beside `path` and renames it over `path`
// only when everything was written and synced; on failure the temporary file is removed and
// the old file (if any) is left untouched. Returns false on any ArchiveError (from `write`
// or from the file system); any other exception from `write` is passed on after the
// temporary file is removed.
bool SaveFileAtomically(const std::filesystem::path& path,
                        const std::function<void(Archive&)>& write);

} // namespace platform
