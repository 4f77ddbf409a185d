// What the grid shows: geometry, cells, headings, pictures, grid lines, and scrolling.

#include "GridTestSupport.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <functional>

namespace {

QColor Pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Counts the pixels with a grey value below 100, as a measure of how much text is drawn. The loops
// include bottom() and right() because a QRect's edges belong to it; the area must lie inside the
// image.
int DarkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                ++count;
            }
        }
    }
    return count;
}

// A dark theme's colours: light text on a dark base.
QPalette DarkPalette() {
    QPalette colors;
    colors.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    colors.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    colors.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    colors.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
    colors.setColor(QPalette::Button, QColor(0x38, 0x38, 0x38));
    colors.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
    colors.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    colors.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
    colors.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    colors.setColor(QPalette::Shadow, QColor(0x08, 0x08, 0x08));
    return colors;
}

// How far `color` stands out from `base`, in lightness.
float Contrast(const QColor& color, const QColor& base) {
    // The difference is absolute, so a colour lighter than the base and one darker by the same
    // amount score alike, on a scale from 0 to 1.
    return std::abs(color.lightnessF() - base.lightnessF());
}

class GridDrawingTest : public GridTest {
protected:
    // The colour is read from the grid's palette at the time of the call, so the expectations keep
    // up with a test that changes the palette.
    QRgb Role(QPalette::ColorRole role) const { return grid->palette().color(role).rgb(); }
    // Pressed headings have a dark top edge, raised ones a light one.
    bool LooksPressed(const QImage& screen, int row, int col) const {
        QRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, col, &rect));
        // The pixel is taken at the middle of the top edge, away from the corners where two edges
        // meet.
        return Pixel(screen, rect.center().x(), rect.top()) == Role(QPalette::Shadow);
    }
    bool LooksRaised(const QImage& screen, int row, int col) const {
        QRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, col, &rect));
        // A raised heading needs both a light top and a shadowed right edge. This is stricter than
        // "not pressed": a heading drawn flat is neither, and fails both helpers.
        return Pixel(screen, rect.center().x(), rect.top()) == Role(QPalette::Light) &&
               Pixel(screen, rect.right(), rect.center().y()) == Role(QPalette::Shadow);
    }
};

TEST_F(GridDrawingTest, CellGeometryAndHitTesting) {
    MakeGrid(20, 20);
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(1, 1, &rect));
    // The corners are inclusive, so 30 to 59 is a cell of 30 x 30 pixels, and cell (1, 1) starts
    // right after one heading row and one heading column of 30.
    EXPECT_EQ(rect, QRect(QPoint(30, 30), QPoint(59, 59)));
    EXPECT_EQ(grid->HitTestCell(QPoint(59, 30)), CellId(1, 1));
    // Points are (x, y) but cells are (row, column): x = 60 is the first pixel of column 2 and y =
    // 29 the last of row 0, hence (0, 2).
    EXPECT_EQ(grid->HitTestCell(QPoint(60, 29)), CellId(0, 2));
    // With false as the second argument a point on the headings counts as no cell, though (10, 10)
    // lies in the corner cell.
    EXPECT_EQ(grid->HitTestCell(QPoint(10, 10), false), CellId(-1, -1));
    // Row and column are found independently: x = -1 has no column, while y = 40 still falls in
    // row 1.
    EXPECT_EQ(grid->HitTestCell(QPoint(-1, 40)), CellId(1, -1));
    EXPECT_EQ(grid->GetFirstScrolledCell(), CellId(1, 1));

    // One line is one row here. Row 2 takes the place of row 1 directly below the heading, so the
    // later hit test at (35, 35) finds (2, 1).
    grid->OnVScroll(GridControl::ScrollStep::LineForward);
    EXPECT_EQ(grid->GetFirstScrolledCell(), CellId(2, 1));
    EXPECT_FALSE(grid->GetCellRect(1, 1, &rect)) << "scrolled out above";
    ASSERT_TRUE(grid->GetCellRect(2, 1, &rect));
    EXPECT_EQ(rect.topLeft(), QPoint(30, 30));
    ASSERT_TRUE(grid->GetCellRect(0, 1, &rect)) << "fixed rows never scroll";
    EXPECT_EQ(rect.topLeft(), QPoint(30, 0));
    EXPECT_EQ(grid->HitTestCell(QPoint(35, 35)), CellId(2, 1));
}

