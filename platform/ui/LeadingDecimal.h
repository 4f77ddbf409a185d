#pragma once
// Reading a number the way the editors take ids from texts: leading blanks, an optional sign,
// then the digits at the start; 0 when there are none. Values beyond the 32-bit range are
// held at its ends.

#include <QString>
#include <cstdint>

std::int32_t LeadingDecimal(const QString& text);
