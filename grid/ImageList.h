#pragma once
// A list of equally sized pictures cut from one horizontal strip, left to right, with one
// colour of the strip (white by default) made transparent.

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <vector>

class QImage;
class QPainter;
class QPoint;

class ImageList {
public:
    ImageList(const QImage& strip, QSize pictureSize, QColor transparent = Qt::white);

    int GetImageCount() const { return static_cast<int>(m_pictures.size()); }
    QSize GetImageSize() const { return m_pictureSize; }
    bool HasImage(int index) const { return index >= 0 && index < GetImageCount(); }
    // Draws picture `index` with its top-left corner at `topLeft`; nothing for a bad index.
    void Draw(QPainter& painter, int index, QPoint topLeft) const;

private:
    QSize m_pictureSize;
    std::vector<QPixmap> m_pictures;
};
