#include "grid/ImageList.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

ImageList::ImageList(const QImage& strip, QSize pictureSize, QColor transparent)
    : pictureSize_(pictureSize) {
    if (pictureSize.isEmpty() || strip.isNull()) {
        return;
    }
    const QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & RGB_MASK;
    // A strip drawn for a high-density screen holds its pictures at that many pixels a point.
    const qreal ratio = strip.devicePixelRatio();
    const QSize pixels = pictureSize * ratio;
    const int count = image.width() / pixels.width();
    pictures_.reserve(count);
    for (int i = 0; i < count; ++i) {
        QImage picture = image.copy(i * pixels.width(), 0, pixels.width(),
                                    std::min(pixels.height(), image.height()));
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                if ((line[x] & RGB_MASK) == key) {
                    line[x] = 0;
                }
            }
        }
        picture.setDevicePixelRatio(ratio);
        pictures_.push_back(QPixmap::fromImage(std::move(picture)));
    }
}

void ImageList::Draw(QPainter& painter, int index, QPoint topLeft) const {
    if (HasImage(index)) {
        painter.drawPixmap(topLeft, pictures_[index]);
    }
}

void ImageList::Draw(QPainter& painter, int index, QPoint topLeft, const QColor& background) const {
    if (!HasImage(index)) {
        return;
    }
    if (background.alpha() != 255) {
        Draw(painter, index, topLeft);
        return;
    }
    // A few colours per picture in practice; the bound only guards against unusual owners.
    constexpr std::size_t kMaxComposed = 1024;
    const std::uint64_t key = (std::uint64_t(index) << 32) | background.rgba();
    auto it = composed_.find(key);
    if (it == composed_.end()) {
        if (composed_.size() >= kMaxComposed) {
            composed_.clear();
        }
        const QPixmap& picture = pictures_[index];
        QPixmap composed(picture.size());
        composed.setDevicePixelRatio(picture.devicePixelRatio());
        composed.fill(background);
        QPainter composer(&composed);
        composer.drawPixmap(0, 0, picture);
        composer.end();
        it = composed_.emplace(key, std::move(composed)).first;
    }
    painter.drawPixmap(topLeft, it->second);
}
