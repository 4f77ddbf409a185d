#pragma once
// Recovery copies of unsaved work, kept in a folder of their own beside the settings file, so
// that the end of a session (a logout, a shutdown, a lost display) loses nothing. Each copy is
// a file in the document's own format, "<pid>-<slot>.vrl", written atomically, with a note
// beside it ("<pid>-<slot>.ini") naming the file the work belongs to and its title. A copy
// whose writer no longer runs is an orphan: work the next start offers to restore.
//
// Threads: any one thread at a time.

#include "platform/io/SaveResult.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct RecoveryCopy {
    std::filesystem::path file; // the copy, in the document's format
    std::string documentPath;   // the file the work belongs to; empty when it has none yet
    std::string title;          // the document's title when the copy was written
    std::chrono::system_clock::time_point written;
};

class RecoveryFolder {
public:
    explicit RecoveryFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& Folder() const { return folder_; }

    // Writes this process's copy number `slot`, making the folder when it is missing.
    SaveResult Write(int slot, const std::string& documentPath, const std::string& title,
                     const std::vector<std::uint8_t>& bytes) const;
    // True when this process's copy number `slot` exists (written by an earlier process of the
    // same number, when this one has not written it).
    bool Holds(int slot) const;
    // Removes this process's copy number `slot`, if there is one.
    void Remove(int slot) const;
    // The copies no running copy of the program writes, newest first: those whose writer is
    // gone, and those with this process's own number that `ownSlots` does not list (left by
    // an earlier process of the same number).
    std::vector<RecoveryCopy> Orphans(const std::vector<int>& ownSlots) const;
    // Removes `copy` and its note.
    static void Discard(const RecoveryCopy& copy);

private:
    std::filesystem::path CopyFile(int slot) const;

    std::filesystem::path folder_;
};

} // namespace platform
