/*
 * Turns one stat call into a comparable value; any failure, not only a missing file, gives
 * nullopt.
 */
#include "platform/io/FileStamp.h"

#include <sys/stat.h>

namespace platform {

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return FileStamp{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::uint64_t>(info.st_size),
                     std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace platform
