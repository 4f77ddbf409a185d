// GridControl: painting, scrolling and resizing.

#include "grid/GridControl.h"
#include "grid/GridInPlaceEdit.h"
#include "grid/ImageList.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Qt gives wheel turns in eighths of a degree, so the usual notch of 15 degrees arrives as 120.
constexpr int kWheelDelta = 120;

// The cell's text format as Qt text flags.
int TextFlags(TextFormats format) {
    int flags = 0;
    // Centre wins when a format carries both Centre and Right; a format with neither is aligned
    // left.
    if (format & TextFormat::Centre) {
        flags |= Qt::AlignHCenter;
    } else if (format & TextFormat::Right) {
        flags |= Qt::AlignRight;
    } else {
        flags |= Qt::AlignLeft;
    }
    // Vertical alignment counts for single-line text alone; other text starts at the top. A format
    // with both SingleLine and WordWrap is not wrapped.
    if (format & TextFormat::SingleLine) {
        flags |= Qt::TextSingleLine;
        if (format & TextFormat::Middle) {
            flags |= Qt::AlignVCenter;
        } else if (format & TextFormat::Bottom) {
            flags |= Qt::AlignBottom;
        } else {
            flags |= Qt::AlignTop;
        }
    } else {
        flags |= Qt::AlignTop;
        if (format & TextFormat::WordWrap) {
            flags |= Qt::TextWordWrap;
        }
    }
    return flags;
}

// A one-pixel rectangle outline on the outermost pixels of `rect`.
void FrameRect(QPainter& painter, const QRect& rect, const QColor& color) {
    painter.fillRect(rect.x(), rect.y(), rect.width(), 1, color);
    painter.fillRect(rect.x(), rect.bottom(), rect.width(), 1, color);
    painter.fillRect(rect.x(), rect.y(), 1, rect.height(), color);
    painter.fillRect(rect.right(), rect.y(), 1, rect.height(), color);
}

// True while any grid of the process handles a resize; a nested resize does nothing.
bool g_inResize = false;

} // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

void GridControl::paintEvent(QPaintEvent* event) {
    // The sizing line goes on last because it inverts the pixels already there. It is painted on
    // the viewport and not into shown_, so a repaint of the cells removes it.
    QPainter painter(viewport());
    PaintAll(painter, event->rect());
    DrawTrackingLine(painter);
}

// `reached` is one past the last pixel covered by cells. It splits the clip between the two calls:
// FillBackground paints what lies beyond it, DrawCells what lies before it.
void GridControl::PaintAll(QPainter& painter, const QRect& clip) {
    if (clip.isEmpty()) {
        return;
    }
    QPoint reached;
    const CellRange range = GetVisibleScrollRange(&reached);
    FillBackground(painter, clip, reached);
    DrawCells(painter, clip, range, reached);
}

// Lists fixed indices first, then the scrolled ones, in the order DrawCells lays them out: one
// fixed row with rows 5 to 7 showing gives rows {0, 5, 6, 7}. Any new setting that affects the
// drawing of all cells has to go in here, or the kept picture stays as it was.
GridControl::ShownLayout GridControl::CurrentLayout(const CellRange& range) const {
    ShownLayout layout;
    layout.viewportSize = viewport()->size();
    layout.pixelRatio = viewport()->devicePixelRatioF();
    const auto shown = [](int fixed, int first, int last, const std::vector<int>& sizes,
                          std::vector<int>& indices, std::vector<int>& shownSizes) {
        for (int i = 0; i < fixed; ++i) {
            indices.push_back(i);
        }
        for (int i = first; i <= last; ++i) {
            indices.push_back(i);
        }
        // Walks the whole list, fixed part included, so `indices` and `shownSizes` must both be
        // empty on entry to stay parallel.
        for (int i : indices) {
            shownSizes.push_back(sizes[i]);
        }
    };
    shown(fixedRowCount_, range.minRow, range.maxRow, rowHeights_, layout.rows, layout.rowHeights);
    shown(fixedColCount_, range.minCol, range.maxCol, colWidths_, layout.cols, layout.colWidths);
    const QPalette& colors = palette();
    layout.palette = colors.cacheKey();
    // Compared besides the palette key, because the same palette yields other colours when the
    // window becomes inactive or the grid is disabled.
    layout.colorGroup = colors.currentColorGroup();
    layout.gridLines = gridLines_;
    layout.margin = margin_;
    layout.imageList = imageList_;
    return layout;
}