TEST_F(GridDrawingTest, HeadingsOfTheFocusRowAndColumnLookPressed) {
    MakeGrid(6, 6);
    // Both headings get the same text, so that when one belongs to the focus column a difference
    // in dark pixels comes from the weight of the letters.
    grid->SetItemText(0, 3, QStringLiteral("WWW"));
    grid->SetItemText(0, 4, QStringLiteral("WWW"));
    grid->viewport()->update(); // the setters leave redrawing to the caller
    QImage screen = Screen();
    for (const auto& [row, col] : std::vector<std::pair<int, int>>{{0, 3}, {2, 0}, {0, 0}}) {
        EXPECT_TRUE(LooksRaised(screen, row, col)) << row << ", " << col;
    }

    grid->SetFocusCell(2, 3);
    screen = Screen();
    EXPECT_TRUE(LooksPressed(screen, 0, 3));
    EXPECT_TRUE(LooksPressed(screen, 2, 0));
    EXPECT_TRUE(LooksRaised(screen, 0, 4));
    EXPECT_TRUE(LooksRaised(screen, 3, 0));
    QRect pressed;
    QRect plain;
    grid->GetCellRect(0, 3, &pressed);
    grid->GetCellRect(0, 4, &plain);
    // Two pixels are cut from each side to keep the frame lines out of the count; a pressed frame
    // is darker at the top and would otherwise add to it.
    EXPECT_GT(DarkPixels(screen, pressed.adjusted(2, 2, -2, -2)),
              DarkPixels(screen, plain.adjusted(2, 2, -2, -2)))
        << "the focus column's heading is semi-bold";

    // Moving the focus redraws the headings it leaves and the ones it reaches.
    grid->SetFocusCell(3, 1);
    screen = Screen();
    EXPECT_TRUE(LooksRaised(screen, 0, 3));
    EXPECT_TRUE(LooksRaised(screen, 2, 0));
    EXPECT_TRUE(LooksPressed(screen, 0, 1));
    EXPECT_TRUE(LooksPressed(screen, 3, 0));
}

TEST_F(GridDrawingTest, FocusHeadingsAreHeavierInAFamilyWithoutASemiBoldFace) {
    // The dialog font of the editors has a regular face only.
    const QFont dialogFont(QStringLiteral("IPAPGothic"), 9);
    grid->SetFont(dialogFont);
    MakeGrid(6, 6);
    const QString heading = QStringLiteral("パターンID");
    grid->SetItemText(0, 3, heading);
    // The heading gets a wide column so that there is room for its six characters in both weights.
    grid->SetColumnWidth(3, 100);
    QRect rect;
    grid->GetCellRect(0, 3, &rect);
    const QRect text = rect.adjusted(3, 3, -3, -3); // inside the frames only the text is drawn
    // Sums how far each pixel is from white instead of counting dark ones, so partly covered
    // pixels at the edges of strokes count too. The background adds to the sum as well, which is
    // why the result is compared with another sum over the same rectangle.
    const auto darkness = [&] {
        const QImage screen = Screen();
        int sum = 0;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                sum += 255 - qGray(screen.pixel(x, y));
            }
        }
        return sum;
    };
    // The first measurement also has a focus cell, but in column 1, so heading 3 is plain. Both
    // sums then come from a grid in the same state but for the focus column.
    grid->SetFocusCell(2, 1);
    const int plain = darkness();
    grid->SetFocusCell(2, 3);
    // The sum must grow by more than a tenth: from 1000 it has to pass 1100. Multiplying before
    // dividing keeps the fraction from being lost in integer arithmetic.
    EXPECT_GT(darkness(), plain * 11 / 10) << "the focus column's heading is heavier";
}

