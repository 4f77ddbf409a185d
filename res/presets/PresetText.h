#pragma once
// Grooves written as text, one line per instrument, turned into patterns. The form:
//
//   # a comment; '#' starts a comment anywhere on a line
//   name: 8 Beat
//   division: 16
//   Closed_Hi_Hat   x.o.x.o. x.o.x.o.
//   Acoustic_Snare  ....x... ....x...
//   Bass_Drum1      x....... x.......
//
// "name" and "division" (16, 24 or 48) come first. Each further line starts with an instrument
// name of the percussion table, followed by exactly `division` steps: 'x' a strong hit, 'o' a
// weak hit, '.' or '-' no hit. Spaces and '|' between steps only help the eye. Step i sounds at
// slot i x (48 / division) of the measure.

#include "songdata/Pattern.h"

#include <stdexcept>
#include <string>
#include <string_view>

class PresetTextError : public std::runtime_error {
public:
    PresetTextError(int line, const std::string& what);
    int Line() const { return line_; }

private:
    int line_;
};

// The pattern the text describes (id 0). Throws PresetTextError on the first fault.
Pattern ParsePresetText(std::string_view text);