// The cell is dereferenced unchecked, so row and column must be valid; DrawCells takes them from
// the current layout.
GridControl::CellLook GridControl::LookOf(int row, int col) const {
    const GridCell& cell = *Cell(row, col);
    CellLook look{cell.text,    cell.state,   cell.format,   cell.image,
                  cell.bkColor, cell.fgColor, CellFont(cell)};
    // The marks mirror the two tests in DrawHeaderCell: 2 stands for semi-bold text and a sunken
    // edge, 1 for semi-bold text alone, when the row or column matches but the focus cell as a
    // whole is not valid. If the tests there change, this must follow, or headings keep an
    // outdated picture.
    if ((row < fixedRowCount_ || col < fixedColCount_) &&
        (row == focusCell_.row || col == focusCell_.col)) {
        look.focusMarks = IsValid(focusCell_) ? 2 : 1;
    }
    return look;
}

// Works in two stages: cells that touch the clip are brought up to date in shown_, then the
// clipped area is copied to `painter`. Cells outside the clip may stay outdated in shown_; their
// kept look still differs, so the next paint that reaches them draws them.
void GridControl::DrawCells(QPainter& painter, const QRect& clip, const CellRange& range,
                            QPoint reached) {
    const QRect area = QRect(QPoint(0, 0), QPoint(reached.x() - 1, reached.y() - 1)) & clip;
    if (area.isEmpty()) {
        return;
    }
    // Has to come before any cell is drawn, since the drawing below reads lineColours_ and tiles_.
    // A palette change also changes the layout, so every cell then gets the new line colours.
    FollowPalette();
    ShownLayout layout = CurrentLayout(range);
    if (layout != shownLayout_ || shown_.isNull()) {
        const QSize pixels = layout.viewportSize * layout.pixelRatio;
        // A pixmap of the right size is reused with its old contents. That does no harm, because
        // all looks are reset below and each cell touching the area is drawn before the copy.
        if (shown_.size() != pixels) {
            shown_ = QPixmap(pixels);
        }
        shown_.setDevicePixelRatio(layout.pixelRatio);
        shownLayout_ = std::move(layout);
        // One entry per shown cell, row by row: with 4 columns, the cell at r = 2, c = 1 has entry
        // 9. An empty entry forces drawing.
        shownLooks_.assign(shownLayout_.rows.size() * shownLayout_.cols.size(), std::nullopt);
    }
    const std::vector<int>& rows = shownLayout_.rows;
    const std::vector<int>& cols = shownLayout_.cols;
    // Opened at the first cell that needs drawing, so a paint without changes only copies. It
    // keeps its pen and font from cell to cell, so a drawing method must set whatever it relies
    // on.
    QPainter composer;
    int top = 0;
    for (std::size_t r = 0; r < rows.size() && top <= area.bottom(); ++r) {
        const int row = rows[r];
        const int height = rowHeights_[row];
        int left = 0;
        for (std::size_t c = 0;
             c < cols.size() && left <= area.right() && top + height - 1 >= area.top(); ++c) {
            const int col = cols[c];
            const int width = colWidths_[col];
            std::optional<CellLook>& kept = shownLooks_[r * cols.size() + c];
            // Columns left of the area are passed over but still advance `left`. With widths 50,
            // 80 and 60 and an area starting at x = 60, the first column ends at 49 and is
            // skipped, while the second covers 50 to 129 and is checked.
            if (left + width - 1 >= area.left()) {
                CellLook look = LookOf(row, col);
                // `kept`, `rows` and `cols` refer into members that a nested DrawCells could
                // replace, so the drawing methods called here must not cause a repaint at once.
                if (!kept || !(*kept == look)) {
                    if (!composer.isActive()) {
                        composer.begin(&shown_);
                    }
                    const QRect rect(left, top, width, height);
                    if (row < fixedRowCount_ || col < fixedColCount_) {
                        DrawHeaderCell(composer, row, col, rect);
                    } else {
                        DrawBodyCell(composer, row, col, rect);
                    }
                    kept = std::move(look);
                }
            }
            left += width;
        }
        top += height;
    }
    // Painting on shown_ has to be finished before it serves as the source of the copy.
    if (composer.isActive()) {
        composer.end();
    }
    // The source rectangle is in the kept picture's device pixels.
    const qreal ratio = shown_.devicePixelRatio();
    // At a ratio of 2, an area at (10, 20) of 100 by 50 is read from (20, 40) with 200 by 100
    // pixels.
    painter.drawPixmap(QRectF(area), shown_,
                       QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
}

void GridControl::FillBackground(QPainter& painter, const QRect& clip, QPoint reached) {
    // The cells cover everything up to the reached edges, each filling its own background;
    // the window background is what lies beyond.
    const QColor windowBk = palette().color(QPalette::Dark);
    // One past the clip's last pixel, the same convention as `reached`, so the edges can be
    // compared directly.
    const int right = clip.left() + clip.width();
    const int bottom = clip.top() + clip.height();
    // The right strip takes the full clip height, corner included, and the bottom strip stops
    // short of it. With a clip of 300 by 200 at the origin and `reached` at (250, 150), they cover
    // x 250 to 299 over the full height, and x 0 to 249 for y 150 to 199.
    if (reached.x() < right) {
        painter.fillRect(QRect(QPoint(reached.x(), clip.top()), QPoint(right - 1, bottom - 1)),
                         windowBk);
    }
    if (reached.y() < bottom && clip.left() < reached.x()) {
        painter.fillRect(
            QRect(QPoint(clip.left(), reached.y()), QPoint(reached.x() - 1, bottom - 1)), windowBk);
    }
}

void GridControl::FollowPalette() {
    const QPalette& colors = palette();
    // lineColours_ starts with colour group -1, which no palette reports, so the first call always
    // converts the colours.
    if (colors.cacheKey() == lineColours_.palette &&
        colors.currentColorGroup() == lineColours_.colorGroup) {
        return;
    }
    lineColours_ = {colors.cacheKey(), colors.currentColorGroup(),
                    InPalette(QColor(0xC0, 0xC0, 0xC0)), InPalette(Qt::black)};
    // TileKey holds the cell's background but not the line colour, so a lookup could not tell
    // outdated tiles from current ones.
    tiles_.clear();
}

QColor GridControl::InPalette(const QColor& color) const {
    const QPalette& colors = palette();
    const float base = colors.color(QPalette::Base).lightnessF();
    const float text = colors.color(QPalette::Text).lightnessF();
    // An invalid colour, which stands for "none set" in a cell, passes through unchanged. Past
    // this test text is lighter than base, so the scale below is positive.
    if (!color.isValid() || base >= text) {
        return color;
    }
    // Hue and chroma (how coloured it is, whatever its lightness) are kept, so a pale tint stays
    // a pale tint on the dark base.
    const QColor hsl = color.toHsl();
    // Example with base 0.1 and text 0.9: a tint of lightness 0.9 and saturation 1 has chroma 0.2.
    // Its new lightness is 0.1 + 0.1 * 0.8 = 0.18, which leaves room for 0.36, so the saturation
    // becomes about 0.56.
    const float chroma = (1 - std::abs(2 * hsl.lightnessF() - 1)) * hsl.hslSaturationF();
    const float lightness = base + (1 - hsl.lightnessF()) * (text - base);
    const float room = 1 - std::abs(2 * lightness - 1);
    // `room` is the largest chroma possible at the new lightness. It is 0 at pure black or white,
    // where dividing would fail; the cap applies where the old chroma no longer fits.
    const float saturation = room > 0 ? std::min(1.0f, chroma / room) : 0.0f;
    // A grey has hue -1, which fromHslF accepts, so greys need no case of their own.
    return QColor::fromHslF(hsl.hslHueF(), saturation, lightness, hsl.alphaF());
}

// Reads the colour FollowPalette converted last, so FollowPalette must have run for the current
// palette.
void GridControl::DrawCellGridLines(QPainter& painter, const QRect& rect) const {
    // The lines lie on the last pixel column and row of the cell.
    const QColor& color = lineColours_.gridLine;
    if (gridLines_ == GridLines::Vertical || gridLines_ == GridLines::Both) {
        painter.fillRect(rect.right(), rect.top(), 1, rect.height(), color);
    }
    if (gridLines_ == GridLines::Horizontal || gridLines_ == GridLines::Both) {
        painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, color);
    }
}

