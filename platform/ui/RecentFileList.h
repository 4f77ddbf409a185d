#pragma once
// The most recently used file list: newest first, no duplicates, at most `size` entries; kept
// in the settings file under "Recent File List" as File1, File2, ...

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

class RecentFileList {
public:
    explicit RecentFileList(int size = 4);

    int Size() const { return size_; }
    const QStringList& Entries() const { return entries_; }
    void Add(const QString& path);
    void Remove(int index);

    using Reader = std::function<QString(const QString& section, const QString& key)>;
    using Writer =
        std::function<void(const QString& section, const QString& key, const QString& value)>;
    void Load(const Reader& read);
    void Save(const Writer& write) const;

private:
    int size_;
    QStringList entries_;
};

} // namespace platform
