#pragma once
// The program's own location and the few path operations the program needs. Separators are
// "/".

#include <filesystem>
#include <string>

namespace platform {

// Full path of the running program file (the kernel's link to it); empty if it cannot be read.
std::filesystem::path ProgramFilePath();
// The folder of the program file, without a trailing separator.
std::filesystem::path ProgramFolder();
// The last component of `path`, extension included: "/a/b/song.vrl" gives "song.vrl".
std::string FileNamePart(const std::filesystem::path& path);
// True when something exists at `path`; false also when that cannot be found out.
bool PathExists(const std::filesystem::path& path);

} // namespace platform