QPoint GridControl::BodyPictureOrigin(const QRect& rect, int image) const {
    // Centres the picture in the height. A cell at top 100 with height 20 has bottom 119, so a
    // picture extent of 16 gives 100 + 9 - 8 = 101. A picture taller than the cell starts above
    // its top; callers test whether it fits.
    const int y = rect.top() + (rect.bottom() - rect.top()) / 2 - PictureExtentHeight(image) / 2;
    return QPoint(rect.left() + margin_, y);
}

std::size_t GridControl::TileKeyHash::operator()(const TileKey& key) const noexcept {
    // Must use no field that operator== leaves out, as equal keys need equal hashes.
    return qHashMulti(0, key.size.width(), key.size.height(), key.pixelRatio, key.image,
                      key.pictureOrigin.x(), key.pictureOrigin.y(), key.background,
                      static_cast<int>(key.gridLines));
}

// Does not check for text or marks itself; DrawBodyCell does so first. Each `return false` comes
// before any painting, so the caller can go on and draw the cell in full.
bool GridControl::DrawPlainCell(QPainter& painter, const GridCell& cell, const QRect& rect,
                                const QColor& background) {
    // Cells without text look alike in all but colour and picture, so each look is composed
    // once, grid lines included, and copied from then on.
    constexpr int kMaxTileSide = 128;
    // Together with the side limit this bounds the memory: 64 tiles of 128 by 128 pixels at 4
    // bytes each make 4 MB at a pixel ratio of 1.
    constexpr std::size_t kMaxTiles = 64;
    // A see-through background needs the base colour beneath it, which a tile lacks, and the key's
    // rgb() drops the alpha, so two such colours could be confused.
    if (background.alpha() != 255 || rect.isEmpty() || rect.width() > kMaxTileSide ||
        rect.height() > kMaxTileSide) {
        return false;
    }
    const bool hasPicture = PictureExtentWidth(cell.image) > 0;
    // Relative to the cell's corner, so that equal cells at different places share one tile.
    const QPoint origin =
        hasPicture ? BodyPictureOrigin(rect, cell.image) - rect.topLeft() : QPoint();
    const QRect tileRect(QPoint(0, 0), rect.size());
    // A picture reaching over the cell's edge would be cut off by the tile, so it is left to the
    // full drawing. imageList_ is used only when a picture extent was found.
    if (hasPicture && !tileRect.contains(QRect(origin, imageList_->GetImageSize()))) {
        return false;
    }
    const qreal pixelRatio = painter.device()->devicePixelRatioF();
    // Image numbers without a picture all become -1 and so share a tile.
    const TileKey key{rect.size(), pixelRatio,       hasPicture ? cell.image : -1,
                      origin,      background.rgb(), gridLines_};
    auto it = tiles_.find(key);
    if (it == tiles_.end()) {
        // A full store is emptied at once instead of dropping single tiles. This invalidates `it`,
        // which is set again by the emplace below.
        if (tiles_.size() >= kMaxTiles) {
            tiles_.clear();
        }
        // In device pixels, so that pictures stay sharp at any scale.
        QPixmap tile(rect.size() * pixelRatio);
        tile.setDevicePixelRatio(pixelRatio);
        tile.fill(background);
        QPainter composer(&tile);
        if (hasPicture) {
            imageList_->Draw(composer, cell.image, origin);
        }
        DrawCellGridLines(composer, tileRect);
        // The painter must let go of the pixmap before it is moved into the map.
        composer.end();
        it = tiles_.emplace(key, std::move(tile)).first;
    }
    painter.drawPixmap(rect.topLeft(), it->second);
    return true;
}

