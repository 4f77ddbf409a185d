#include "platform/io/Archive.h"

#include "platform/io/Cp932.h"
#include "platform/io/Paths.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

ArchiveError ErrnoError(const std::string& what, const std::filesystem::path& path) {
    const int errorNumber = errno;
    return ArchiveError(what + " " + path.string() + ": " + std::strerror(errorNumber),
                        errorNumber);
}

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
        if (buffered + unfetched_ < size) {
            throw ArchiveError("unexpected end of file");
        }
        buffer_.erase(buffer_.begin(), buffer_.end() - static_cast<std::ptrdiff_t>(buffered));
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
        buffer_.resize(start + got);
        unfetched_ = got < size ? 0 : unfetched_ - got;
    }

    void Put(const std::uint8_t* data, std::size_t size) {
        ExpectStoring();
        if (fd_ < 0) {
            buffer_.insert(buffer_.end(), data, data + size);
            return;
        }
        if (size > kBufferSize - used_) {
            Flush();
            if (size >= kBufferSize) {
                WriteAll(fd_, data, size);
                return;
            }
        }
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

Archive::Archive(Archive&& other) noexcept
    : impl_(std::move(other.impl_)), next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)), space_(std::exchange(other.space_, nullptr)),
      spaceEnd_(std::exchange(other.spaceEnd_, nullptr)) {}

