/*
 * Cuts a strip into pictures once, at construction, and draws them by index. On an opaque
 * background it draws a ready-made copy, composed on first use and kept by picture and colour.
 */
#include "grid/ImageList.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

ImageList::ImageList(const QImage& strip, QSize pictureSize, QColor transparent)
    : m_pictureSize(pictureSize) {
    if (pictureSize.isEmpty() || strip.isNull()) {
        return;
    }
    const QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & RGB_MASK;
    // Columns left over at the right are dropped: a strip 70 wide with pictures 16 wide gives 4
    // pictures and ignores 6 columns.
    const int count = image.width() / pictureSize.width();
    m_pictures.reserve(count);
    for (int i = 0; i < count; ++i) {
        QImage picture = image.copy(i * pictureSize.width(), 0, pictureSize.width(),
                                    std::min(pictureSize.height(), image.height()));
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // Alpha is left out of the comparison, so the key colour matches at any opacity.
                if ((line[x] & RGB_MASK) == key) {
                    line[x] = 0;
                }
            }
        }
        m_pictures.push_back(QPixmap::fromImage(std::move(picture)));
    }
}

void ImageList::Draw(QPainter& painter, int index, QPoint topLeft) const {
    if (HasImage(index)) {
        painter.drawPixmap(topLeft, m_pictures[index]);
    }
}

void ImageList::Draw(QPainter& painter, int index, QPoint topLeft, const QColor& background) const {
    if (!HasImage(index)) {
        return;
    }
    // A composed picture would hide what lies beneath a translucent background, so this case is
    // blended directly.
    if (background.alpha() != 255) {
        Draw(painter, index, topLeft);
        return;
    }
    // A few colours per picture in practice; the bound only guards against unusual owners.
    constexpr std::size_t kMaxComposed = 1024;
    // The colour fills the low 32 bits and the index the high ones, so no two pairs share a key:
    // picture 2 on opaque white gives 0x00000002FFFFFFFF.
    const std::uint64_t key = (std::uint64_t(index) << 32) | background.rgba();
    auto it = m_composed.find(key);
    if (it == m_composed.end()) {
        if (m_composed.size() >= kMaxComposed) {
            m_composed.clear();
        }
        QPixmap composed(m_pictureSize);
        composed.fill(background);
        QPainter composer(&composed);
        composer.drawPixmap(0, 0, m_pictures[index]);
        composer.end();
        it = m_composed.emplace(key, std::move(composed)).first;
    }
    painter.drawPixmap(topLeft, it->second);
}