// Uses imageList_ unchecked, so callers first make sure that PictureExtentWidth is above 0. The
// background is handed on only when the whole picture lies on that one colour; over a frame or
// outside the filled area the pixels beneath may differ.
void GridControl::DrawPicture(QPainter& painter, int image, QPoint topLeft, const QRect& filled,
                              const QColor& background) const {
    if (filled.contains(QRect(topLeft, imageList_->GetImageSize()))) {
        imageList_->Draw(painter, image, topLeft, background);
    } else {
        imageList_->Draw(painter, image, topLeft);
    }
}

void GridControl::DrawCellText(QPainter& painter, const GridCell& cell, const QRect& rect) {
    // Margins and a picture can use up a narrow cell, leaving a width of zero or less. The caller
    // sets pen and font before the call.
    if (cell.text.isEmpty() || rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const int flags = TextFlags(cell.format);
    // A text without line breaks or tabs that is not word-wrapped takes one line either way.
    const bool oneLine = !(flags & Qt::TextWordWrap) && !cell.text.contains(QLatin1Char('\n')) &&
                         !cell.text.contains(QLatin1Char('\r')) &&
                         !cell.text.contains(QLatin1Char('\t'));
    if (oneLine) {
        textCache_.Draw(painter, rect,
                        Qt::Alignment(flags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)),
                        cell.text);
    } else {
        painter.drawText(rect, flags, cell.text);
    }
}

