/*
 * Keeps the recent paths in a string list and copies them to and from numbered settings keys
 * through functions the caller supplies.
 */
#include "platform/ui/RecentFileList.h"

namespace platform {
namespace {

const QString kSection = QStringLiteral("Recent File List");

QString KeyOf(int index) {
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

RecentFileList::RecentFileList(int size) : size_(size) {}

void RecentFileList::Add(const QString& path) {
    // Removing first moves a path already listed to the front instead of listing it twice.
    entries_.removeAll(path);
    entries_.prepend(path);
    while (entries_.size() > size_) {
        entries_.removeLast();
    }
}

void RecentFileList::Remove(int index) {
    if (index >= 0 && index < entries_.size()) {
        entries_.removeAt(index);
    }
}

void RecentFileList::Load(const Reader& read) {
    entries_.clear();
    for (int index = 0; index < size_; ++index) {
        const QString path = read(kSection, KeyOf(index));
        if (!path.isEmpty() && !entries_.contains(path)) {
            entries_.append(path);
        }
    }
}

void RecentFileList::Save(const Writer& write) const {
    for (int index = 0; index < size_; ++index) {
        // Places beyond the list are written empty, so entries from a longer earlier save do not
        // come back on Load.
        write(kSection, KeyOf(index), index < entries_.size() ? entries_[index] : QString());
    }
}

} // namespace platform
