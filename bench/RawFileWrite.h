#pragma once
// The baseline the save benchmarks are measured against: the bare system calls of a save.

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace bench {

// Writes `bytes` to `path` the way a save does (write, sync to disk, close); false when the
// file could not be opened or not all bytes were written.
inline bool WriteFileRaw(const std::filesystem::path& path, const std::vector<char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::fsync(fd);
    ::close(fd);
    return written;
}

} // namespace bench
