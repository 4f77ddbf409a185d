/*
 * Converts dialog-template geometry into pixels using two base sizes measured from a font. The
 * constructor measures them once, and the placement methods all go through ToPixelsX and
 * ToPixelsY, so they round the same way. A form set up here gets the same font that was measured,
 * which keeps its text in proportion to the layout.
 */
#include "platform/ui/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace platform {
namespace {

// The first installed family of the preferred list, or any family that writes Japanese.
QString JapaneseFamily() {
    // The lookup runs once, on the first call, so it needs the Qt GUI application to exist by
    // then.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* preferred : {"IPAPGothic", "IPAexGothic", "IPAGothic", "Noto Sans CJK JP",
                                      "VL PGothic", "TakaoPGothic"}) {
            if (installed.contains(QString::fromLatin1(preferred))) {
                return QString::fromLatin1(preferred);
            }
        }
        const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
        return japanese.isEmpty() ? QString() : japanese.front();
    }();
    return family;
}

} // namespace

QFont DialogFont(int pointSize) {
    QFont font;
    const QString family = JapaneseFamily();
    if (!family.isEmpty()) {
        font.setFamily(family);
    }
    font.setPointSize(pointSize);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) : font_(font) {
    const QFontMetrics metrics(font_);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing the 52 letters' advance by 26 gives twice the average width, and adding 1 before
    // halving rounds it: 338 gives 13, then 7. The lower bound of 1 keeps sizes from collapsing to
    // zero.
    baseX_ = std::max(1, (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2);
    baseY_ = std::max(1, metrics.height());
}

int DialogUnits::ToPixelsX(int units) const {
    // Adding half the divisor rounds to nearest: 7 units at base 6 give 44 / 4 = 11.
    return (units * baseX_ + 2) / 4;
}

int DialogUnits::ToPixelsY(int units) const {
    return (units * baseY_ + 4) / 8;
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    return {ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height)};
}

QSize DialogUnits::ToPixels(QSize units) const {
    return {ToPixelsX(units.width()), ToPixelsY(units.height())};
}

void DialogUnits::Place(QWidget* widget, int x, int y, int width, int height) const {
    widget->setGeometry(ToPixels(x, y, width, height));
}

void DialogUnits::SetUpForm(QWidget* form, int width, int height) const {
    form->setFont(font_);
    form->resize(ToPixels(QSize(width, height)));
}

} // namespace platform
