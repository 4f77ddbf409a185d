/*
 * Stores recovery copies as pairs of files, a document and an ini note with the same stem, and
 * finds those left by processes that have ended. The file name carries the ownership: CopyFile
 * puts the process number and slot into it, and ParseCopyName reads them back for Orphans. No list
 * of copies is held in memory, so each call works from what is in the folder.
 */
#include "platform/io/RecoveryFolder.h"

#include "platform/io/Archive.h"
#include "platform/io/IniFile.h"
#include "platform/io/Paths.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCopyExtension = ".vrl";
constexpr std::string_view kNoteSection = "RECOVERY";

fs::path NoteOf(const fs::path& copy) {
    fs::path note = copy;
    return note.replace_extension(".ini");
}

struct CopyName {
    int pid = 0;
    int slot = 0;
};

// The writer and slot of "<pid>-<slot>.vrl"; nothing for any other name.
std::optional<CopyName> ParseCopyName(const fs::path& file) {
    // Notes share the folder and the stem, so the extension is what keeps them from being listed
    // as copies.
    if (file.extension() != kCopyExtension) {
        return std::nullopt;
    }
    const std::string stem = file.stem().string();
    const char* const end = stem.data() + stem.size();
    CopyName name;
    const auto [dash, pidError] = std::from_chars(stem.data(), end, name.pid);
    // "1234-2.vrl" gives pid 1234 and slot 2. Zero and negative numbers are refused because kill,
    // which ProcessIsGone calls, takes them for process groups.
    if (pidError != std::errc() || dash == end || *dash != '-' || name.pid <= 0) {
        return std::nullopt;
    }
    const auto [last, slotError] = std::from_chars(dash + 1, end, name.slot);
    // The slot must reach the end of the stem: "1234-2x" is refused, as is a number too large for
    // an int.
    if (slotError != std::errc() || last != end) {
        return std::nullopt;
    }
    return name;
}

bool IsOrphan(const CopyName& name, const std::vector<int>& ownSlots) {
    // This process is running, so ProcessIsGone could not reveal a copy left by an earlier process
    // with the same number; the caller's slots decide instead.
    if (name.pid == ::getpid()) {
        return std::ranges::find(ownSlots, name.slot) == ownSlots.end();
    }
    return ProcessIsGone(name.pid);
}

} // namespace

fs::path RecoveryFolder::CopyFile(int slot) const {
    return folder_ /
           (std::to_string(::getpid()) + "-" + std::to_string(slot) + std::string(kCopyExtension));
}

SaveResult RecoveryFolder::Write(int slot, const std::string& documentPath,
                                 const std::string& title,
                                 const std::vector<std::uint8_t>& bytes) const {
    std::error_code folderError;
    fs::create_directories(folder_, folderError);
    if (folderError) {
        return SaveResult::SystemError(folderError.value());
    }
    const fs::path copy = CopyFile(slot);
    // The note first: a copy is never without the name of the file it belongs to.
    IniFile note(NoteOf(copy));
    note.SetString(kNoteSection, "PATH", documentPath);
    note.SetString(kNoteSection, "TITLE", title);
    // A failed note ends the write here, before the copy of this slot is touched.
    if (SaveResult noted = note.Save(); !noted) {
        return noted;
    }
    return SaveFileAtomically(
        copy, [&](Archive& archive) { archive.WriteRaw(bytes.data(), bytes.size()); });
}

bool RecoveryFolder::Holds(int slot) const {
    std::error_code error;
    return fs::exists(CopyFile(slot), error);
}

void RecoveryFolder::Remove(int slot) const {
    const fs::path copy = CopyFile(slot);
    std::error_code ignored; // a copy that is not there is removed already
    fs::remove(copy, ignored);
    fs::remove(NoteOf(copy), ignored);
}

std::vector<RecoveryCopy> RecoveryFolder::Orphans(const std::vector<int>& ownSlots) const {
    std::vector<RecoveryCopy> orphans;
    std::error_code error;
    // A missing folder sets the error at once and gives an empty list; an error while stepping
    // ends the loop and keeps the copies found so far.
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<CopyName> name = ParseCopyName(entry->path());
        std::error_code notRegular;
        if (!name || !entry->is_regular_file(notRegular) || !IsOrphan(*name, ownSlots)) {
            continue;
        }
        std::error_code timeError;
        const fs::file_time_type written = fs::last_write_time(entry->path(), timeError);
        // A missing note reads as empty, so the copy is still listed, with an empty path and
        // title.
        const IniFile note(NoteOf(entry->path()));
        orphans.push_back({entry->path(), note.GetString(kNoteSection, "PATH", ""),
                           note.GetString(kNoteSection, "TITLE", ""),
                           std::chrono::file_clock::to_sys(written)});
    }
    std::ranges::sort(orphans, [](const RecoveryCopy& a, const RecoveryCopy& b) {
        return a.written > b.written;
    });
    return orphans;
}

void RecoveryFolder::Discard(const RecoveryCopy& copy) {
    std::error_code ignored; // gone already: nothing is left to discard
    // The names come from the copy's own path, not from CopyFile, which would put this process's
    // number in place of the writer's.
    fs::remove(copy.file, ignored);
    fs::remove(NoteOf(copy.file), ignored);
}

} // namespace platform
