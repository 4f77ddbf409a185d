/*
 * Finds sound fonts by fixed folders and file extension, and checks a single path by opening it;
 * the listing opens no font, so a listed one may still fail that check.
 */
#include "platform/sound/SoundFont.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

fs::path DefaultSoundFont() {
    return "/usr/share/sounds/sf2/default-GM.sf2";
}

bool IsSoundFontFile(const fs::path& path) {
    // O_NONBLOCK lets the open of a FIFO return without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer is about the file that was opened.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

std::vector<fs::path> InstalledSoundFonts() {
    const fs::path folders[] = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3",
                                "/usr/share/soundfonts"};
    std::vector<fs::path> fonts;
    for (const fs::path& folder : folders) {
        std::error_code error;
        // A missing folder or a failed step ends this folder only; fonts already found stay.
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const fs::path extension = entry->path().extension();
            // Separate from `error`, so one unreadable entry does not end the walk.
            std::error_code notRegular;
            if ((extension == ".sf2" || extension == ".sf3") &&
                entry->is_regular_file(notRegular)) {
                fonts.push_back(entry->path());
            }
        }
    }
    std::ranges::sort(fonts);
    return fonts;
}

} // namespace platform