TEST_F(GridDrawingTest, TheFocusCellIsFramedInsideItsGridLines) {
    MakeGrid(6, 6);
    grid->SetItemBkColor(2, 2, qRgb(0xE6, 0xFF, 0xE6));
    grid->SetFocusCell(2, 2);
    const QImage screen = Screen();
    QRect rect;
    // Cell (2, 2) covers pixels 60 to 89 both ways, and pixel 89 is its grid line. The black frame
    // therefore runs from 60 to 88, and the cell's own colour begins again at 61.
    grid->GetCellRect(2, 2, &rect);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb line = qRgb(0xC0, 0xC0, 0xC0);
    EXPECT_EQ(Pixel(screen, rect.left(), rect.center().y()), black);
    EXPECT_EQ(Pixel(screen, rect.right() - 1, rect.center().y()), black);
    EXPECT_EQ(Pixel(screen, rect.center().x(), rect.top()), black);
    EXPECT_EQ(Pixel(screen, rect.center().x(), rect.bottom() - 1), black);
    EXPECT_EQ(Pixel(screen, rect.right(), rect.center().y()), line);
    EXPECT_EQ(Pixel(screen, rect.center().x(), rect.bottom()), line);
    EXPECT_EQ(Pixel(screen, rect.left() + 1, rect.top() + 1), qRgb(0xE6, 0xFF, 0xE6));
}

TEST_F(GridDrawingTest, CellBackgroundsAndTheAreaOutsideTheCells) {
    MakeGrid(4, 4);
    grid->SetItemBkColor(1, 2, qRgb(0xE6, 0xFF, 0xE6));
    grid->viewport()->update();
    const QImage screen = Screen();
    // The points are cell centres: (45, 45) lies in (1, 1) and (75, 45) in (1, 2). Four columns or
    // rows of 30 end at pixel 119, so 130 is outside the cells.
    EXPECT_EQ(Pixel(screen, 45, 45), Role(QPalette::Base));
    EXPECT_EQ(Pixel(screen, 75, 45), qRgb(0xE6, 0xFF, 0xE6));
    EXPECT_EQ(Pixel(screen, 130, 45), Role(QPalette::Dark)) << "right of the last column";
    EXPECT_EQ(Pixel(screen, 45, 130), Role(QPalette::Dark)) << "below the last row";
}

TEST_F(GridDrawingTest, GridLinesFollowTheSetting) {
    MakeGrid(4, 4);
    const QRgb line = qRgb(0xC0, 0xC0, 0xC0);
    struct Case {
        GridControl::GridLines lines;
        bool horizontal;
        bool vertical;
    };
    for (const Case& c : {Case{GridControl::GridLines::Both, true, true},
                          Case{GridControl::GridLines::Horizontal, true, false},
                          Case{GridControl::GridLines::Vertical, false, true},
                          Case{GridControl::GridLines::None, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.lines));
        grid->SetGridLines(c.lines);
        grid->viewport()->update();
        const QImage screen = Screen();
        // Pixel (45, 59) is the middle of cell (1, 1)'s bottom edge and (59, 45) the middle of its
        // right edge. Neither lies on a crossing, so a line in one direction can't be mistaken for
        // one in the other.
        EXPECT_EQ(Pixel(screen, 45, 59) == line, c.horizontal);
        EXPECT_EQ(Pixel(screen, 59, 45) == line, c.vertical);
    }
}

