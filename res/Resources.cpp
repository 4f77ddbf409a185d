#include "res/Resources.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

// Registers the pictures compiled into this static library; the linker would otherwise drop
// the unreferenced resource object. Must be called outside any namespace.
static void RegisterPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

namespace {

struct IconSource {
    int id;
    const char* file;
};

constexpr int kToolbarPicture = 22;
constexpr int kInstrumentPicture = 20;
constexpr QSize kTitleSize(320, 200);

// Sources of the toolbar strip, left to right.
constexpr const char* kToolbarFiles[] = {
    "toolbar/new.svg",           "toolbar/open.svg",         "toolbar/save.svg",
    "toolbar/undo.svg",          "toolbar/redo.svg",         "toolbar/add-pattern.svg",
    "toolbar/copy-pattern.svg",  "toolbar/pattern-list.svg", "toolbar/play.svg",
    "toolbar/play-from-row.svg", "toolbar/stop.svg",         "toolbar/loop.svg",
    "toolbar/song-window.svg",
};

// Sources of the instrument strip, left to right; picture 0 is blank.
constexpr const char* kInstrumentFiles[] = {
    nullptr,
    "drums/weak.svg",
    "drums/strong.svg",
    "drums/snare.svg",
    "drums/floor-tom.svg",
    "drums/middle-tom.svg",
    "drums/small-tom.svg",
    "drums/cymbal.svg",
    "drums/hi-hat.svg",
    "drums/bass-drum.svg",
    "drums/cowbell.svg",
    "drums/conga.svg",
};

constexpr IconSource kIcons[] = {
    {128, "icons/vorrel.svg"},      {132, "icons/play.svg"},  {133, "icons/clear.svg"},
    {141, "icons/tempo.svg"},       {143, "icons/group.svg"}, {145, "icons/song-pattern.svg"},
    {146, "icons/preset.svg"},      {147, "icons/stop.svg"},  {148, "icons/play-from-row.svg"},
    {149, "icons/save-preset.svg"},
};

constexpr int kIconSizes[] = {16, 20, 22, 24, 32, 48, 64, 128};

QString PicturePath(const char* file) {
    return QStringLiteral(":/pictures/") + QLatin1String(file);
}

// Draws one source into target; false when the source is missing or not valid SVG.
bool DrawPicture(QPainter& painter, const char* file, const QRectF& target) {
    QSvgRenderer renderer(PicturePath(file));
    if (!renderer.isValid()) {
        return false;
    }
    renderer.render(&painter, target);
    return true;
}

// The pixels a point of the pictures has: the application's device pixel ratio (that of its
// densest screen), to the nearest half so that every picture is a whole number of pixels.
qreal PictureRatio() {
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    return std::max(1.0, std::round(ratio * 2) / 2);
}

// An image of `size` points at the pictures' pixel ratio, filled with `background`.
QImage PictureImage(QSize size, QImage::Format format, QColor background) {
    const qreal ratio = PictureRatio();
    QImage image(size * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    return image;
}

// Lays the sources side by side in square cells of the given size on the background; a null
// source leaves its cell blank.
template <size_t N>
QImage DrawStrip(const char* const (&files)[N], int cell, QImage::Format format,
                 QColor background) {
    QImage strip = PictureImage(QSize(cell * static_cast<int>(N), cell), format, background);
    QPainter painter(&strip);
    for (size_t i = 0; i < N; ++i) {
        const QRectF target(static_cast<qreal>(i) * cell, 0, cell, cell);
        if (files[i] != nullptr && !DrawPicture(painter, files[i], target)) {
            return {};
        }
    }
    painter.end();
    return strip;
}

QPixmap LoadToolbarStrip() {
    return QPixmap::fromImage(DrawStrip(kToolbarFiles, kToolbarPicture,
                                        QImage::Format_ARGB32_Premultiplied, Qt::transparent));
}

QPixmap LoadInstrumentStrip() {
    return QPixmap::fromImage(
        DrawStrip(kInstrumentFiles, kInstrumentPicture, QImage::Format_RGB32, Qt::white));
}

QPixmap LoadTitlePicture() {
    QImage title = PictureImage(kTitleSize, QImage::Format_RGB32, Qt::white);
    QPainter painter(&title);
    if (!DrawPicture(painter, "title.svg", QRectF(QPointF(0, 0), kTitleSize))) {
        return {};
    }
    painter.end();
    return QPixmap::fromImage(title);
}

// Draws the source once for every icon size, so that small sizes are drawn, not shrunk.
QIcon DrawIcon(const char* file) {
    QSvgRenderer renderer(PicturePath(file));
    if (!renderer.isValid()) {
        return {};
    }
    QIcon icon;
    for (int size : kIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// Pictures already drawn, by id. Emptied when the application object goes, since pixmaps must
// not outlive it.
template <typename Picture> std::map<int, Picture> drawnPictures;

// The picture of `id`, drawn by `draw` on the first request only.
template <typename Picture, typename Draw> Picture Cached(int id, Draw draw) {
    std::map<int, Picture>& drawn = drawnPictures<Picture>;
    if (drawn.empty()) {
        qAddPostRoutine([] { drawnPictures<Picture>.clear(); });
    }
    auto known = drawn.find(id);
    if (known == drawn.end()) {
        known = drawn.emplace(id, draw()).first;
    }
    return known->second;
}

QPixmap DrawBitmap(int id) {
    switch (id) {
    case 102:
        return LoadTitlePicture();
    case 128:
        return LoadToolbarStrip();
    case 130:
        return LoadInstrumentStrip();
    default:
        return {};
    }
}

} // namespace

QPixmap LoadBitmapResource(int id) {
    RegisterPictures();
    return Cached<QPixmap>(id, [id] { return DrawBitmap(id); });
}

std::vector<QString> LoadBitmapPictureNames(int id) {
    if (id != 130) {
        return {};
    }
    return {QString(), QStringLiteral("弱"), QStringLiteral("強")};
}

QIcon LoadIconResource(int id) {
    RegisterPictures();
    const auto* source = std::find_if(std::begin(kIcons), std::end(kIcons),
                                      [id](const IconSource& icon) { return icon.id == id; });
    if (source == std::end(kIcons)) {
        return {};
    }
    return Cached<QIcon>(id, [source] { return DrawIcon(source->file); });
}

ImageList InstrumentPictures() {
    constexpr int kPicturesId = 130;
    return Cached<ImageList>(kPicturesId, [] {
        ImageList pictures(LoadBitmapResource(kPicturesId).toImage(), QSize(20, 20), Qt::white);
        pictures.SetImageNames(LoadBitmapPictureNames(kPicturesId));
        return pictures;
    });
}
