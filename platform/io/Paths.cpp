/*
 * Asks the kernel where the program file is, where a chain of links ends, whether two paths mean
 * one file and whether a process still runs. Nothing is kept between calls. IsSameFile compares
 * what exists first and falls back on ResolvedPath, which builds on FollowSymbolicLinks.
 */
#include "platform/io/Paths.h"

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <system_error>

namespace platform {

std::filesystem::path ProgramFilePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path ProgramFolder() {
    // An unreadable program path is empty, and so is the folder taken from it.
    return ProgramFilePath().parent_path();
}

std::string FileNamePart(const std::filesystem::path& path) {
    return path.filename().string();
}

bool PathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::filesystem::path FollowSymbolicLinks(const std::filesystem::path& path,
                                          std::error_code& error) {
    constexpr int kMaxLinks = 40; // as the kernel allows when it resolves a path
    error.clear();
    std::filesystem::path target = path;
    // A chain of 40 links still ends in a return, since the last pass only has to find a non-link;
    // a 41st link runs out of passes and gives the error below.
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return target; // the end of the chain, or nothing there yet
        }
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) {
            return target;
        }
        // A link "/a/l" to "../b/x" gives "/a/../b/x", left unnormalised for the next lstat to
        // resolve.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return target;
}

namespace {

// `path` with its links followed, absolute and canonical as far as it exists.
std::filesystem::path ResolvedPath(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path followed = FollowSymbolicLinks(path, error);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(followed, error);
    return error ? std::filesystem::absolute(followed, error).lexically_normal() : resolved;
}

} // namespace

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return ResolvedPath(a) == ResolvedPath(b);
}

bool ProcessIsGone(int pid) {
    // Signal 0 only tests for the process. A refusal (EPERM) means that it exists, so ESRCH alone
    // counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace platform
