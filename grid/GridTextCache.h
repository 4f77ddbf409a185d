#pragma once
// Single-line cell texts laid out once and kept between paints: drawing a laid-out text costs a
// fraction of laying it out again, and most of a paint is text.

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <vector>

class QPainter;
class QRect;

class GridTextCache {
public:
    // Draws `text` on one line inside `rect`, placed by `alignment`, in the painter's font and
    // pen, clipped to `rect`.
    void Draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text);

private:
    struct FontTexts {
        QFont font;
        int lineHeight;
        QHash<QString, QStaticText> texts;
    };

    FontTexts& ForFont(const QFont& font);

    std::vector<FontTexts> fonts_;
    int size_ = 0;
};
