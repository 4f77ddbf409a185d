#pragma once

#include "grid/ImageList.h"

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <vector>

// The program's pictures, drawn from the SVG files under res/pictures and rasterised on the
// first load of each; later loads share that picture. User-interface thread only (QPixmap).
// The bitmaps are drawn at the application's device pixel ratio (QT_SCALE_FACTOR=2, a
// high-density screen): their sizes below are in points, their pixels that many times more.
//
// Bitmaps:
//   102  title picture, 320 x 200, opaque.
//   128  toolbar strip, 220 x 22: ten 22 x 22 pictures in the order of the toolbar's buttons
//        (new, open, save, add pattern, copy pattern, pattern list, play from the start, play
//        from the selected row, stop, song window to the front). Real transparency around the
//        pictures; no picture contains pure white, so cutting it with white as the transparent
//        colour gives the same pictures.
//   130  instrument and hit-mark pictures, 240 x 20: twelve 20 x 20 pictures, opaque, white
//        (255, 255, 255) being the transparent colour. 0 blank, 1 weak mark (small square),
//        2 strong mark (sphere), 3 snare drum, 4 floor tom, 5 middle tom, 6 small tom, 7 cymbal,
//        8 hi-hat, 9 bass drum, 10 cowbell, 11 conga.
// Any other id gives a null pixmap.
QPixmap LoadBitmapResource(int id);

// What the pictures of bitmap `id` show, for a screen reader, in their order; an empty name for
// a picture that a cell's text names already. Bitmap 130: the hit marks "弱" and "強"; the
// instrument pictures sit beside the instrument's name. None for any other id.
std::vector<QString> LoadBitmapPictureNames(int id);

// The one list of the pictures of bitmap 130 (the hit marks and the instruments), 20 x 20 with
// white transparent and with their names, that the pattern windows and the drum set dialog show;
// cut once, later calls share its pictures.
ImageList InstrumentPictures();

// Icons (every size from 16 to 64 pixels, transparent background):
//   128  the program           132  play (filled triangle)    133  clear the pattern
//   141  tempo (note = )       143  group of patterns         145  pattern of the song
//   146  preset pattern        147  stop (filled square)      148  play from the row (hollow)
//   149  save as a preset
// Any other id gives a null icon.
QIcon LoadIconResource(int id);
