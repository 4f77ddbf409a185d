/*
 * Cuts a strip into pictures with one colour made transparent, and draws them blended or as copies
 * already composed on a plain colour. Pictures are only ever appended and not changed afterwards,
 * so an index keeps its meaning and the composed copies, kept by index and colour, do not go
 * stale.
 */
#include "grid/ImageList.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRectF>

ImageList::ImageList(const QImage& strip, QSize pictureSize, QColor transparent)
    : pictureSize_(pictureSize) {
    // Leaves the list empty, so HasImage refuses every index.
    if (pictureSize.isEmpty() || strip.isNull()) {
        return;
    }
    const QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & RGB_MASK;
    // A strip drawn for a high-density screen holds its pictures at that many pixels a point.
    const qreal ratio = strip.devicePixelRatio();
    const QSize pixels = pictureSize * ratio;
    // A remainder too narrow for a whole picture is dropped: at ratio 2 a picture 16 points wide
    // takes 32 pixels, and a strip of 100 pixels gives 3.
    const int count = image.width() / pixels.width();
    pictures_.reserve(count);
    for (int i = 0; i < count; ++i) {
        QImage picture = image.copy(i * pixels.width(), 0, pixels.width(),
                                    std::min(pixels.height(), image.height()));
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // The alpha is left out of the comparison, so a pixel of the key colour is cleared
                // whatever its opacity.
                if ((line[x] & RGB_MASK) == key) {
                    line[x] = 0;
                }
            }
        }
        picture.setDevicePixelRatio(ratio);
        pictures_.push_back(QPixmap::fromImage(std::move(picture)));
    }
}

int ImageList::AddShrunkCopy(int index, qreal scale, const QString& name) {
    if (!HasImage(index)) {
        return -1;
    }
    const QPixmap& picture = pictures_[index];
    QPixmap copy(picture.size());
    copy.setDevicePixelRatio(picture.devicePixelRatio());
    copy.fill(Qt::transparent);
    QPainter composer(&copy);
    composer.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = QSizeF(pictureSize_) * scale;
    // At scale 0.5 a 16 by 16 picture becomes 8 by 8 with its corner at (4, 4).
    const QPointF corner((pictureSize_.width() - size.width()) / 2,
                         (pictureSize_.height() - size.height()) / 2);
    // The target is in points, as the copy has the picture's pixel ratio, while the source
    // rectangle is in pixels.
    composer.drawPixmap(QRectF(corner, size), picture, QRectF(picture.rect()));
    composer.end();
    // Pads or cuts the names to one per picture, so that the new name gets the same index as the
    // copy.
    names_.resize(pictures_.size());
    names_.push_back(name);
    pictures_.push_back(std::move(copy));
    return GetImageCount() - 1;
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
    // On a translucent colour the result depends on what is already painted below, so it cannot be
    // composed ahead.
    if (background.alpha() != 255) {
        Draw(painter, index, topLeft);
        return;
    }
    // A few colours per picture in practice; the bound only guards against unusual owners.
    constexpr std::size_t kMaxComposed = 1024;
    // The index fills the upper 32 bits and the colour the lower 32, so no two pairs share a key.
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
