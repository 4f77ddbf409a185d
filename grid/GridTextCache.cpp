/*
 * Draws cell texts from layouts kept by font and text, so that a text is laid out only when the
 * cache does not hold it. Draw finds or makes both entries, places the layout by the alignment and
 * clips it if it is too large. size_ counts the texts of all fonts together.
 */
#include "grid/GridTextCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QtMath>

namespace {

// Beyond this many texts the cache starts again, so an owner cycling through endless texts
// cannot make it grow without bound.
constexpr int kMaxTexts = 4096;

} // namespace

GridTextCache::FontTexts& GridTextCache::ForFont(const QFont& font) {
    for (FontTexts& entry : fonts_) {
        if (entry.font == font) {
            return entry;
        }
    }
    fonts_.push_back({font, QFontMetrics(font).height(), {}});
    return fonts_.back();
}

void GridTextCache::Draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                         const QString& text) {
    // Emptied before the lookup, because `entry` and `it` below refer into fonts_.
    if (size_ >= kMaxTexts) {
        fonts_.clear();
        size_ = 0;
    }
    FontTexts& entry = ForFont(painter.font());
    auto it = entry.texts.find(text);
    if (it == entry.texts.end()) {
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.prepare(QTransform(), entry.font);
        it = entry.texts.insert(text, laidOut);
        ++size_;
    }
    const QSizeF size = it->size();
    const int width = qCeil(size.width());
    int x = rect.left();
    if (alignment & Qt::AlignHCenter) {
        // Negative for a text wider than the cell: 30 in 20 starts 5 to the left, and the clip
        // cuts both ends.
        x += (rect.width() - width) / 2;
    } else if (alignment & Qt::AlignRight) {
        x += rect.width() - width;
    }
    int y = rect.top();
    if (alignment & Qt::AlignVCenter) {
        y += (rect.height() - entry.lineHeight) / 2;
    } else if (alignment & Qt::AlignBottom) {
        y += rect.height() - entry.lineHeight;
    }
    const bool fits = width <= rect.width() && entry.lineHeight <= rect.height();
    if (!fits) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    painter.drawStaticText(x, y, *it);
    if (!fits) {
        painter.restore();
    }
}
