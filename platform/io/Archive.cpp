/*
 * Reads and writes binary data through a 64 KiB buffer in front of a file descriptor, or through a
 * plain byte vector when there is none. The Archive holds raw cursors into the buffer of its Impl,
 * and the slow paths refill or drain that buffer and set the cursors anew. While storing to a
 * file, the write cursor can run ahead of the count kept in Impl, so SyncSpace must come before
 * Impl uses that count. An atomic save commits only after the buffer has been written out without
 * error.
 */
#include "platform/io/Archive.h"

#include "platform/io/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

ArchiveError ErrnoError(const std::string& what, const std::filesystem::path& path) {
    // Copied first, because building the message may change errno.
    const int errorNumber = errno;
    return ArchiveError(what + " " + path.string() + ": " + std::strerror(errorNumber),
                        errorNumber);
}

// A single write may take fewer bytes than asked, so the loop goes on from where the last one
// stopped. A call interrupted by a signal is repeated.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int errorNumber = errno;
            throw ArchiveError(std::string("write failed: ") + std::strerror(errorNumber),
                               errorNumber);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

// Loading: the Archive reads from `buffer_` through its own cursor; a file archive refills
// the buffer from `fd_`, which still holds `unfetched_` bytes. Storing: a byte archive appends
// to `buffer_`; a file archive fills its first `used_` bytes and writes them out when full.
class Archive::Impl {
public:
    Impl(Direction direction, int fd, std::uint64_t unfetched)
        : direction_(direction), fd_(fd), unfetched_(unfetched) {}

    ~Impl() {
        if (fd_ >= 0) {
            if (direction_ == Direction::Storing) {
                try {
                    Flush();
                } catch (const ArchiveError&) {
                    // Reported only through an explicit Flush().
                }
            }
            ::close(fd_);
        }
    }

    Direction direction_;
    int fd_;
    // Fixed from the file's size at opening, so bytes appended later are not read. It is 0 for
    // byte archives.
    std::uint64_t unfetched_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0; // storing file archives: the bytes of buffer_ not yet written

    void ExpectLoading() const {
        if (direction_ != Direction::Loading) {
            throw ArchiveError("read from a storing archive");
        }
    }

    void ExpectStoring() const {
        if (direction_ != Direction::Storing) {
            throw ArchiveError("write to a loading archive");
        }
    }

    // Drops the bytes before `next` and fetches until at least `size` bytes are buffered, or
    // throws when the data end first. Nothing is allocated beyond what the file still holds.
    void Refill(const std::uint8_t* next, std::size_t size) {
        ExpectLoading();
        const std::size_t buffered = buffer_.size() - static_cast<std::size_t>(next - Begin());
        // A byte archive has nothing unfetched, so one that runs short stops here and never
        // reaches a read on descriptor -1.
        if (buffered + unfetched_ < size) {
            throw ArchiveError("unexpected end of file");
        }
        buffer_.erase(buffer_.begin(), buffer_.end() - static_cast<std::ptrdiff_t>(buffered));
        // Fetches a full buffer's worth even for a small request. With 6 bytes left, 8 wanted and
        // 100000 unfetched, it asks for 65530 bytes, which fills the buffer to 65536 and leaves
        // 34470 unfetched.
        const std::size_t want = std::max(size, kBufferSize) - buffer_.size();
        Fetch(static_cast<std::size_t>(std::min<std::uint64_t>(want, unfetched_)));
        if (buffer_.size() < size) {
            throw ArchiveError("unexpected end of file");
        }
    }

    const std::uint8_t* Begin() const { return buffer_.data(); }
    const std::uint8_t* End() const { return buffer_.data() + buffer_.size(); }

    void Fetch(std::size_t size) {
        const std::size_t start = buffer_.size();
        buffer_.resize(start + size);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(fd_, buffer_.data() + start + got, size - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                const int errorNumber = errno;
                buffer_.resize(start + got);
                throw ArchiveError(std::string("read failed: ") + std::strerror(errorNumber),
                                   errorNumber);
            }
            if (n == 0) {
                break; // the file shrank since it was opened
            }
            got += static_cast<std::size_t>(n);
        }
        // The buffer is cut back to the bytes that really arrived, because End() takes its whole
        // size as data.
        buffer_.resize(start + got);
        // A short result means the file has ended, so nothing more is promised to RemainingBytes.
        unfetched_ = got < size ? 0 : unfetched_ - got;
    }

    void Put(const std::uint8_t* data, std::size_t size) {
        ExpectStoring();
        if (fd_ < 0) {
            buffer_.insert(buffer_.end(), data, data + size);
            return;
        }
        if (size > kBufferSize - used_) {
            // What is buffered goes out first, which keeps the bytes in order. With 65000 bytes
            // used, a write of 1000 does not fit the remaining 536, so it starts the emptied
            // buffer. A block of 64 KiB or more skips the buffer altogether.
            Flush();
            if (size >= kBufferSize) {
                WriteAll(fd_, data, size);
                return;
            }
        }
        // The buffer gets its full size at the first small write and keeps it, so its size says
        // nothing about how much is pending; used_ does.
        if (buffer_.size() < kBufferSize) {
            buffer_.resize(kBufferSize);
        }
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
    }

    void Flush() {
        if (fd_ < 0 || direction_ != Direction::Storing) {
            return;
        }
        const std::size_t pending = std::exchange(used_, 0);
        WriteAll(fd_, buffer_.data(), pending);
    }
};

