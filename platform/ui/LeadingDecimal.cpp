/*
 * Turns the digits at the start of a text into a 32-bit number in one pass and ignores whatever
 * follows them.
 */
#include "platform/ui/LeadingDecimal.h"

#include <limits>

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

} // namespace

std::int32_t LeadingDecimal(const QString& text) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Holding at kMax + 1 keeps the product far below the 64-bit limit however many digits
        // follow, and still lets "-2147483648" come out whole.
        value = std::min(value * 10 + (text[i].unicode() - u'0'), kMax + 1);
    }
    return static_cast<std::int32_t>(negative ? std::max(-value, kMin) : std::min(value, kMax));
}
