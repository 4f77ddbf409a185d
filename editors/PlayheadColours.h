#pragma once
// The playhead's colours in the pattern and song windows: amber, apart from the beat greens,
// under which the red and blue hit pictures stay readable.

#include <QColor>

// The step cells of the sounding column.
inline const QColor kPlayingStep(255, 232, 150);
// Its heading cell, and the bar number of the sounding song row.
inline const QColor kPlayingHeading(246, 194, 28);
