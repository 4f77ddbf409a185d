/*
 * Loads bitmaps and icons by numeric id and checks their sizes, transparency and pixels. Each test
 * turns the pixmaps it loads into QImages and, where colour matters, runs a pixel predicate over
 * them through AllPixels. Sizes and strip offsets are written for one pixel a point, so those
 * tests hold at device pixel ratio 1; the last test covers ratio 2 and skips itself otherwise. Qt
 * needs its application object alive before a pixmap is made.
 */
#include "res/Resources.h"

#include <QApplication>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);

// Stops at the first pixel that fails. An image without pixels passes whatever the test, so a size
// check has to go with it.
bool AllPixels(const QImage& image, bool (*test)(QRgb)) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!test(image.pixel(x, y))) {
                return false;
            }
        }
    }
    return true;
}

// Compares alpha as well as colour: qRgb sets alpha to 255, so a transparent white pixel is not
// white here.
bool IsWhite(QRgb pixel) {
    return pixel == kWhite;
}
bool IsTransparent(QRgb pixel) {
    return qAlpha(pixel) == 0;
}
bool IsNotOpaqueWhite(QRgb pixel) {
    return pixel != kWhite;
}

TEST(ResourcesTest, BitmapsHaveTheirExactSizes) {
    const struct {
        int id;
        QSize size;
    } cases[] = {{102, {320, 200}}, {128, {286, 22}}, {130, {240, 20}}};
    for (const auto& c : cases) {
        const QPixmap bitmap = LoadBitmapResource(c.id);
        ASSERT_FALSE(bitmap.isNull()) << c.id;
        EXPECT_EQ(bitmap.size(), c.size) << c.id;
    }
}

// Bitmaps and icons are looked up apart: 132 is an icon and 130 a bitmap, and neither is found as
// the other kind, while 128 exists as both.
TEST(ResourcesTest, UnknownIdsGiveNothing) {
    EXPECT_TRUE(LoadBitmapResource(999).isNull());
    EXPECT_TRUE(LoadBitmapResource(132).isNull());
    EXPECT_TRUE(LoadIconResource(999).isNull());
    EXPECT_TRUE(LoadIconResource(130).isNull());
}

TEST(ResourcesTest, InstrumentPicturesAreOpaqueOnWhiteWithOnlyPictureZeroBlank) {
    const QImage strip = LoadBitmapResource(130).toImage();
    ASSERT_EQ(strip.size(), QSize(240, 20));
    EXPECT_FALSE(strip.hasAlphaChannel());
    QList<QImage> pictures;
    for (int i = 0; i < 12; ++i) {
        pictures.append(strip.copy(i * 20, 0, 20, 20));
    }
    EXPECT_TRUE(AllPixels(pictures[0], IsWhite));
    for (int i = 1; i < 12; ++i) {
        EXPECT_FALSE(AllPixels(pictures[i], IsWhite)) << "picture " << i << " is blank";
        // Starts at 1 because picture 0 is the blank one, and stops below i so that each pair is
        // compared once.
        for (int j = 1; j < i; ++j) {
            EXPECT_NE(pictures[i], pictures[j]) << "pictures " << j << " and " << i;
        }
    }
}

TEST(ResourcesTest, ToolbarPicturesSurviveWhiteAsTransparentColour) {
    const QImage strip = LoadBitmapResource(128).toImage();
    ASSERT_EQ(strip.size(), QSize(286, 22));
    // An opaque white pixel would vanish once white is taken as the transparent colour.
    EXPECT_TRUE(AllPixels(strip, IsNotOpaqueWhite));
    for (int i = 0; i < 13; ++i) {
        const QImage picture = strip.copy(i * 22, 0, 22, 22);
        EXPECT_FALSE(AllPixels(picture, IsTransparent)) << "picture " << i << " is blank";
        EXPECT_TRUE(IsTransparent(picture.pixel(0, 21))) << "picture " << i;
    }
}

TEST(ResourcesTest, EveryIconDrawsAtSmallAndLargeSizes) {
    for (int id : {128, 132, 133, 141, 143, 145, 146, 147, 148, 149}) {
        const QIcon icon = LoadIconResource(id);
        ASSERT_FALSE(icon.isNull()) << id;
        for (int size : {16, 32}) {
            // QIcon may return a smaller pixmap than asked for, so the size check shows that the
            // icon really fills 16 and 32.
            const QImage image = icon.pixmap(size, size).toImage();
            EXPECT_EQ(image.size(), QSize(size, size)) << id;
            EXPECT_FALSE(AllPixels(image, IsTransparent)) << id << " at " << size;
            EXPECT_TRUE(IsTransparent(image.pixel(0, size - 1))) << id << " at " << size;
        }
    }
}

TEST(ResourcesTest, TitlePictureIsOpaqueAndDrawn) {
    const QImage title = LoadBitmapResource(102).toImage();
    EXPECT_FALSE(title.hasAlphaChannel());
    QSet<QRgb> colours;
    // Every fourth pixel each way gives 80 * 50 = 4000 samples of a 320 x 200 picture. A null
    // image gives none and fails the count.
    for (int y = 0; y < title.height(); y += 4) {
        for (int x = 0; x < title.width(); x += 4) {
            colours.insert(title.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 50);
}

// Run with QT_SCALE_FACTOR=2 (test resources_at_scale_2): the bitmaps keep their sizes in
// points and are drawn with two pixels a point, so that nothing is scaled up on the screen.
TEST(ResourcesTest, AtScaleTwoBitmapsAreDrawnAtTwoPixelsAPoint) {
    if (qApp->devicePixelRatio() != 2) {
        GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    }
    const struct {
        int id;
        QSize size;
    } cases[] = {{102, {320, 200}}, {128, {286, 22}}, {130, {240, 20}}};
    for (const auto& c : cases) {
        const QPixmap bitmap = LoadBitmapResource(c.id);
        EXPECT_EQ(bitmap.devicePixelRatio(), 2) << c.id;
        EXPECT_EQ(bitmap.deviceIndependentSize().toSize(), c.size) << c.id;
        EXPECT_EQ(bitmap.size(), c.size * 2) << c.id;
    }
    // A toolbar picture cut from the strip keeps the ratio, as the toolbar's icons do.
    const QPixmap strip = LoadBitmapResource(128);
    // QPixmap::copy counts in device pixels, so 44 x 44 is one picture of 22 points.
    EXPECT_EQ(strip.copy(0, 0, 44, 44).devicePixelRatio(), 2);
    // The instrument strip's pictures have edges one device pixel wide: the drawing has more
    // distinct colours than the same drawing at one pixel a point, doubled.
    const QImage instruments = LoadBitmapResource(130).toImage();
    QSet<QRgb> oddColumns;
    for (int y = 0; y < instruments.height(); ++y) {
        // Compares each odd column with its left neighbour. In a doubled picture columns 0 and 1,
        // 2 and 3 and so on are equal, and the set would stay empty.
        for (int x = 1; x < instruments.width(); x += 2) {
            if (instruments.pixel(x, y) != instruments.pixel(x - 1, y)) {
                oddColumns.insert(instruments.pixel(x, y));
            }
        }
    }
    EXPECT_GT(oddColumns.size(), 10) << "not a 1x picture doubled";
}

} // namespace