Archive::Archive(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), next_(impl_->Begin()), end_(impl_->End()) {}

// The cursors can be taken over as they are, because the Impl and its buffer stay where they are
// on the heap. The source is left with null cursors and no Impl.
Archive::Archive(Archive&& other) noexcept
    : impl_(std::move(other.impl_)), next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)), space_(std::exchange(other.space_, nullptr)),
      spaceEnd_(std::exchange(other.spaceEnd_, nullptr)) {}

Archive& Archive::operator=(Archive&& other) noexcept {
    if (impl_) {
        // The Impl replaced below writes out used_ bytes as it is destroyed, so the count must be
        // current by then.
        SyncSpace();
    }
    impl_ = std::move(other.impl_);
    next_ = std::exchange(other.next_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    space_ = std::exchange(other.space_, nullptr);
    spaceEnd_ = std::exchange(other.spaceEnd_, nullptr);
    return *this;
}

Archive::~Archive() {
    if (impl_) {
        SyncSpace(); // the buffered bytes are written when impl_ closes the file
    }
}

// Turns the write cursor back into a byte count. The cursor is null for loading and byte archives
// and before the first slow write, and the count in Impl then stands as it is.
void Archive::SyncSpace() {
    if (space_ != nullptr) {
        impl_->used_ = static_cast<std::size_t>(space_ - impl_->buffer_.data());
    }
}

void Archive::PutSlow(const std::uint8_t* data, std::size_t size) {
    SyncSpace();
    impl_->Put(data, size);
    // Only file archives get a write cursor. A byte archive grows by insertion, which may move its
    // buffer, so each of its writes has to pass through Put.
    if (impl_->fd_ >= 0) {
        space_ = impl_->buffer_.data() + impl_->used_;
        spaceEnd_ = impl_->buffer_.data() + impl_->buffer_.size();
    }
}

// The bytes returned lie in the buffer itself and hold only until the next refill, which shifts or
// reallocates it.
const std::uint8_t* Archive::TakeSlow(std::size_t size) {
    impl_->Refill(next_, size);
    next_ = impl_->Begin() + size;
    end_ = impl_->End();
    return impl_->Begin();
}

void Archive::ReadRaw(std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // Reading in pieces keeps the buffer from growing to the size of the request: 150000 bytes
        // are taken as 65536, 65536 and 18928.
        const std::size_t piece = std::min(size, kBufferSize);
        std::copy_n(Take(piece), piece, data);
        data += piece;
        size -= piece;
    }
}

Archive Archive::LoadFromFile(const std::filesystem::path& path) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw ErrnoError("cannot open", path);
    }
    struct stat info {};
    // Only a regular file has a size that can serve as the count of bytes still to fetch.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw ArchiveError("not a regular file: " + path.string());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Archive(
        std::make_unique<Impl>(Direction::Loading, fd, static_cast<std::uint64_t>(info.st_size)));
}

Archive Archive::StoreToFile(const std::filesystem::path& path) {
    // An existing file is emptied as soon as it is opened, before anything has been written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw ErrnoError("cannot create", path);
    }
    return Archive(std::make_unique<Impl>(Direction::Storing, fd, 0));
}

Archive Archive::LoadFromBytes(std::vector<std::uint8_t> bytes) {
    auto impl = std::make_unique<Impl>(Direction::Loading, -1, 0);
    impl->buffer_ = std::move(bytes);
    return Archive(std::move(impl));
}

Archive Archive::StoreToBytes() {
    return Archive(std::make_unique<Impl>(Direction::Storing, -1, 0));
}

bool Archive::IsStoring() const {
    return impl_->direction_ == Direction::Storing;
}

