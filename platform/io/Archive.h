#pragma once
// Binary archive over a file or a byte buffer, in the layout the song and pattern files use:
// little-endian integers and length-prefixed strings (UTF-8 in memory, CP932 on disk).
// An archive is used by one thread at a time.

#include "platform/io/AtomicFile.h"
#include "platform/io/SaveResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Raised when a read runs past the end of the data, a file cannot be opened, read or written,
// or a text cannot be represented in CP932.
class ArchiveError : public std::runtime_error {
public:
    // `errorNumber`: the errno of the system call that failed; 0 when the data failed.
    explicit ArchiveError(const std::string& what, int errorNumber = 0)
        : std::runtime_error(what), errorNumber_(errorNumber) {}

    int ErrorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// Raised by WriteString for a text that CP932 cannot hold.
class UnsavableTextError : public ArchiveError {
public:
    // `character`: the first character of the text (UTF-8) that CP932 cannot hold.
    explicit UnsavableTextError(std::string character)
        : ArchiveError("text cannot be stored in CP932: " + character),
          character_(std::move(character)) {}

    const std::string& Character() const { return character_; }

private:
    std::string character_;
};

class Archive;

namespace detail {
// SaveFileAtomically with the kind of temporary file given.
SaveResult SaveFileAtomically(const std::filesystem::path& path,
                              const std::function<void(Archive&)>& write, TemporaryFile temporary);
} // namespace detail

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

    void WriteInt32(std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
        Put(bytes, sizeof bytes);
    }
    void WriteUInt16(std::uint16_t value) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                       static_cast<std::uint8_t>(value >> 8)};
        Put(bytes, sizeof bytes);
    }
    // Length prefix of 1, 3 or 7 bytes, then the text in CP932 (EncodeCp932: look-alikes as
    // CP932's characters, stand-ins as the bytes they were read from). Throws ArchiveError,
    // having written nothing, when the text is not valid UTF-8 or CP932 cannot hold it.
    void WriteString(const std::string& utf8);
    void WriteRaw(const std::uint8_t* data, std::size_t size) { Put(data, size); }

    std::int32_t ReadInt32() {
        const std::uint8_t* b = Take(4);
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::uint16_t ReadUInt16() {
        const std::uint8_t* b = Take(2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    // Reads a length-prefixed CP932 string; bytes that do not decode are kept as stand-ins, so
    // WriteString writes them back unchanged (DecodeCp932). A length beyond the remaining bytes
    // fails at once, before anything is allocated.
    std::string ReadString();
    // Reads `size` bytes into `data`, a buffer's worth at a time; throws ArchiveError when the
    // data end first.
    void ReadRaw(std::uint8_t* data, std::size_t size);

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

    // The next `size` bytes read; throws ArchiveError when the data end first. Inline for the
    // bytes already buffered, since documents are read a few bytes at a time.
    const std::uint8_t* Take(std::size_t size) {
        if (static_cast<std::size_t>(end_ - next_) >= size) {
            const std::uint8_t* bytes = next_;
            next_ += size;
            return bytes;
        }
        return TakeSlow(size);
    }
    const std::uint8_t* TakeSlow(std::size_t size);

    // Appends `size` bytes; inline while they fit the free space of a file archive's buffer.
    void Put(const std::uint8_t* data, std::size_t size) {
        if (static_cast<std::size_t>(spaceEnd_ - space_) >= size) {
            for (std::size_t i = 0; i < size; ++i) {
                space_[i] = data[i];
            }
            space_ += size;
            return;
        }
        PutSlow(data, size);
    }
    void PutSlow(const std::uint8_t* data, std::size_t size);
    // Hands the bytes written through `space_` over to impl_.
    void SyncSpace();

    std::unique_ptr<Impl> impl_;
    // Loading: the buffered bytes not yet read, inside the buffer of impl_.
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    // Storing to a file: the free space of the buffer of impl_ (empty for byte archives).
    std::uint8_t* space_ = nullptr;
    std::uint8_t* spaceEnd_ = nullptr;

    friend SaveResult detail::SaveFileAtomically(const std::filesystem::path& path,
                                                 const std::function<void(Archive&)>& write,
                                                 TemporaryFile temporary);
};

// Writes a file through `write` as an AtomicFile: complete or not at all, links, mode and owner
// kept, a read-only file refused. The result says why a save failed: a file-system error, or an
// ArchiveError from `write`; any other exception from `write` is passed on after the temporary file
// is removed.
SaveResult SaveFileAtomically(const std::filesystem::path& path,
                              const std::function<void(Archive&)>& write);

} // namespace platform