bool GridControl::DrawHeaderCell(QPainter& painter, int row, int col, QRect rect) {
    const GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    const QPalette& colors = palette();
    const QColor bk =
        cell->bkColor.isValid() ? InPalette(cell->bkColor) : colors.color(QPalette::Button);
    // The button colour goes beneath a see-through background; otherwise the cell's previous
    // picture in shown_ would show through.
    if (bk.alpha() != 255) {
        painter.fillRect(rect, colors.color(QPalette::Button));
    }
    painter.fillRect(rect, bk);
    // Semi-bold text needs only a matching row or column, the sunken edge also a valid focus cell.
    // LookOf tells these cases apart for the redraw check.
    const bool headsFocus = row == focusCell_.row || col == focusCell_.col;
    if (IsValid(focusCell_) && headsFocus) {
        // Pressed: a sunken inner edge.
        const QColor dark = colors.color(QPalette::Shadow);
        const QColor light = colors.color(QPalette::Midlight);
        painter.fillRect(rect.left(), rect.top(), rect.width(), 1, dark);
        painter.fillRect(rect.left(), rect.top(), 1, rect.height(), dark);
        painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, light);
        painter.fillRect(rect.right(), rect.top(), 1, rect.height(), light);
    } else if (rect.width() > 1 && rect.height() > 1) {
        // Raised: highlight along the top and left, dark shadow along the right and bottom.
        const QColor light = colors.color(QPalette::Light);
        const QColor dark = colors.color(QPalette::Shadow);
        painter.fillRect(rect.left() + 1, rect.top(), rect.width() - 1, 1, light);
        painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, light);
        // Painted after the top highlight, so the top right corner ends up dark. The bottom left
        // pixel is left out by both edges and keeps the background.
        painter.fillRect(rect.right(), rect.top(), 1, rect.height() - 1, dark);
        painter.fillRect(rect.left() + 1, rect.bottom(), rect.width() - 1, 1, dark);
    }
    rect.adjust(1, 1, -1, -1);
    // Taken before the margins come off, since they too are painted in `bk`; only the one-pixel
    // edge is excluded.
    const QRect filled = rect;
    rect.adjust(margin_, 0, -margin_, 0);
    if (PictureExtentWidth(cell->image) > 0) {
        DrawPicture(painter, cell->image, rect.topLeft(), filled, bk);
        // With a cell from x 0 to 99, a margin of 4 and a picture extent of 16, the picture starts
        // at 5 and the text at 5 + 16 + 4 = 25.
        rect.setLeft(rect.left() + PictureExtentWidth(cell->image) + margin_);
    }
    if (!cell->text.isEmpty()) {
        painter.setPen(cell->fgColor.isValid() ? InPalette(cell->fgColor)
                                               : colors.color(QPalette::ButtonText));
        painter.setFont(headsFocus ? SemiBold(CellFont(*cell)) : CellFont(*cell));
        DrawCellText(painter, *cell, rect);
    }
    return true;
}