Archive& Archive::operator=(Archive&& other) noexcept {
    if (impl_) {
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

void Archive::SyncSpace() {
    if (space_ != nullptr) {
        impl_->used_ = static_cast<std::size_t>(space_ - impl_->buffer_.data());
    }
}

void Archive::PutSlow(const std::uint8_t* data, std::size_t size) {
    SyncSpace();
    impl_->Put(data, size);
    if (impl_->fd_ >= 0) {
        space_ = impl_->buffer_.data() + impl_->used_;
        spaceEnd_ = impl_->buffer_.data() + impl_->buffer_.size();
    }
}

const std::uint8_t* Archive::TakeSlow(std::size_t size) {
    impl_->Refill(next_, size);
    next_ = impl_->Begin() + size;
    end_ = impl_->End();
    return impl_->Begin();
}

Archive Archive::LoadFromFile(const std::filesystem::path& path) {
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        throw ErrnoError("cannot open", path);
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
    return static_cast<std::uint64_t>(end_ - next_) + impl_->unfetched_;
}

void Archive::Flush() {
    SyncSpace();
    impl_->Flush();
    if (space_ != nullptr) {
        space_ = impl_->buffer_.data();
    }
}

const std::vector<std::uint8_t>& Archive::Bytes() const {
    return impl_->buffer_;
}

namespace {

constexpr std::string_view kTemporaryTag = ".vorrel-";
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr std::size_t kRandomLength = 8;
// Longest "<pid>-<random>" with the tag and the end: the pid has at most 10 digits.
constexpr std::size_t kLongestTail =
    kTemporaryTag.size() + 10 + 1 + kRandomLength + kTemporaryEnd.size();

// The start of the temporary names of the file `name`: a dot, then the name cut where the
// whole temporary name would grow longer than a file name may be.
std::string TemporaryPrefix(const std::string& name) {
    return "." + name.substr(0, std::size_t{NAME_MAX} - 1 - kLongestTail) +
           std::string(kTemporaryTag);
}

std::string NewTemporaryName(const std::string& name, std::mt19937_64& random) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string temporary = TemporaryPrefix(name) + std::to_string(::getpid()) + "-";
    for (std::size_t i = 0; i < kRandomLength; ++i) {
        temporary += kDigits[random() % (sizeof kDigits - 1)];
    }
    return temporary + std::string(kTemporaryEnd);
}

// The writer's pid in `entry` when it is a temporary name made from `prefix`, else 0.
pid_t WriterOf(std::string_view entry, const std::string& prefix) {
    if (!entry.starts_with(prefix) || !entry.ends_with(kTemporaryEnd)) {
        return 0;
    }
    const std::string_view tail =
        entry.substr(prefix.size(), entry.size() - prefix.size() - kTemporaryEnd.size());
    const std::size_t dash = tail.find('-');
    if (dash == std::string_view::npos || tail.size() - dash - 1 != kRandomLength) {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(tail.data(), tail.data() + dash, pid);
    return error == std::errc() && end == tail.data() + dash && pid > 0 ? pid : 0;
}

bool IsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes what earlier saves of the file `name` left in `folder` when they were killed: the
// regular files with its temporary names whose writers no longer run.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return; // the save itself reports why the folder cannot be used
    }
    const std::string prefix = TemporaryPrefix(name);
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t writer = WriterOf(entry->d_name, prefix);
        struct stat info {};
        if (writer != 0 && IsGone(writer) &&
            ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : ".";
}

std::string ProcPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file in `folder` with no name yet, which the kernel drops if the writer dies; -1 with errno
// set when it cannot be made, errno EOPNOTSUPP where the kernel or the file system has no
// anonymous files or there is no /proc to name one through.
int OpenAnonymousFile(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EISDIR || errno == EINVAL) { // a kernel that does not know O_TMPFILE
            errno = EOPNOTSUPP;
        }
        return -1;
    }
    struct stat link {};
    if (::lstat(ProcPathOf(fd).c_str(), &link) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// A temporary name in the folder, removed unless the save got as far as renaming it.
class TemporaryName {
public:
    TemporaryName() = default;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    const std::filesystem::path& Path() const { return path_; }
    void Take(std::filesystem::path path) { path_ = std::move(path); }
    void Release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

// Tries fresh temporary names of the file `name` in `folder` until `make` (open or link)
// succeeds or fails for another reason than a name already taken. Returns make's result.
template <typename Make>
int UnderNewTemporaryName(const std::filesystem::path& folder, const std::string& name,
                          TemporaryName& temporary, Make make) {
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder / NewTemporaryName(name, random);
        const int result = make(candidate);
        if (result >= 0) {
            temporary.Take(candidate);
            return result;
        }
        if (errno != EEXIST) {
            return result;
        }
    }
    return -1; // errno is still EEXIST
}

int OpenNamedFile(const std::filesystem::path& folder, const std::string& name,
                  TemporaryName& temporary) {
    return UnderNewTemporaryName(folder, name, temporary, [](const std::filesystem::path& path) {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
}

int LinkUnderTemporaryName(int fd, const std::filesystem::path& folder, const std::string& name,
                           TemporaryName& temporary) {
    return UnderNewTemporaryName(folder, name, temporary, [fd](const std::filesystem::path& path) {
        return ::linkat(AT_FDCWD, ProcPathOf(fd).c_str(), AT_FDCWD, path.c_str(),
                        AT_SYMLINK_FOLLOW);
    });
}

// Why the existing file `path` (not a link) may not be replaced, or success when it may.
SaveResult RefusalToReplace(const std::filesystem::path& path, const struct stat& old) {
    if (S_ISDIR(old.st_mode)) {
        return SaveResult::SystemError(EISDIR);
    }
    // rename() would replace a file the user made read-only, since it asks the folder only.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno == EACCES ? SaveResult::ReadOnlyFile() : SaveResult::SystemError(errno);
    }
    return {};
}

// Gives the new file the old one's owner and group (where the process may: EPERM is expected
// and ignored) and then its permission bits, which a change of owner may clear.
SaveResult TakeOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return SaveResult::SystemError(errno);
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
        return SaveResult::SystemError(errno);
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        return SaveResult::SystemError(errno);
    }
    return {};
}

// The file a save writes into: an anonymous one when `kind` asks for it and the folder can
// have one, else a named one, whose name `temporary` takes. -1 with errno set on failure.
int OpenTemporaryFile(const std::filesystem::path& folder, const std::string& name,
                      detail::TemporaryFile kind, TemporaryName& temporary) {
    if (kind == detail::TemporaryFile::Anonymous) {
        const int fd = OpenAnonymousFile(folder);
        if (fd >= 0 || errno != EOPNOTSUPP) {
            return fd;
        }
    }
    return OpenNamedFile(folder, name, temporary);
}

// Runs `write` on `archive` and syncs its file `fd` to the disk.
SaveResult WriteAndSync(Archive& archive, int fd, const std::function<void(Archive&)>& write) {
    try {
        write(archive);
        archive.Flush();
    } catch (const UnsavableTextError& failure) {
        return SaveResult::UnsavableCharacter(failure.Character());
    } catch (const ArchiveError& failure) {
        return SaveResult::SystemError(failure.ErrorNumber() != 0 ? failure.ErrorNumber() : EIO);
    }
    return ::fsync(fd) == 0 ? SaveResult() : SaveResult::SystemError(errno);
}

// Puts the complete file `fd` where `target` is: an anonymous file that has nothing to replace
// takes the name at once; one that replaces a file is first linked under a temporary name,
// since a link cannot replace a file, and renamed like a named file.
SaveResult PutInPlace(int fd, const std::filesystem::path& target, bool replacing,
                      TemporaryName& temporary) {
    if (temporary.Path().empty()) {
        const std::string fdPath = ProcPathOf(fd);
        if (!replacing &&
            ::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return {};
        }
        if (!replacing && errno != EEXIST) {
            return SaveResult::SystemError(errno);
        }
        // A file appeared since the save began: it is replaced like the old one.
        if (LinkUnderTemporaryName(fd, FolderOf(target), target.filename().string(), temporary) <
            0) {
            return SaveResult::SystemError(errno);
        }
    }
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        return SaveResult::SystemError(errno);
    }
    temporary.Release();
    return {};
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The new file is in place either way; a folder that cannot be synced is not a
        // failed save.
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

SaveResult detail::SaveFileAtomically(const std::filesystem::path& path,
                                      const std::function<void(Archive&)>& write,
                                      TemporaryFile temporaryFile) {
    std::error_code linkError;
    const std::filesystem::path target = FollowSymbolicLinks(path, linkError);
    if (linkError) {
        return SaveResult::SystemError(linkError.value());
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing) {
        if (SaveResult refusal = RefusalToReplace(target, old); !refusal) {
            return refusal;
        }
    }
    const std::filesystem::path folder = FolderOf(target);
    const std::string name = target.filename().string();
    RemoveStaleTemporaries(folder, name);

    TemporaryName temporary;
    const int fd = OpenTemporaryFile(folder, name, temporaryFile, temporary);
    if (fd < 0) {
        return SaveResult::SystemError(errno);
    }
    Archive archive(std::make_unique<Archive::Impl>(Archive::Direction::Storing, fd, 0));
    if (replacing) {
        if (SaveResult taken = TakeOwnerAndMode(fd, old); !taken) {
            return taken;
        }
    }
    if (SaveResult written = WriteAndSync(archive, fd, write); !written) {
        return written;
    }
    SaveResult placed = PutInPlace(fd, target, replacing, temporary);
    if (placed) {
        SyncFolder(folder);
    }
    return placed;
}

SaveResult SaveFileAtomically(const std::filesystem::path& path,
                              const std::function<void(Archive&)>& write) {
    return detail::SaveFileAtomically(path, write, detail::TemporaryFile::Anonymous);
}

} // namespace platform
