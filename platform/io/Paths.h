#pragma once
// The program's own location and the few path operations the program needs. Separators are
// "/".

#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// Full path of the running program file (the kernel's link to it); empty if it cannot be read.
std::filesystem::path ProgramFilePath();
// The folder of the program file, without a trailing separator.
std::filesystem::path ProgramFolder();
// The last component of `path`, extension included: "/a/b/song.vrl" gives "song.vrl".
std::string FileNamePart(const std::filesystem::path& path);
// True when something exists at `path`; false also when that cannot be found out.
bool PathExists(const std::filesystem::path& path);

// The file that writing `path` creates or replaces: `path` with its symbolic links followed to
// the end of the chain (a relative link counts from the link's own folder), which need not
// exist. `error` is set when a link cannot be read or the chain does not end.
std::filesystem::path FollowSymbolicLinks(const std::filesystem::path& path,
                                          std::error_code& error);

// True when `a` and `b` are one file: the same file system and inode when both exist (through
// symbolic links or a second hard link alike), else the same path once links are followed and
// the paths made absolute and canonical.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True when no process `pid` runs any more (its files are left over, not in use).
bool ProcessIsGone(int pid);

} // namespace platform
