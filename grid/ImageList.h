#pragma once
// A list of equally sized pictures cut from one horizontal strip, left to right, with one
// colour of the strip (white by default) made transparent. A strip with a device pixel ratio
// (drawn for a high-density screen) gives pictures of that ratio: the same size in points,
// drawn sharp.

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

class QImage;
class QPainter;
class QPoint;

class ImageList {
public:
    ImageList(const QImage& strip, QSize pictureSize, QColor transparent = Qt::white);

    int GetImageCount() const { return static_cast<int>(pictures_.size()); }
    QSize GetImageSize() const { return pictureSize_; }
    bool HasImage(int index) const { return index >= 0 && index < GetImageCount(); }
    // What the pictures show, in the order of the pictures, for a screen reader.
    void SetImageNames(std::vector<QString> names) { names_ = std::move(names); }
    // Empty for a picture without a name and for a bad index.
    QString GetImageName(int index) const {
        return index >= 0 && index < static_cast<int>(names_.size()) ? names_[index] : QString();
    }
    // Adds a copy of picture `index` shrunk to `scale` (0..1) of its size about its centre,
    // named `name`; returns the copy's index, or -1 for a bad index.
    int AddShrunkCopy(int index, qreal scale, const QString& name);
    // Picture `index`; a null pixmap for a bad index.
    QPixmap Picture(int index) const { return HasImage(index) ? pictures_[index] : QPixmap(); }
    // Draws picture `index` with its top-left corner at `topLeft`; nothing for a bad index.
    void Draw(QPainter& painter, int index, QPoint topLeft) const;
    // The same where the whole picture lies on a plain `background`: copies a picture composed
    // on that colour once, which is much cheaper than blending it every time.
    void Draw(QPainter& painter, int index, QPoint topLeft, const QColor& background) const;

private:
    QSize pictureSize_;
    std::vector<QPixmap> pictures_;
    std::vector<QString> names_;
    mutable std::unordered_map<std::uint64_t, QPixmap> composed_; // by picture and colour
};