bool GridControl::DrawBodyCell(QPainter& painter, int row, int col, QRect rect) {
    const GridCell* cell = Cell(row, col);
    if (!cell) {
        return false;
    }
    const QPalette& colors = palette();
    const QColor bk =
        cell->bkColor.isValid() ? InPalette(cell->bkColor) : colors.color(QPalette::Base);
    const CellStates marks = CellState::Focused | CellState::Selected | CellState::DropTarget;
    // When DrawPlainCell declines, it has painted nothing and the cell is drawn step by step
    // below.
    if (cell->text.isEmpty() && !(cell->state & marks) && DrawPlainCell(painter, *cell, rect, bk)) {
        return true;
    }
    const QRect cellRect = rect;
    QColor fg = cell->fgColor.isValid() ? InPalette(cell->fgColor) : colors.color(QPalette::Text);
    const QColor& frame = lineColours_.frame;
    QColor fill = bk;
    QRect filled = rect;
    if (bk.alpha() != 255) {
        painter.fillRect(rect, colors.color(QPalette::Base));
    }
    // Focus takes precedence over selection, so a selected focus cell shows the frame and not the
    // highlight. For a cell over x 0 to 99, the frame runs at 0 and 98, the grid line at 99, and
    // `filled` spans 1 to 97, clear of both.
    if (cell->state & CellState::Focused) {
        painter.fillRect(rect, bk);
        // The frame lies inside the cell's grid lines.
        FrameRect(painter, rect.adjusted(0, 0, -1, -1), frame);
        rect.adjust(1, 1, -1, -1);
        filled = rect.adjusted(0, 0, -1, -1);
    } else if (cell->state & CellState::Selected) {
        fill = colors.color(QPalette::Highlight);
        painter.fillRect(rect, fill);
        fg = colors.color(QPalette::HighlightedText);
    } else {
        painter.fillRect(rect, bk);
    }
    // On the focus cell `rect` has already shrunk, so this second outline lies one pixel inside
    // the first.
    if (cell->state & CellState::DropTarget) {
        FrameRect(painter, rect.adjusted(0, 0, -1, -1), frame);
        filled = rect.adjusted(1, 1, -2, -2);
    }
    const int pictureWidth = PictureExtentWidth(cell->image);
    if (pictureWidth > 0) {
        // Called before the margins come off `rect`, because BodyPictureOrigin adds the left
        // margin itself.
        DrawPicture(painter, cell->image, BodyPictureOrigin(rect, cell->image), filled, fill);
    }
    rect.adjust(margin_, 0, -margin_, 0);
    if (pictureWidth > 0) {
        rect.setLeft(rect.left() + pictureWidth + margin_);
    }
    if (!cell->text.isEmpty()) {
        painter.setPen(fg);
        // The painter still has the font of the cell drawn before, so neighbours in the same font
        // need no change.
        if (painter.font() != CellFont(*cell)) {
            painter.setFont(CellFont(*cell));
        }
        DrawCellText(painter, *cell, rect);
    }
    // Last, and on the untouched cell rectangle, because the fills above cover the pixels the
    // lines lie on.
    DrawCellGridLines(painter, cellRect);
    return true;
}

void GridControl::DrawTrackingLine(QPainter& painter) const {
    if (trackingLine_ < 0) {
        return;
    }
    // Inverts what is beneath, so the line stands out on any cell colour and the black passed
    // below has no effect.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (mouseMode_ == MOUSE_SIZING_COL) {
        painter.fillRect(trackingLine_, 0, 2, viewport()->height(), Qt::black);
    } else {
        painter.fillRect(0, trackingLine_, viewport()->width(), 2, Qt::black);
    }
    // Puts the painter back to normal mixing for whatever is drawn with it next.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int GridControl::ScrolledPosition(Qt::Orientation orientation, ScrollStep step) const {
    const bool vertical = orientation == Qt::Vertical;
    const QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // During a scroll bar action value() is still the position before the step; only the slider
    // position has moved. Steps are therefore counted from the old position.
    const int pos = bar->value();
    const int scrollMax = vertical ? vScrollMax_ : hScrollMax_;
    // A page is the height or width left beside the fixed cells. In a viewport 400 high with a 20
    // pixel header it is 380, so paging back from 500 leads to 120 and then to 0.
    const int page = vertical ? viewport()->height() - GetHeaderHeight()
                              : viewport()->width() - GetHeaderWidth();
    switch (step) {
    case ScrollStep::LineBack:
        return LineScrolled(orientation, pos, false);
    case ScrollStep::LineForward:
        return LineScrolled(orientation, pos, true);
    case ScrollStep::PageBack:
        return pos >= 1 ? std::max(pos - page, 0) : pos;
    case ScrollStep::PageForward:
        return pos < scrollMax ? std::min(pos + page, scrollMax) : pos;
    case ScrollStep::ToStart:
        return 0;
    case ScrollStep::ToEnd:
        return scrollMax;
    }
    return pos;
}

void GridControl::OnVScroll(ScrollStep step) {
    // Comes first because taking the focus ends an in-place edit, whose text is then applied
    // before the cells move.
    TakeFocusForScroll();
    verticalScrollBar()->setValue(ScrolledPosition(Qt::Vertical, step));
}

