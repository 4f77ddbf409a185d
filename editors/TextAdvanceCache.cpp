#include "editors/TextAdvanceCache.h"

#include <QCoreApplication>
#include <QPaintDevice>
#include <list>

namespace {

// Beyond this many texts of one font the font's texts start again, so the cache stays bounded
// however many distinct texts pass through it.
constexpr qsizetype kMaxTexts = 1 << 16;

} // namespace

TextAdvanceCache::TextAdvanceCache(const QFont& font, const QPaintDevice* device) {
    // A list, so entries stay where they are while others are added. Emptied when the
    // application object goes, since fonts must not outlive it.
    static std::list<Measured> measured;
    if (measured.empty()) {
        qAddPostRoutine([] { measured.clear(); });
    }
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    for (Measured& entry : measured) {
        if (entry.dpiX == dpiX && entry.dpiY == dpiY && entry.font == font) {
            measured_ = &entry;
            return;
        }
    }
    measured_ = &measured.emplace_back(Measured{font, dpiX, dpiY, QFontMetrics(font, device), {}});
}

int TextAdvanceCache::Advance(const QString& text) {
    QHash<QString, int>& advances = measured_->advances;
    auto known = advances.constFind(text);
    if (known == advances.constEnd()) {
        if (advances.size() >= kMaxTexts) {
            advances.clear();
        }
        known = advances.insert(text, measured_->metrics.horizontalAdvance(text));
    }
    return *known;
}