TEST_F(GridDrawingTest, PicturesSitAfterTheMarginAndCentredVertically) {
    const ImageList pictures(PictureStrip(), QSize(20, 20));
    grid->SetImageList(&pictures);
    MakeGrid(4, 4);
    grid->SetColumnWidth(1, 80);
    grid->SetItemImage(1, 1, 5);
    grid->SetItemText(1, 1, QStringLiteral("WW"));
    grid->SetItemImage(2, 1, 0);
    grid->viewport()->update();
    const QImage screen = Screen();
    const QRgb picture = QColor::fromHsv(150, 255, 200).rgb();
    const int left = 30 + Margin();
    // In integers this is 14 - 10 = 4: the 30-pixel row less its grid line gives 29, and a picture
    // entry takes 21.
    const int top = 30 + 4; // 29 / 2 - 21 / 2
    // The two corners at offsets 0 and 19 prove a picture of 20 x 20 pixels. The three pixels just
    // outside must differ, so a shift by one pixel to any side is noticed.
    EXPECT_EQ(Pixel(screen, left, top), picture);
    EXPECT_EQ(Pixel(screen, left + 19, top + 19), picture);
    EXPECT_NE(Pixel(screen, left - 1, top), picture);
    EXPECT_NE(Pixel(screen, left, top - 1), picture);
    EXPECT_NE(Pixel(screen, left + 20, top + 19), picture);
    // The text starts one picture entry (21 pixels) and a margin further right.
    const int textLeft = left + 21 + Margin();
    // The strip from the picture's right edge to the start of the text must hold no dark pixel,
    // and the eight pixels after it must hold some. Together they fix where the text begins. Rows
    // 31 to 57 leave out the edges of the cell.
    EXPECT_EQ(DarkPixels(screen, QRect(left + 20, 31, textLeft - left - 20, 27)), 0);
    EXPECT_GT(DarkPixels(screen, QRect(textLeft, 31, 8, 27)), 0);
    // Picture 0 is in row 2, which starts at 60, so 64 is the top of the picture. The base colour
    // there shows that its white was not painted.
    EXPECT_EQ(Pixel(screen, left, 30 + 30 + 4), Role(QPalette::Base)) << "white is transparent";
}

// The editors colour their cells for a light theme: white steps, green beats, an amber
// playhead. Under a dark theme the grid is dark, and reads the same.
TEST_F(GridDrawingTest, UnderADarkPaletteCellColoursFollowThePaletteAndKeepTheirReading) {
    const ImageList pictures(PictureStrip(), QSize(20, 20));
    grid->SetImageList(&pictures);
    MakeGrid(3, 6);
    const QColor white(255, 255, 255);
    const QColor eighth(230, 255, 230);
    const QColor halfMeasure(190, 220, 190);
    const QColor playing(255, 232, 150);
    const QColor colours[] = {white, eighth, halfMeasure, playing};
    // Rows 1 and 2 get the same four colours, but row 2 also has the blank picture. Comparing them
    // column by column later shows whether a picture brings a background of its own.
    for (int col = 1; col <= 4; ++col) {
        grid->SetItemBkColor(1, col, colours[col - 1]);
        grid->SetItemBkColor(2, col, colours[col - 1]);
        grid->SetItemImage(2, col, 0); // the blank picture: white made transparent
    }
    grid->SetItemImage(1, 5, 3);
    grid->SetItemBkColor(1, 5, white);
    // The palette changes after the cells were coloured, so colours that are already stored must
    // be shown according to the new palette.
    grid->setPalette(DarkPalette());
    const QImage screen = Screen();
    const QColor base = DarkPalette().color(QPalette::Base);
    const QColor text = DarkPalette().color(QPalette::Text);
    const auto shown = [&](int row, int col) { return screen.pixelColor(CellCentre(row, col)); };

    EXPECT_EQ(shown(1, 1), base) << "a white cell is the palette's base";
    EXPECT_EQ(shown(2, 1), base) << "and so is a blank picture on it";
    for (int col = 1; col <= 4; ++col) {
        // The text's lightness is 0xE6 / 255, about 0.90, so a cell has to stay below about 0.45
        // to leave the light text readable on it.
        EXPECT_LT(shown(1, col).lightnessF(), text.lightnessF() / 2)
            << "cell " << col << " is dark";
        EXPECT_EQ(shown(2, col), shown(1, col)) << "a blank picture sits on its cell's colour";
    }
    // The beats stand out from the steps as much as before, the half measure more than the
    // eighth; the playhead keeps its hue.
    EXPECT_GT(Contrast(shown(1, 2), base), 0.02);
    EXPECT_GT(Contrast(shown(1, 3), base), Contrast(shown(1, 2), base));
    // The spread between the strongest and the weakest channel measures colourfulness regardless
    // of lightness. It is 25 for the eighth, 30 for the half measure and 105 for the playhead, and
    // may change by 3 for rounding.
    const auto chroma = [](const QColor& c) {
        return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
    };
    for (int col = 2; col <= 4; ++col) {
        EXPECT_NEAR(chroma(shown(1, col)), chroma(colours[col - 1]), 3)
            << "cell " << col << " is as coloured as on a light palette";
    }
    // Hues are in degrees. The tolerance of 2 is for the rounding of colours to 8-bit channels,
    // which shifts the hue slightly.
    EXPECT_NEAR(shown(1, 4).hslHue(), playing.hslHue(), 2);
    EXPECT_NEAR(shown(1, 3).hslHue(), halfMeasure.hslHue(), 2);
    // A picture is drawn on the dark cell, not on a white box.
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(1, 5, &rect));
    const QPoint picture(rect.left() + Margin(), rect.top() + 4); // as in a 30-pixel row
    EXPECT_EQ(screen.pixel(picture + QPoint(10, 10)), QColor::fromHsv(90, 255, 200).rgb());
    // The pixel diagonally before the picture's corner belongs to the cell, whose white is shown
    // as the palette's base.
    EXPECT_EQ(screen.pixelColor(picture - QPoint(1, 1)), base);
    // The grid lines are a dark grey, not the light theme's light one.
    EXPECT_LT(screen.pixelColor(rect.right(), rect.center().y()).lightnessF(), 0.5);
    EXPECT_GT(screen.pixelColor(rect.right(), rect.center().y()).lightnessF(), base.lightnessF());
}

