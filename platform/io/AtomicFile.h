#pragma once
// A file replaced as a whole: the new content goes into a temporary file in the folder of the
// file and takes the file's place only when it is complete and synced, so a failed or killed
// save never leaves a half-written file, never destroys the old one and leaves no temporary
// file behind. A symbolic link stays and the file at the end of its chain gets the new bytes
// (a dangling link creates that file). The new file keeps the old one's permission bits, and
// its owner and group where the process may set them; a file that did not exist gets 0666 less
// the umask. Only a regular file is ever replaced: a folder, a device, a FIFO or a socket in its
// place is refused and left as it is. An existing file that the process may not write, or that
// has no write permission bit at all (the user made it read-only, even for root), is refused.
//
// Threads: any one thread at a time.

#include "platform/io/SaveResult.h"

#include <filesystem>

namespace platform {

// Where the new content is written before it replaces the old file: an anonymous file
// (O_TMPFILE), which no one sees until it is complete and the kernel drops if the writer dies,
// or a named one, "." + the file's name + ".vorrel-<pid>-<random>.tmp", which the next save of
// the same file removes once its writer is gone. Anonymous falls back to Named where the file
// system has no anonymous files.
enum class TemporaryFile { Anonymous, Named };

class AtomicFile {
public:
    // Begins replacing `path`: checks that it may be replaced, removes what killed saves of it
    // left behind and opens the temporary file.
    explicit AtomicFile(const std::filesystem::path& path,
                        TemporaryFile kind = TemporaryFile::Anonymous);
    // Without a Commit that succeeded, the temporary file goes and the old file stays.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Success when the new file is open for writing through Descriptor(); else why `path`
    // cannot be saved.
    const SaveResult& Status() const { return status_; }
    // The new file, open for writing (the caller does not close it); -1 when Status() failed.
    int Descriptor() const { return fd_; }
    // Syncs the complete new file to the disk and puts it in the place of the old one.
    SaveResult Commit();

private:
    std::filesystem::path target_;
    bool replacing_ = false;
    std::filesystem::path temporaryName_; // empty for an anonymous file or once in place
    int fd_ = -1;
    SaveResult status_;
};

} // namespace platform
