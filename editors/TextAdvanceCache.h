#pragma once
// The advances of texts in one font on one kind of device, each distinct text measured once
// for the whole program: opening a song again, or another song naming the same patterns,
// measures nothing it measured before. User-interface thread only.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>

class QPaintDevice;

class TextAdvanceCache {
public:
    TextAdvanceCache(const QFont& font, const QPaintDevice* device);

    // QFontMetrics(font, device).horizontalAdvance(text).
    int Advance(const QString& text);

private:
    struct Measured {
        QFont font;
        int dpiX;
        int dpiY;
        QFontMetrics metrics;
        QHash<QString, int> advances;
    };

    Measured* measured_;
};