// Run with QT_SCALE_FACTOR=2 (test grid_at_scale_2): a strip drawn at two pixels a point
// shows every one of its pixels, in body cells and in headings alike, not a 1x picture
// doubled.
TEST_F(GridDrawingTest, AtScaleTwoPicturesAreDrawnInDevicePixels) {
    if (grid->devicePixelRatioF() != 2) {
        GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    }
    // Picture 1: one-pixel columns of red and blue, which only a sharp drawing keeps apart.
    QImage strip(2 * 20 * 2, 20 * 2, QImage::Format_RGB32);
    strip.fill(Qt::white);
    for (int x = 40; x < 80; ++x) {
        for (int y = 0; y < 40; ++y) {
            strip.setPixel(x, y, x % 2 == 0 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        }
    }
    // The ratio is set before the list is built, so the strip measures 40 x 20 points and holds
    // two pictures, as the asserts confirm.
    strip.setDevicePixelRatio(2);
    const ImageList pictures(strip, QSize(20, 20));
    ASSERT_EQ(pictures.GetImageCount(), 2);
    ASSERT_EQ(pictures.GetImageSize(), QSize(20, 20));
    grid->SetImageList(&pictures);
    MakeGrid(3, 3);
    grid->SetItemImage(1, 1, 1); // a body cell
    grid->SetItemImage(1, 0, 1); // a heading
    // grab() gives a pixmap at the widget's own ratio, so the test can look at single device
    // pixels; the assert makes sure of that before any coordinates are doubled.
    const QImage shown = grid->viewport()->grab().toImage();
    ASSERT_EQ(shown.devicePixelRatio(), 2);
    for (const int col : {1, 0}) {
        QRect rect;
        ASSERT_TRUE(grid->GetCellRect(1, col, &rect));
        // Cell rectangles are in points and the image is in device pixels, so position and size
        // are both doubled: a 30 x 30 cell becomes 60 x 60.
        const QRect cell(rect.topLeft() * 2, rect.size() * 2);
        int red = 0;
        int blue = 0;
        int alternations = 0;
        const int y = cell.center().y();
        // The scan starts one pixel inside the cell because each step also reads the pixel to its
        // left.
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            red += shown.pixel(x, y) == qRgb(255, 0, 0);
            blue += shown.pixel(x, y) == qRgb(0, 0, 255);
            alternations += shown.pixel(x, y) != shown.pixel(x - 1, y) &&
                            shown.pixel(x, y) != grid->palette().color(QPalette::Base).rgb();
        }
        // Picture 1 is 40 device pixels wide, half red and half blue. Forty alternating columns
        // have 39 changes between them, and entering the first one may add another, hence "at
        // least". Blurred or doubled columns would miss the exact colours or the changes.
        EXPECT_EQ(red, 20) << "column " << col;
        EXPECT_EQ(blue, 20) << "column " << col;
        EXPECT_GE(alternations, 39) << "column " << col;
    }
}

