#pragma once
// What tells one version of a file from another: the file's identity, size and modification
// time. A file replaced by a rename (every save here, and most editors') gets a new identity.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of what is at `path` now, links followed; none when nothing is.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

} // namespace platform
