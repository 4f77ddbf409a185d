#include "platform/io/AtomicFile.h"

#include "platform/io/Paths.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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
        if (writer != 0 && ProcessIsGone(writer) &&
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

// Tries fresh temporary names of the file `name` in `folder` until `make` (open or link)
// succeeds or fails for another reason than a name already taken. Returns make's result.
template <typename Make>
int UnderNewTemporaryName(const std::filesystem::path& folder, const std::string& name,
                          std::filesystem::path& temporary, Make make) {
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder / NewTemporaryName(name, random);
        const int result = make(candidate);
        if (result >= 0) {
            temporary = candidate;
            return result;
        }
        if (errno != EEXIST) {
            return result;
        }
    }
    return -1; // errno is still EEXIST
}

int OpenNamedFile(const std::filesystem::path& folder, const std::string& name,
                  std::filesystem::path& temporary) {
    return UnderNewTemporaryName(folder, name, temporary, [](const std::filesystem::path& path) {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
}

int LinkUnderTemporaryName(int fd, const std::filesystem::path& folder, const std::string& name,
                           std::filesystem::path& temporary) {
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
    // rename() would put a regular file where a device, FIFO or socket was.
    if (!S_ISREG(old.st_mode)) {
        return SaveResult::NotARegularFile();
    }
    // A file without any write permission bit is read-only also for a process that could
    // write it anyway (root).
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return SaveResult::ReadOnlyFile();
    }
    // rename() would replace a file the user may not write, since it asks the folder only.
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
                      TemporaryFile kind, std::filesystem::path& temporary) {
    if (kind == TemporaryFile::Anonymous) {
        const int fd = OpenAnonymousFile(folder);
        if (fd >= 0 || errno != EOPNOTSUPP) {
            return fd;
        }
    }
    return OpenNamedFile(folder, name, temporary);
}

// Puts the complete file `fd` where `target` is: an anonymous file that has nothing to replace
// takes the name at once; one that replaces a file is first linked under a temporary name,
// since a link cannot replace a file, and renamed like a named file.
SaveResult PutInPlace(int fd, const std::filesystem::path& target, bool replacing,
                      std::filesystem::path& temporary) {
    if (temporary.empty()) {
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
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return SaveResult::SystemError(errno);
    }
    temporary.clear();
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

AtomicFile::AtomicFile(const std::filesystem::path& path, TemporaryFile kind) {
    std::error_code linkError;
    target_ = FollowSymbolicLinks(path, linkError);
    if (linkError) {
        status_ = SaveResult::SystemError(linkError.value());
        return;
    }
    struct stat old {};
    replacing_ = ::stat(target_.c_str(), &old) == 0;
    if (replacing_) {
        if (status_ = RefusalToReplace(target_, old); !status_) {
            return;
        }
    }
    const std::filesystem::path folder = FolderOf(target_);
    const std::string name = target_.filename().string();
    RemoveStaleTemporaries(folder, name);

    fd_ = OpenTemporaryFile(folder, name, kind, temporaryName_);
    if (fd_ < 0) {
        status_ = SaveResult::SystemError(errno);
        return;
    }
    if (replacing_) {
        status_ = TakeOwnerAndMode(fd_, old);
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporaryName_.empty()) {
        ::unlink(temporaryName_.c_str());
    }
}

SaveResult AtomicFile::Commit() {
    if (!status_) {
        return status_;
    }
    if (::fsync(fd_) != 0) {
        return status_ = SaveResult::SystemError(errno);
    }
    status_ = PutInPlace(fd_, target_, replacing_, temporaryName_);
    if (status_) {
        SyncFolder(FolderOf(target_));
    }
    return status_;
}

} // namespace platform