TEST_F(GridDrawingTest, LineScrollingStopsAtTheEndOfTheRange) {
    MakeGrid(12, 3);
    QScrollBar* bar = grid->verticalScrollBar();
    grid->OnVScroll(GridControl::ScrollStep::ToEnd);
    const int bottom = bar->value();
    EXPECT_GT(bottom, 0);
    // The image is compared as well as the bar's value, so pixels that move although the bar stays
    // at its end are noticed too.
    const QImage before = Screen();
    grid->OnVScroll(GridControl::ScrollStep::LineForward);
    EXPECT_EQ(bar->value(), bottom);
    EXPECT_EQ(Screen(), before);

    grid->OnVScroll(GridControl::ScrollStep::ToStart);
    EXPECT_EQ(bar->value(), 0);
    grid->OnVScroll(GridControl::ScrollStep::LineBack);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(GridDrawingTest, ScrolledPictureMatchesAFreshPaint) {
    MakeGrid(40, 20);
    for (int row = 1; row < 40; ++row) {
        grid->SetItemText(row, 0, QString::number(row));
        grid->SetItemText(row, 1, QStringLiteral("r%1").arg(row));
    }
    grid->viewport()->update();
    // This paint comes before the scrolling, so that the grid has a picture it could move instead
    // of drawing anew. Without it the comparison below would set two fresh paints side by side.
    Screen();
    grid->OnVScroll(GridControl::ScrollStep::LineForward);
    grid->OnVScroll(GridControl::ScrollStep::LineForward);
    grid->OnHScroll(GridControl::ScrollStep::LineForward);
    const QImage scrolled = Screen();
    grid->viewport()->update();
    EXPECT_EQ(Screen(), scrolled);
    // Two lines down and one to the right lead from (1, 1) to (3, 2). This rules out that the
    // images match because nothing scrolled.
    EXPECT_EQ(grid->GetFirstScrolledCell(), CellId(3, 2));
}

TEST_F(GridDrawingTest, WheelNotchesScrollTheDesktopsNumberOfLines) {
    MakeGrid(60, 3);
    const auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(50, 50), grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
        QApplication::processEvents();
    };
    // Qt counts 120 units to a wheel notch. With 3 lines a notch, the first visible row goes from
    // 1 to 4, then to 7 after two halves, and +240 brings it back to 1.
    const int lines = QApplication::wheelScrollLines();
    wheel(-120);
    EXPECT_EQ(grid->GetFirstScrolledCell().row, 1 + lines);
    wheel(-60);
    wheel(-60);
    EXPECT_EQ(grid->GetFirstScrolledCell().row, 1 + 2 * lines) << "half notches add up";
    wheel(240);
    EXPECT_EQ(grid->GetFirstScrolledCell().row, 1);
}

TEST_F(GridDrawingTest, EnsureVisibleScrollsOnlyWhenNeeded) {
    MakeGrid(40, 30);
    // The focus is put on another widget first, so that a grid that takes it without having
    // scrolled is found out.
    FocusElsewhere();
    grid->EnsureVisible(3, 3);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(otherWidget->hasFocus()) << "nothing was scrolled, so the focus stays";

    grid->EnsureVisible(30, 20);
    QRect rect;
    ASSERT_TRUE(grid->GetCellRect(30, 20, &rect));
    // The last pixel on the right and at the bottom is left out of the check: it is the grid line,
    // and the cell counts as visible without it.
    EXPECT_TRUE(grid->viewport()->rect().contains(rect.adjusted(0, 0, -1, -1)));
    grid->EnsureVisible(1, 1);
    EXPECT_EQ(grid->GetFirstScrolledCell(), CellId(1, 1));
}

