#include "platform/io/Archive.h"

#include "platform/io/Cp932.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ArchiveError(std::string("write failed: ") + std::strerror(errno));
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

// Loading: `buffer_[pos_, buffer_.size())` is what has been fetched and not yet read; a file
// archive refills it from `fd_`, which still holds `unfetched_` bytes. Storing: `buffer_`
// collects the writes; a file archive writes it out whenever it is full.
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
    std::uint64_t unfetched_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pos_ = 0;

    std::size_t Buffered() const { return buffer_.size() - pos_; }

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

    // Makes at least `size` bytes available at pos_, or throws when the data ends first.
    void Require(std::size_t size) {
        if (Buffered() >= size) {
            return;
        }
        ExpectLoading();
        if (Buffered() + unfetched_ < size) {
            throw ArchiveError("unexpected end of file");
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
        pos_ = 0;
        const std::size_t want = std::max(size, kBufferSize) - buffer_.size();
        Fetch(static_cast<std::size_t>(std::min<std::uint64_t>(want, unfetched_)));
        if (buffer_.size() < size) {
            throw ArchiveError("unexpected end of file");
        }
    }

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
                buffer_.resize(start + got);
                throw ArchiveError(std::string("read failed: ") + std::strerror(errno));
            }
            if (n == 0) {
                break; // the file shrank since it was opened
            }
            got += static_cast<std::size_t>(n);
        }
        buffer_.resize(start + got);
        unfetched_ = got < size ? 0 : unfetched_ - got;
    }

    const std::uint8_t* Take(std::size_t size) {
        Require(size);
        const std::uint8_t* data = buffer_.data() + pos_;
        pos_ += size;
        return data;
    }

    void Put(const std::uint8_t* data, std::size_t size) {
        ExpectStoring();
        buffer_.insert(buffer_.end(), data, data + size);
        if (fd_ >= 0 && buffer_.size() >= kBufferSize) {
            Flush();
        }
    }

    void Flush() {
        if (fd_ < 0 || direction_ != Direction::Storing) {
            return;
        }
        std::vector<std::uint8_t> pending;
        pending.swap(buffer_);
        WriteAll(fd_, pending.data(), pending.size());
        pending.clear();
        buffer_.swap(pending); // keeps the capacity
    }
};

Archive::Archive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

Archive Archive::LoadFromFile(const std::filesystem::path& path) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw ArchiveError(ErrnoText("cannot open", path));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw ArchiveError("not a regular file: " + path.string());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Archive(
        std::make_unique<Impl>(Direction::Loading, fd, static_cast<std::uint64_t>(info.st_size)));
}

Archive Archive::StoreToFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw ArchiveError(ErrnoText("cannot create", path));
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

void Archive::WriteInt32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    impl_->Put(bytes, sizeof bytes);
}

void Archive::WriteUInt16(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8)};
    impl_->Put(bytes, sizeof bytes);
}

void Archive::WriteString(const std::string& utf8) {
    impl_->ExpectStoring();
    const std::optional<std::string> encoded = EncodeCp932(utf8);
    if (!encoded) {
        throw ArchiveError("text cannot be stored in CP932: " + utf8);
    }
    const std::size_t length = encoded->size();
    if (length > 0xFFFFFFFFu) {
        throw ArchiveError("string too long");
    }
    // 1 byte below 255; 0xFF and 16 bits below 0xFFFE; else 0xFF, 0xFFFF and 32 bits.
    if (length < 0xFF) {
        const auto byte = static_cast<std::uint8_t>(length);
        impl_->Put(&byte, 1);
    } else {
        const std::uint8_t marker = 0xFF;
        impl_->Put(&marker, 1);
        if (length < 0xFFFE) {
            WriteUInt16(static_cast<std::uint16_t>(length));
        } else {
            WriteUInt16(0xFFFF);
            WriteInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(length)));
        }
    }
    WriteRaw(reinterpret_cast<const std::uint8_t*>(encoded->data()), length);
}

void Archive::WriteRaw(const std::uint8_t* data, std::size_t size) {
    impl_->Put(data, size);
}

std::int32_t Archive::ReadInt32() {
    const std::uint8_t* b = impl_->Take(4);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t Archive::ReadUInt16() {
    const std::uint8_t* b = impl_->Take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::string Archive::ReadString() {
    std::uint64_t length = *impl_->Take(1);
    if (length == 0xFF) {
        length = ReadUInt16();
        if (length == 0xFFFF) {
            length = static_cast<std::uint32_t>(ReadInt32());
        }
    }
    if (length > RemainingBytes()) {
        throw ArchiveError("unexpected end of file");
    }
    const auto* text = reinterpret_cast<const char*>(impl_->Take(static_cast<std::size_t>(length)));
    return DecodeCp932(std::string_view(text, static_cast<std::size_t>(length)));
}

std::uint64_t Archive::RemainingBytes() const {
    if (IsStoring()) {
        return 0;
    }
    return impl_->Buffered() + impl_->unfetched_;
}

void Archive::Flush() {
    impl_->Flush();
}

const std::vector<std::uint8_t>& Archive::Bytes() const {
    return impl_->buffer_;
}

namespace {

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& path,
                                          std::mt19937_64& random) {
    // "<name>.<random>.tmp": never mistaken for a file of the program's own types.
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += kDigits[random() % (sizeof kDigits - 1)];
    }
    std::filesystem::path temporary = path;
    temporary += "." + suffix + ".tmp";
    return temporary;
}

void SyncFolderOf(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool SaveFileAtomically(const std::filesystem::path& path,
                        const std::function<void(Archive&)>& write) {
    std::mt19937_64 random(std::random_device{}());
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryPathBeside(path, random);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    try {
        Archive archive(std::make_unique<Archive::Impl>(Archive::Direction::Storing, fd, 0));
        write(archive);
        archive.Flush();
        Archive::Impl& impl = *archive.impl_;
        const bool synced = ::fsync(impl.fd_) == 0;
        const bool closed = ::close(impl.fd_) == 0;
        impl.fd_ = -1;
        if (!synced || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
            throw ArchiveError(ErrnoText("cannot save", path));
        }
    } catch (const ArchiveError&) {
        ::unlink(temporary.c_str());
        return false;
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    SyncFolderOf(path);
    return true;
}

} // namespace platform
