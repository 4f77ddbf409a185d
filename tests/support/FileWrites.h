#pragma once
// Counts the times a file is written as a whole: each write of the settings file puts a new
// file in place by a rename, or links a new one under the name when there was none, which the
// kernel reports through inotify as the test does it, so the count is exact without waiting.

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace fixtures {

class FileWrites {
public:
    // Watches `file`, which need not exist yet; its folder must.
    explicit FileWrites(const std::filesystem::path& file)
        : name_(file.filename().string()), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) {
            ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO | IN_CREATE);
        }
    }
    ~FileWrites() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool IsWatching() const { return fd_ >= 0; }

    // The writes of the file since the last call (or since construction); -1 when it cannot
    // be watched.
    int Take() {
        if (fd_ < 0) {
            return -1;
        }
        int writes = 0;
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && name_ == event->name) {
                    ++writes;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        return writes;
    }

private:
    std::string name_;
    int fd_;
};

} // namespace fixtures