TEST_F(GridDrawingTest, AGridOfFixedRowsOnlyKeepsItsScrollBars) {
    MakeGrid(40, 3);
    grid->OnVScroll(GridControl::ScrollStep::PageForward);
    const int max = grid->verticalScrollBar()->maximum();
    ASSERT_GT(max, 0);
    // With all 40 rows fixed there is no row left to scroll. The update must cope with that and
    // leave the range as it was.
    grid->SetFixedRowCount(40);
    grid->UpdateScrollBars();
    EXPECT_EQ(grid->verticalScrollBar()->maximum(), max);
}

// A grid keeps what it drew between paints; after each change it must show exactly what a grid
// built with the same changes from the start shows.
TEST_F(GridDrawingTest, RepaintsAfterChangesMatchAFreshGrid) {
    const ImageList pictures(PictureStrip(), QSize(20, 20));
    const auto build = [&](GridControl& target) {
        target.SetRowCount(12);
        target.SetColumnCount(6);
        target.SetFixedRowCount(1);
        target.SetFixedColumnCount(1);
        target.SetImageList(&pictures);
        for (int row = 0; row < 12; ++row) {
            target.SetItemText(row, 0, QString::number(row));
            for (int col = 1; col < 6; ++col) {
                target.SetItemImage(row, col, (row + col) % 3);
            }
        }
        target.SetItemText(0, 2, QStringLiteral("Head"));
    };
    // The changes add up in this order: each one is made on a grid that has all those before it,
    // so the grid is still disabled when it is scrolled and resized. A new change placed in the
    // middle alters the state that the later ones are tested in.
    const std::vector<std::function<void(GridControl&)>> changes = {
        [](GridControl& g) { g.SetItemText(2, 2, QStringLiteral("abc")); },
        [](GridControl& g) { g.SetItemBkColor(3, 1, QColor(255, 0, 0)); },
        [](GridControl& g) { g.SetItemImage(4, 4, -1); },
        [](GridControl& g) { g.SetFocusCell(2, 3); },
        [](GridControl& g) { g.SelectRange(5, 1, 6, 2); },
        [](GridControl& g) { g.SetItemState(7, 3, CellState::DropTarget); },
        [](GridControl& g) { g.SetFont(QFont(g.GetFont().family(), 14)); },
        [](GridControl& g) {
            QPalette colors = g.palette();
            colors.setColor(QPalette::Base, QColor(200, 220, 255));
            colors.setColor(QPalette::Button, QColor(90, 90, 90));
            g.setPalette(colors);
        },
        [](GridControl& g) { g.setPalette(DarkPalette()); },
        [](GridControl& g) { g.SetGridLines(GridControl::GridLines::Horizontal); },
        [](GridControl& g) { g.SetColumnWidth(1, 55); },
        [](GridControl& g) { g.setEnabled(false); },
        [](GridControl& g) {
            // The scroll range is brought up to date first, since the changes before may have
            // altered the size of the cells.
            g.UpdateScrollBars();
            g.OnVScroll(GridControl::ScrollStep::LineForward);
        },
        [](GridControl& g) { g.resize(g.width() - 40, g.height()); },
    };
    // The image starts black and render() gets no flags, so the window's background and child
    // widgets are not drawn. Both grids paint onto the same ground, and a spot that one of them
    // leaves unpainted shows as a difference.
    const auto paint = [](GridControl& target) {
        QImage image(target.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        target.viewport()->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const QRect place(0, 30, 200, 300);
    auto* kept = new GridControl(0, 0, 0, 0, &window);
    kept->setGeometry(place);
    build(*kept);
    kept->show();
    // The grid is painted before the first change so that it has drawn something it could wrongly
    // keep.
    paint(*kept);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "after change " << i);
        changes[i](*kept);
        GridControl fresh(0, 0, 0, 0, &window);
        fresh.setGeometry(place);
        build(fresh);
        fresh.show();
        // The kept grid gets one more change in each round, while the fresh one repeats all from 0
        // to i before its first paint. Both are then in the same state but differ in what they had
        // drawn before.
        for (std::size_t j = 0; j <= i; ++j) {
            changes[j](fresh);
        }
        EXPECT_EQ(paint(*kept), paint(fresh));
    }
}

} // namespace