void GridControl::OnHScroll(ScrollStep step) {
    TakeFocusForScroll();
    horizontalScrollBar()->setValue(ScrolledPosition(Qt::Horizontal, step));
}

void GridControl::OnScrollBarAction(Qt::Orientation orientation, int action) {
    // Ahead of the switch, so that dragging the thumb ends an edit as well.
    TakeFocusForScroll();
    ScrollStep step;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        step = ScrollStep::LineBack;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        step = ScrollStep::LineForward;
        break;
    case QAbstractSlider::SliderPageStepSub:
        step = ScrollStep::PageBack;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        step = ScrollStep::PageForward;
        break;
    case QAbstractSlider::SliderToMinimum:
        step = ScrollStep::ToStart;
        break;
    case QAbstractSlider::SliderToMaximum:
        step = ScrollStep::ToEnd;
        break;
    default:
        return; // dragging the thumb: the bar's own position stands
    }
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // Replaces the bar's own step with the grid's. The bar takes its value from the slider
    // position once the action has been handled.
    bar->setSliderPosition(ScrolledPosition(orientation, step));
}

void GridControl::scrollContentsBy(int dx, int dy) {
    // The cells shown start with a whole row and column, so the picture moves by the change
    // in the first scrolled cell's offset, not by the change in the scroll position.
    const QRect client = viewport()->rect();
    if (dy != 0) {
        // The bar already has its new value, and dy is old minus new, so pos + dy is the old
        // position. Going from 0 to 45 gives dy = -45; if the row then shown first begins at
        // offset 40, the picture moves up by 40.
        const int pos = verticalScrollBar()->value();
        const int shift =
            ScrolledOrigin(Qt::Vertical, pos + dy) - ScrolledOrigin(Qt::Vertical, pos);
        const int fixedH = GetHeaderHeight();
        // A move that stays within the same first row changes nothing on screen.
        if (shift != 0) {
            // The fixed rows stay put, while the fixed columns move along, as their cells belong
            // to the scrolling rows. The sideways case below is the mirror of this.
            viewport()->scroll(0, shift,
                               QRect(0, fixedH, client.width(), client.height() - fixedH));
        }
    }
    if (dx != 0) {
        const int pos = horizontalScrollBar()->value();
        const int shift =
            ScrolledOrigin(Qt::Horizontal, pos + dx) - ScrolledOrigin(Qt::Horizontal, pos);
        const int fixedW = GetHeaderWidth();
        if (shift != 0) {
            viewport()->scroll(shift, 0,
                               QRect(fixedW, 0, client.width() - fixedW, client.height()));
        }
    }
}

void GridControl::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta == 0) {
        return;
    }
    // Small steps of fine-grained wheels and touchpads add up to whole notches.
    const bool page = wheelLines_ == -1;
    // With 3 lines a notch, events of delta 15 add 45 each: 45 and 90 give no step, 135 gives one
    // and leaves 15. Division truncates toward zero, so turning the other way works alike.
    wheelRemainder_ += page ? delta : delta * wheelLines_;
    const int steps = wheelRemainder_ / kWheelDelta;
    wheelRemainder_ -= steps * kWheelDelta;
    if (steps == 0) {
        return;
    }
    const ScrollStep step = page ? (steps > 0 ? ScrollStep::PageBack : ScrollStep::PageForward)
                                 : (steps > 0 ? ScrollStep::LineBack : ScrollStep::LineForward);
    const int count = std::abs(steps);
    // The steps run later from the event loop, so `step` and `count` are captured by value. With
    // `this` as context, Qt drops the call if the grid is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, step, count] {
            // One step at a time, as each line step depends on the position the previous one
            // reached.
            for (int i = 0; i < count; ++i) {
                OnVScroll(step);
            }
        },
        Qt::QueuedConnection);
}

void GridControl::resizeEvent(QResizeEvent* event) {
    // Updating the scroll bars can show or hide one, which resizes the viewport again and would
    // re-enter this method.
    if (g_inResize) {
        return;
    }
    // Reset by hand at the end; a return added in between would leave every grid ignoring resizes.
    g_inResize = true;
    // A resize ends an in-place edit.
    if (editor_) {
        // Moving the focus to the grid closes the editor, before the geometry it was placed by is
        // updated.
        setFocus(Qt::OtherFocusReason);
    }
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    g_inResize = false;
}
