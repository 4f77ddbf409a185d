#pragma once
// The kinds of thing a save or an export may find at its target: a regular file, a link to one,
// a device node, a FIFO, a socket, a folder and a file without write permission bits. Each is
// made in a folder, and what it was before the save can be compared with what it is after.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fixtures {

enum class TargetKind { Regular, Symlink, Device, Fifo, Socket, Folder, ReadOnly };

struct TargetCase {
    TargetKind kind;
    const char* name;
    // Why a save onto it fails, the second line of the failure message; empty when it succeeds.
    const char* reason;
};

inline constexpr TargetCase kTargetCases[] = {
    {TargetKind::Regular, "regular", ""},
    {TargetKind::Symlink, "symlink", ""},
    {TargetKind::Device, "device", "保存先が通常のファイルではありません。"},
    {TargetKind::Fifo, "fifo", "保存先が通常のファイルではありません。"},
    {TargetKind::Socket, "socket", "保存先が通常のファイルではありません。"},
    {TargetKind::Folder, "folder", "同じ名前のフォルダがあります。"},
    {TargetKind::ReadOnly, "read-only", "ファイルが読み取り専用になっています。"},
};

// What is at a path, links not followed, and the bytes of a regular file.
struct FileState {
    mode_t mode = 0;
    dev_t device = 0;
    std::vector<char> bytes;
    bool operator==(const FileState&) const = default;
};

inline FileState StateOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return {};
    }
    FileState state{info.st_mode, info.st_rdev, {}};
    if (S_ISREG(info.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        state.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return state;
}

// A socket file at `path`: bound, then closed (the file stays).
inline bool MakeSocket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) {
        return false;
    }
    name.copy(address.sun_path, name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Makes a target of `kind` at `path` (a regular file and a link's file hold "old"); false when
// it cannot be made here (a device node takes root).
inline bool MakeTarget(TargetKind kind, const std::filesystem::path& path) {
    const auto writeOld = [](const std::filesystem::path& file) {
        std::ofstream(file, std::ios::binary) << "old";
    };
    switch (kind) {
    case TargetKind::Regular:
        writeOld(path);
        return true;
    case TargetKind::Symlink:
        writeOld(path.string() + ".real");
        std::filesystem::create_symlink(path.filename().string() + ".real", path);
        return true;
    case TargetKind::Device:
        // The null device's numbers, as /dev/null has them.
        return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    case TargetKind::Fifo:
        return ::mkfifo(path.c_str(), 0666) == 0;
    case TargetKind::Socket:
        return MakeSocket(path);
    case TargetKind::Folder:
        return std::filesystem::create_directory(path);
    case TargetKind::ReadOnly:
        writeOld(path);
        return ::chmod(path.c_str(), 0444) == 0;
    }
    return false;
}

// The file that gets the new bytes when a save onto `path`, made as `kind`, succeeds.
inline std::filesystem::path WrittenFile(TargetKind kind, const std::filesystem::path& path) {
    return kind == TargetKind::Symlink ? std::filesystem::path(path.string() + ".real") : path;
}

} // namespace fixtures