// The text is encoded and its length checked before the first byte goes out, so a text that cannot
// be stored leaves no half-written string behind. A string of 300 encoded bytes takes 303: the
// marker, two bytes of length and the text. A length of exactly 255 also needs the marker, because
// the single byte 0xFF already stands for it.
void Archive::WriteString(const std::string& utf8) {
    impl_->ExpectStoring();
    const std::optional<std::string> encoded = EncodeCp932(utf8);
    if (!encoded) {
        throw UnsavableTextError(FirstCharacterCp932CannotHold(utf8).value_or(utf8));
    }
    const std::size_t length = encoded->size();
    if (length > 0xFFFFFFFFu) {
        throw ArchiveError("string too long", EFBIG);
    }
    // 1 byte below 255; 0xFF and 16 bits below 0xFFFE; else 0xFF, 0xFFFF and 32 bits.
    if (length < 0xFF) {
        const auto byte = static_cast<std::uint8_t>(length);
        Put(&byte, 1);
    } else {
        const std::uint8_t marker = 0xFF;
        Put(&marker, 1);
        if (length < 0xFFFE) {
            WriteUInt16(static_cast<std::uint16_t>(length));
        } else {
            WriteUInt16(0xFFFF);
            // Only the bit pattern matters: 3000000000 passes through here as -1294967296, and
            // ReadString casts it back to unsigned.
            WriteInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(length)));
        }
    }
    WriteRaw(reinterpret_cast<const std::uint8_t*>(encoded->data()), length);
}

std::string Archive::ReadString() {
    std::uint64_t length = *Take(1);
    if (length == 0xFF) {
        length = ReadUInt16();
        if (length == 0xFFFF) {
            length = static_cast<std::uint32_t>(ReadInt32());
        }
    }
    // The length comes from the data and may be wrong, so it is checked against what is left
    // before any of the text is fetched.
    if (length > RemainingBytes()) {
        throw ArchiveError("unexpected end of file");
    }
    const auto* text = reinterpret_cast<const char*>(Take(static_cast<std::size_t>(length)));
    return DecodeCp932(std::string_view(text, static_cast<std::size_t>(length)));
}

std::uint64_t Archive::RemainingBytes() const {
    if (IsStoring()) {
        return 0;
    }
    // Counts both the bytes already buffered and those still in the file.
    return static_cast<std::uint64_t>(end_ - next_) + impl_->unfetched_;
}

void Archive::Flush() {
    SyncSpace();
    impl_->Flush();
    // The buffer is empty again, so the cursor returns to its start. The end cursor stays valid
    // because the buffer keeps its size.
    if (space_ != nullptr) {
        space_ = impl_->buffer_.data();
    }
}

// For a storing byte archive this is exactly what has been written so far. A storing file archive
// has spare room in the same buffer, beyond its pending bytes.
const std::vector<std::uint8_t>& Archive::Bytes() const {
    return impl_->buffer_;
}

namespace {

// Runs `write` on `archive` and writes out what it buffered.
SaveResult WriteArchive(Archive& archive, const std::function<void(Archive&)>& write) {
    try {
        write(archive);
        // Flushed here so that a failing last write is reported; the destructor would swallow the
        // error.
        archive.Flush();
    } catch (const UnsavableTextError& failure) {
        return SaveResult::UnsavableCharacter(failure.Character());
    } catch (const ArchiveError& failure) {
        // An archive error without an error number is passed on as EIO, so the result still
        // carries an errno value.
        return SaveResult::SystemError(failure.ErrorNumber() != 0 ? failure.ErrorNumber() : EIO);
    }
    return {};
}

} // namespace

SaveResult detail::SaveFileAtomically(const std::filesystem::path& path,
                                      const std::function<void(Archive&)>& write,
                                      TemporaryFile temporaryFile) {
    AtomicFile file(path, temporaryFile);
    if (!file.Status()) {
        return file.Status();
    }
    // The archive closes its own descriptor; the file keeps one for the commit.
    const int fd = ::dup(file.Descriptor());
    if (fd < 0) {
        return SaveResult::SystemError(errno);
    }
    Archive archive(std::make_unique<Archive::Impl>(Archive::Direction::Storing, fd, 0));
    // A failure returns before Commit is reached.
    if (SaveResult written = WriteArchive(archive, write); !written) {
        return written;
    }
    // The archive is still open at this point but its buffer is empty, so closing it afterwards
    // adds nothing to the committed file.
    return file.Commit();
}

SaveResult SaveFileAtomically(const std::filesystem::path& path,
                              const std::function<void(Archive&)>& write) {
    return detail::SaveFileAtomically(path, write, TemporaryFile::Anonymous);
}

} // namespace platform
