/*
 * Parses a groove text into a Pattern in one forward pass. ParsePresetText cuts the text into line
 * views and feeds them, numbered from 1, to a Reader, which takes each as a setting or an
 * instrument line and writes it straight into the pattern it holds. The Reader's state enforces
 * the order: settings are refused once an instrument has been noted, instruments until the
 * division is known. Finish then checks that both settings came and hands the pattern over. The
 * first fault throws, so a half-filled pattern never reaches the caller.
 */
#include "res/presets/PresetText.h"

#include "songdata/DrumInstrument.h"

#include <set>
#include <vector>

PresetTextError::PresetTextError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

namespace {

// '\r' counts as blank because SplitLines cuts at '\n' only; without it, lines ending in CRLF
// would carry a stray character into values and steps.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string_view WithoutComment(std::string_view line) {
    return line.substr(0, line.find('#'));
}

// The views point into `text`, so its characters must outlive them. A final '\n' adds no empty
// line: "a\nb\n" gives two.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // Without a further '\n' the whole rest goes; npos + 1 would wrap to 0, remove nothing and
        // loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

const DrumInstrument* FindInstrumentByName(std::string_view name) {
    // The table is keyed by note, so a name takes a linear search; the match is exact, case
    // included. Binding by reference makes the returned pointer address the table's own entry.
    for (const auto& [note, instrument] : GetDrumInstrumentMap()) {
        if (instrument.name == name) {
            return &instrument;
        }
    }
    return nullptr;
}

std::int32_t ParseDivision(int lineNumber, std::string_view value) {
    if (value == "16") {
        return 16;
    }
    if (value == "24") {
        return 24;
    }
    if (value == "48") {
        return 48;
    }
    throw PresetTextError(lineNumber,
                          "division must be 16, 24 or 48, not \"" + std::string(value) + "\"");
}

// The hit levels of a step string, 0 for no hit; spaces and '|' are dropped.
std::vector<std::int32_t> ParseSteps(int lineNumber, std::string_view steps) {
    std::vector<std::int32_t> levels;
    for (const char mark : steps) {
        switch (mark) {
        case 'x':
            levels.push_back(ACCENT_STRONG);
            break;
        case 'o':
            levels.push_back(ACCENT_WEAK);
            break;
        case '.':
        case '-':
            // A rest takes a place too, so that an index into the levels is the step number and
            // their count can be checked against the division.
            levels.push_back(0);
            break;
        case ' ':
        case '\t':
        case '|':
            break;
        default:
            throw PresetTextError(lineNumber, std::string("unknown step mark '") + mark +
                                                  "' (use x, o, . or -)");
        }
    }
    return levels;
}

class Reader {
public:
    void ReadLine(int lineNumber, std::string_view line) {
        // The comment goes first, so blanks before '#' are trimmed as well and a line holding only
        // a comment ends up empty.
        line = Trim(WithoutComment(line));
        if (line.empty()) {
            return;
        }
        // The first colon decides: "name: A:B" sets the name "A:B", and an instrument line
        // containing a colon would be read as a setting.
        if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            ReadSetting(lineNumber, Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
            return;
        }
        const auto split = line.find_first_of(" \t");
        // A name without steps leaves this empty and fails later in the step count, as "0 steps".
        const std::string_view rest =
            split == std::string_view::npos ? std::string_view{} : line.substr(split);
        ReadInstrument(lineNumber, line.substr(0, split), rest);
    }

    Pattern Finish(int lastLine) {
        if (!haveName_) {
            throw PresetTextError(lastLine, "the groove has no \"name:\" line");
        }
        if (!haveDivision_) {
            throw PresetTextError(lastLine, "the groove has no \"division:\" line");
        }
        // Moves the member out, so the reader must not be used afterwards.
        return std::move(measure_);
    }

private:
    void ReadSetting(int lineNumber, std::string_view key, std::string_view value) {
        // Hits already placed depend on the division, so no setting may follow the first
        // instrument.
        if (!notes_.empty()) {
            throw PresetTextError(lineNumber, "\"" + std::string(key) +
                                                  ":\" must come before the instrument lines");
        }
        if (key == "name") {
            if (haveName_ || value.empty()) {
                throw PresetTextError(lineNumber, "give the name once, not empty");
            }
            measure_.SetName(std::string(value));
            haveName_ = true;
        } else if (key == "division") {
            if (haveDivision_) {
                throw PresetTextError(lineNumber, "give the division once");
            }
            measure_.division.Set(SongDataLock(), ParseDivision(lineNumber, value));
            haveDivision_ = true;
        } else {
            throw PresetTextError(lineNumber, "unknown setting \"" + std::string(key) +
                                                  "\" (only name and division)");
        }
    }

    void ReadInstrument(int lineNumber, std::string_view name, std::string_view steps) {
        if (!haveDivision_) {
            throw PresetTextError(lineNumber, "\"division:\" must come before the instruments");
        }
        const DrumInstrument* instrument = FindInstrumentByName(name);
        if (instrument == nullptr) {
            throw PresetTextError(lineNumber, "unknown instrument \"" + std::string(name) + "\"");
        }
        const auto note = static_cast<std::uint16_t>(instrument->note);
        // Keyed by note; this insert also closes the settings part, since ReadSetting tests
        // whether the set is empty.
        if (!notes_.insert(note).second) {
            throw PresetTextError(lineNumber, "\"" + std::string(name) + "\" is listed twice");
        }
        const std::vector<std::int32_t> levels = ParseSteps(lineNumber, steps);
        // Checked before the first hit is set, which keeps each step's slot inside the measure.
        if (levels.size() != static_cast<std::size_t>(measure_.division)) {
            throw PresetTextError(lineNumber, std::to_string(levels.size()) +
                                                  " steps, but division " +
                                                  std::to_string(measure_.division) + " needs " +
                                                  std::to_string(measure_.division));
        }
        for (std::size_t step = 0; step < levels.size(); ++step) {
            // Step to slot: with division 16 a step spans 48 / 16 = 3 slots, so step 4 lands on
            // slot 12 and the last, step 15, on slot 45.
            if (levels[step] != 0) {
                measure_.SetAccent(static_cast<int>(step) * measure_.SlotStep(), note,
                                   levels[step]);
            }
        }
    }

    Pattern measure_;
    bool haveName_ = false;
    bool haveDivision_ = false;
    std::set<std::uint16_t> notes_;
};

} // namespace

Pattern ParsePresetText(std::string_view text) {
    Reader reader;
    const std::vector<std::string_view> lines = SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        reader.ReadLine(static_cast<int>(i) + 1, lines[i]);
    }
    return reader.Finish(static_cast<int>(lines.size()));
}
