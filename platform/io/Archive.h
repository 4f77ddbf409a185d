#pragma once
// Binary archive over a file or a byte buffer, in the layout the song and pattern files use:
// little-endian integers and length-prefixed strings (UTF-8 in memory, CP932 on disk).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Raised when a read runs past the end of the data, a write fails, or a text cannot be
// represented in CP932.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Archive {
public:
    enum class Direction { Storing, Loading };

    // Opens `path` for reading; throws ArchiveError when it cannot be opened.
    static Archive LoadFromFile(const std::filesystem::path& path);
    // Creates `path` for writing; throws ArchiveError when it cannot be created.
    static Archive StoreToFile(const std::filesystem::path& path);
    // Reads from a copy of `bytes`.
    static Archive LoadFromBytes(std::vector<std::uint8_t> bytes);
    // Collects what is written; see Bytes().
    static Archive StoreToBytes();

    Archive(Archive&&) noexcept;
    Archive& operator=(Archive&&) noexcept;
    ~Archive();

    bool IsStoring() const;
    bool IsLoading() const { return !IsStoring(); }

    void WriteInt32(std::int32_t value);
    void WriteUInt16(std::uint16_t value);
    void WriteString(const std::string& utf8);
    void WriteRaw(const std::uint8_t* data, std::size_t size);

    std::int32_t ReadInt32();
    std::uint16_t ReadUInt16();
    std::string ReadString();

    // Bytes not yet read; a reader checks a count or length against it before allocating.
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
};

// Writes a file through `write` into a temporary file beside `path` and renames it over `path`
// only when everything was written; on failure the temporary file is removed and the old file
// (if any) is left untouched. Returns false on any failure.
bool SaveFileAtomically(const std::filesystem::path& path,
                        const std::function<void(Archive&)>& write);

} // namespace platform
