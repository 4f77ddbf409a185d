#include "playback/MidiImport.h"

#include "platform/io/Cp932.h"
#include "songdata/DrumSet.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <tuple>

namespace {

constexpr int kLowestPercussionNote = 35;
constexpr int kHighestPercussionNote = 81;
constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000; // 120 beats a minute
constexpr std::uint8_t kChannel10 = 9;

constexpr char kNothingToImport[] = "取り込める打楽器の音がありません。";
constexpr char kTooManyBars[] = "小節が多すぎます（10万小節まで）。";
constexpr char kTooManyPatterns[] = "パターンが多すぎます（1曲に65536個まで）。";

bool InPercussionRange(int note) {
    return note >= kLowestPercussionNote && note <= kHighestPercussionNote;
}

// "120" or "117.5": a tempo as the report names it, to a tenth.
std::string TempoText(double tempo) {
    char text[32];
    const double tenths = std::round(tempo * 10);
    if (std::fmod(tenths, 10) == 0) {
        std::snprintf(text, sizeof text, "%.0f", tenths / 10);
    } else {
        std::snprintf(text, sizeof text, "%.1f", tenths / 10);
    }
    return text;
}

double BeatsPerMinute(std::uint32_t microsPerQuarter) {
    return 60000000.0 / microsPerQuarter;
}

std::string MeterText(std::uint8_t numerator, std::uint8_t denominatorPower) {
    return std::to_string(numerator) + "/" +
           (denominatorPower < 32 ? std::to_string(1ull << denominatorPower)
                                  : "2^" + std::to_string(denominatorPower));
}

// The ticks of a bar of the meter; nullopt when they are no whole number.
std::optional<std::uint64_t> BarLength(std::uint8_t numerator, std::uint8_t denominatorPower,
                                       std::uint64_t ticksPerQuarter) {
    const std::uint64_t quarters4 = std::uint64_t{numerator} * 4 * ticksPerQuarter;
    if (denominatorPower >= 32 || quarters4 % (1ull << denominatorPower) != 0) {
        return std::nullopt;
    }
    return quarters4 >> denominatorPower;
}

// The bars of the file, one after the other, each with the meter in force at its start: a time
// signature takes effect at the first bar line at or after it.
class BarWalker {
public:
    struct Bar {
        std::size_t index = 0;
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        std::uint8_t numerator = 4;
        std::uint8_t denominatorPower = 2;
    };

    // Refuses the file when one of its time signatures splits no bar into whole ticks.
    explicit BarWalker(const MidiFileContent& content)
        : meters_(content.meters), ticksPerQuarter_(content.ticksPerQuarter) {
        for (const MidiMeter& meter : meters_) {
            if (!BarLength(meter.numerator, meter.denominatorPower, ticksPerQuarter_)) {
                throw MidiFileError(MeterText(meter.numerator, meter.denominatorPower) +
                                    "拍子の小節は、このファイルの時間の単位では分けられません。");
            }
        }
        TakeMeters();
    }

    const Bar& Current() const { return bar_; }
    // The meter (numerator, denominator power) of every bar walked into so far.
    const std::vector<std::pair<std::uint8_t, std::uint8_t>>& Meters() const { return meterOfBar_; }

    // Walks on to the bar holding `tick` (not before the current one); false when that is bar
    // kMaxImportBars or later.
    bool Reach(std::uint64_t tick) {
        while (tick - bar_.start >= bar_.length) {
            if (bar_.index + 1 >= kMaxImportBars) {
                return false;
            }
            bar_.start += bar_.length;
            ++bar_.index;
            TakeMeters();
        }
        return true;
    }

    // The bar holding `tick`; refuses the file when there are too many bars.
    const Bar& At(std::uint64_t tick) {
        if (!Reach(tick)) {
            throw MidiFileError(kTooManyBars);
        }
        return bar_;
    }

    // Walks on to the next bar.
    const Bar& Next() { return At(bar_.start + bar_.length); }

private:
    void TakeMeters() {
        for (; next_ < meters_.size() && meters_[next_].tick <= bar_.start; ++next_) {
            bar_.numerator = meters_[next_].numerator;
            bar_.denominatorPower = meters_[next_].denominatorPower;
        }
        bar_.length = *BarLength(bar_.numerator, bar_.denominatorPower, ticksPerQuarter_);
        meterOfBar_.emplace_back(bar_.numerator, bar_.denominatorPower);
    }

    const std::vector<MidiMeter>& meters_;
    std::uint64_t ticksPerQuarter_;
    std::size_t next_ = 0;
    Bar bar_;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> meterOfBar_;
};

// The tempo in force at a tick, for ticks in ascending order.
class TempoWalker {
public:
    explicit TempoWalker(const std::vector<MidiTempo>& tempos) : tempos_(tempos) {}

    std::uint32_t MicrosPerQuarterAt(std::uint64_t tick) {
        for (; next_ < tempos_.size() && tempos_[next_].tick <= tick; ++next_) {
            micros_ = tempos_[next_].microsPerQuarter;
        }
        return micros_;
    }

private:
    const std::vector<MidiTempo>& tempos_;
    std::size_t next_ = 0;
    std::uint32_t micros_ = kDefaultMicrosPerQuarter;
};

// One note on the 48 slots of its bar.
struct PlacedNote {
    std::size_t bar;
    int slot;
    std::uint8_t note;
    std::uint8_t velocity;
};

// The bar's division: the coarsest whose slots hold all its notes. A note lies within half a
// slot of the slot it was put on, so a bar of sixteenths played a little early or late stays 16.
std::int32_t DivisionOf(std::span<const PlacedNote> notes) {
    const auto all = [&notes](int step) {
        return std::ranges::all_of(notes,
                                   [step](const PlacedNote& n) { return n.slot % step == 0; });
    };
    return all(3) ? 16 : all(2) ? 24 : 48;
}

// One hit of a pattern: slot, note, level and its velocity of its own (0 for none).
using HitKey = std::tuple<int, std::uint8_t, std::int32_t, std::int32_t>;
// What makes two bars the same pattern: the division and the hits, by slot and note.
using BarKey = std::pair<std::int32_t, std::vector<HitKey>>;

// The file's name without its extension, each character a pattern name cannot hold (a file
// holds names in CP932) replaced by "_".
std::string PatternNameBase(const std::filesystem::path& source) {
    const std::string stem = source.stem().string();
    const auto continues = [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
    };
    std::string base;
    for (std::size_t start = 0; start < stem.size();) {
        std::size_t end = start + 1; // a character: a byte and the continuation bytes after it
        while (end < stem.size() && continues(stem[end])) {
            ++end;
        }
        const std::string character = stem.substr(start, end - start);
        base += platform::FirstCharacterCp932CannotHold(character) ? "_" : character;
        start = end;
    }
    return base;
}

class Importer {
public:
    Importer(const MidiFileContent& content, const DrumPart& part,
             const ImportVelocities& velocities)
        : content_(content), part_(part), velocities_(velocities), bars_(content) {}

    MidiImport Run(const std::filesystem::path& source) {
        import_.report.fileName = source.filename().string();
        import_.report.part = part_.description;
        import_.report.partByMostNotes = !part_.channel10;
        PlaceNotes();
        if (placed_.empty()) {
            throw MidiFileError(kNothingToImport);
        }
        std::size_t barCount = placed_.back().bar + 1;
        barCount = ExtendToEndOfTrack(barCount);
        MakePatterns(barCount, PatternNameBase(source));
        ReportMeters(barCount);
        TakeTempo();
        TakeInstruments();
        import_.report.bars = barCount;
        import_.report.patterns = import_.patterns.size();
        return std::move(import_);
    }

private:
    bool InPart(const MidiNote& note) const {
        return part_.channel10 ? note.channel == kChannel10
                               : note.track == part_.track && note.channel == part_.channel;
    }

    // Puts every note of the part on the nearest of the 48 slots of its bar; a note nearer to
    // the next bar's start than to the bar's last slot goes to the next bar's first slot.
    void PlaceNotes() {
        TempoWalker tempos(content_.tempos);
        ImportReport& report = import_.report;
        for (const MidiNote& note : content_.notes) {
            if (!InPart(note)) {
                ++report.notesOfOtherParts;
                continue;
            }
            if (FindDrumInstrument(note.note) == nullptr) {
                ++report.notesOutsideTable;
                continue;
            }
            const BarWalker::Bar& bar = bars_.At(note.tick);
            const std::uint64_t offset48 = (note.tick - bar.start) * kSlotCount;
            const std::uint64_t slot = (2 * offset48 + bar.length) / (2 * bar.length);
            const std::uint64_t target = slot * bar.length;
            if (target != offset48) {
                const std::uint64_t shift48 =
                    target > offset48 ? target - offset48 : offset48 - target;
                const double ticks = static_cast<double>(shift48) / kSlotCount;
                const double ms = ticks * tempos.MicrosPerQuarterAt(note.tick) /
                                  content_.ticksPerQuarter / 1000.0;
                ++report.notesMoved;
                report.largestShiftMs = std::max(report.largestShiftMs, ms);
            }
            const bool nextBar = slot == kSlotCount;
            if (nextBar && bar.index + 1 >= kMaxImportBars) {
                throw MidiFileError(kTooManyBars);
            }
            placed_.push_back({bar.index + (nextBar ? 1 : 0), static_cast<int>(slot % kSlotCount),
                               note.note, note.velocity});
            ++report.notesPlaced;
        }
    }

    // A file whose tracks end on a later bar line keeps its empty bars up to there (a loop with
    // a silent last bar stays as long); an end of track within a bar adds nothing.
    std::size_t ExtendToEndOfTrack(std::size_t barCount) {
        while (bars_.Current().index + 1 < barCount) {
            bars_.Next();
        }
        const std::uint64_t lastEnd = bars_.Current().start + bars_.Current().length;
        if (content_.endTick > lastEnd && bars_.Reach(content_.endTick) &&
            bars_.Current().start == content_.endTick) {
            return bars_.Current().index;
        }
        return barCount;
    }

    void MakePatterns(std::size_t barCount, const std::string& nameBase) {
        std::map<BarKey, std::size_t> known;
        std::size_t next = 0;
        for (std::size_t bar = 0; bar < barCount; ++bar) {
            const std::size_t first = next;
            while (next < placed_.size() && placed_[next].bar == bar) {
                ++next;
            }
            BarKey key = KeyOf(std::span<const PlacedNote>(placed_).subspan(first, next - first));
            const auto [found, added] = known.try_emplace(std::move(key), import_.patterns.size());
            if (added) {
                import_.patterns.push_back(MakePattern(found->first, nameBase, bar));
            }
            import_.rows.push_back(found->second);
        }
    }

    // The bar's division and hits; notes of one instrument on one slot are one hit, the loudest
    // of them.
    BarKey KeyOf(std::span<const PlacedNote> notes) {
        std::vector<PlacedNote> loudestFirst(notes.begin(), notes.end());
        std::ranges::sort(loudestFirst, [](const PlacedNote& a, const PlacedNote& b) {
            return std::tie(a.slot, a.note, b.velocity) < std::tie(b.slot, b.note, a.velocity);
        });
        BarKey key{DivisionOf(notes), {}};
        for (std::size_t i = 0; i < loudestFirst.size(); ++i) {
            const PlacedNote& n = loudestFirst[i];
            if (i > 0 && loudestFirst[i - 1].slot == n.slot && loudestFirst[i - 1].note == n.note) {
                ++import_.report.notesMerged;
                continue;
            }
            key.second.push_back(HitOf(n));
        }
        return key;
    }

    // The hit of a note's velocity: strong from the split on, the velocity its own unless the
    // song plays that level at it.
    HitKey HitOf(const PlacedNote& n) {
        const std::int32_t level =
            n.velocity >= velocities_.strongSplit ? ACCENT_STRONG : ACCENT_WEAK;
        const std::int32_t songVelocity =
            level == ACCENT_STRONG ? velocities_.strongVelocity : velocities_.weakVelocity;
        const std::int32_t own = n.velocity == songVelocity ? 0 : n.velocity;
        if (own != 0) {
            ++import_.report.hitsWithOwnVelocity;
        }
        return {n.slot, n.note, level, own};
    }

    PatternPtr MakePattern(const BarKey& key, const std::string& nameBase, std::size_t bar) const {
        auto pattern = std::make_shared<Pattern>();
        pattern->id = static_cast<std::int32_t>(import_.patterns.size());
        pattern->SetName(nameBase + " " + std::to_string(bar + 1));
        pattern->division.Set(SongDataLock(), key.first);
        for (const auto& [slot, note, level, own] : key.second) {
            pattern->SetAccent(slot, note, level);
            if (own != 0) {
                pattern->SetVelocity(slot, note, own);
            }
        }
        return pattern;
    }

    void ReportMeters(std::size_t barCount) {
        auto& meters = import_.report.meters;
        const auto& ofBar = bars_.Meters();
        for (std::size_t bar = 0; bar < barCount; ++bar) {
            const auto [numerator, power] = ofBar[bar];
            if (numerator == 4 && power == 2) {
                continue;
            }
            const std::string name = MeterText(numerator, power);
            const auto found =
                std::ranges::find(meters, name, &std::pair<std::string, std::size_t>::first);
            if (found == meters.end()) {
                meters.emplace_back(name, 1);
            } else {
                ++found->second;
            }
        }
    }

    // The song plays at one tempo: the file's first, rounded to a whole tempo the program
    // accepts; the changes after it are counted for the report.
    void TakeTempo() {
        ImportReport& report = import_.report;
        const std::vector<MidiTempo>& tempos = content_.tempos;
        const std::uint32_t first =
            tempos.empty() ? kDefaultMicrosPerQuarter : tempos.front().microsPerQuarter;
        report.fileTempo = BeatsPerMinute(first);
        report.tempo = static_cast<std::int32_t>(
            std::clamp<double>(std::round(report.fileTempo), kMinTempo, kMaxTempo));
        import_.tempo = report.tempo;
        std::uint32_t previous = first;
        for (const MidiTempo& tempo : tempos) {
            if (tempo.microsPerQuarter == previous) {
                continue;
            }
            if (report.tempoChanges++ == 0) {
                report.firstChangeTempo = BeatsPerMinute(tempo.microsPerQuarter);
                BarWalker bars(content_);
                report.firstChangeBar = bars.Reach(tempo.tick) ? bars.Current().index + 1 : 0;
            }
            previous = tempo.microsPerQuarter;
        }
    }

    void TakeInstruments() {
        std::set<std::uint8_t> notes;
        for (const PlacedNote& n : placed_) {
            notes.insert(n.note);
        }
        for (const std::uint8_t note : notes) {
            import_.instruments.push_back(FindDrumInstrument(note));
        }
    }

    const MidiFileContent& content_;
    const DrumPart& part_;
    ImportVelocities velocities_;
    BarWalker bars_;
    std::vector<PlacedNote> placed_;
    MidiImport import_;
};

std::string TrackText(std::uint16_t track, const std::string& name) {
    std::string text = "トラック" + std::to_string(track + 1);
    if (!name.empty()) {
        text += "「" + name + "」";
    }
    return text;
}

} // namespace

std::vector<DrumPart> FindDrumParts(const MidiFileContent& content) {
    std::size_t channel10 = 0;
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::size_t> counts;
    for (const MidiNote& note : content.notes) {
        if (!InPercussionRange(note.note)) {
            continue;
        }
        if (note.channel == kChannel10) {
            ++channel10;
        } else {
            ++counts[{note.track, note.channel}];
        }
    }
    if (channel10 > 0) {
        return {DrumPart{true, 0, kChannel10, channel10, "チャンネル10"}};
    }
    std::vector<DrumPart> parts;
    for (const auto& [where, count] : counts) {
        const auto [track, channel] = where;
        const std::string& name =
            track < content.trackNames.size() ? content.trackNames[track] : "";
        parts.push_back({false, track, channel, count,
                         TrackText(track, name) + "のチャンネル" + std::to_string(channel + 1)});
    }
    std::ranges::stable_sort(parts, std::greater<>(), &DrumPart::percussionNotes);
    return parts;
}

DrumPart FirstDrumPart(const MidiFileContent& content) {
    std::vector<DrumPart> parts = FindDrumParts(content);
    if (parts.empty()) {
        throw MidiFileError(kNothingToImport);
    }
    return std::move(parts.front());
}

std::int32_t DefaultStrongSplit(std::int32_t strongVelocity, std::int32_t weakVelocity) {
    // The midpoint rounded up: a velocity as near to both is strong.
    const std::int64_t sum = std::int64_t{strongVelocity} + weakVelocity;
    return static_cast<std::int32_t>(sum >= 0 ? (sum + 1) / 2 : sum / 2);
}

MidiImport ImportDrumPart(const MidiFileContent& content, const DrumPart& part,
                          const ImportVelocities& velocities, const std::filesystem::path& source) {
    return Importer(content, part, velocities).Run(source);
}

std::vector<std::string> ImportReport::Lines() const {
    std::vector<std::string> lines;
    lines.push_back(fileName + " から" + std::to_string(bars) + "小節、パターン" +
                    std::to_string(patterns) + "個、音" + std::to_string(notesPlaced) +
                    "個を取り込みました。");
    if (partByMostNotes) {
        lines.push_back("チャンネル10の音がないため、打楽器の音域の音が最も多い" + part +
                        "を取り込みました。");
    }
    if (notesMoved > 0) {
        char shift[32];
        std::snprintf(shift, sizeof shift, "%.1f", largestShiftMs);
        lines.push_back("クオンタイズで音" + std::to_string(notesMoved) +
                        "個の位置を動かしました（最大" + shift + "ミリ秒）。");
    }
    if (hitsWithOwnVelocity > 0) {
        lines.push_back("曲の強弱の音量と違うベロシティの音" + std::to_string(hitsWithOwnVelocity) +
                        "個は、そのベロシティのまま取り込みました。");
    }
    if (notesMerged > 0) {
        lines.push_back("同じ位置に重なった同じ楽器の音" + std::to_string(notesMerged) +
                        "個は1つにまとめました。");
    }
    if (notesOutsideTable > 0) {
        lines.push_back("打楽器の表にない音" + std::to_string(notesOutsideTable) +
                        "個は取り込んでいません。");
    }
    if (notesOfOtherParts > 0) {
        lines.push_back("ドラムのパート以外の音" + std::to_string(notesOfOtherParts) +
                        "個は取り込んでいません。");
    }
    for (const auto& [meter, count] : meters) {
        lines.push_back(meter + "拍子の" + std::to_string(count) +
                        "小節は、拍を1小節に広げて取り込みました。");
    }
    if (fileTempo < kMinTempo - 0.5 || fileTempo >= kMaxTempo + 0.5) {
        lines.push_back("ファイルのテンポ" + TempoText(fileTempo) +
                        "は設定できる範囲を越えるため、" + std::to_string(tempo) + "にしました。");
    } else if (TempoText(fileTempo) != std::to_string(tempo)) {
        lines.push_back("ファイルのテンポ" + TempoText(fileTempo) + "を" + std::to_string(tempo) +
                        "に丸めました。");
    }
    if (tempoChanges > 0) {
        std::string where = firstChangeBar > 0 ? std::to_string(firstChangeBar) + "小節目の" : "";
        lines.push_back("途中のテンポの変更" + std::to_string(tempoChanges) + "回（最初は" + where +
                        TempoText(firstChangeTempo) + "）は取り込んでいません。");
    }
    return lines;
}

std::string ImportReport::Summary() const {
    std::string summary;
    for (const std::string& line : Lines()) {
        summary += line;
    }
    return summary;
}

SongAddition PlanAddition(const MidiImport& import, const PatternRegistry& patterns,
                          const DrumSet& drumSet) {
    SongAddition addition;
    std::vector<std::int32_t> ids;
    std::int32_t candidate = 0;
    for (const PatternPtr& source : import.patterns) {
        // Free in the registry and not yet given to an earlier pattern of the import.
        candidate = patterns.FirstFreeId(candidate);
        if (candidate < 0) {
            throw MidiFileError(kTooManyPatterns);
        }
        auto pattern = std::make_shared<Pattern>();
        pattern->RestoreFrom(*source);
        pattern->id = candidate;
        ids.push_back(candidate);
        addition.patterns.push_back(std::move(pattern));
        ++candidate;
    }
    for (const std::size_t index : import.rows) {
        addition.rows.push_back({ids[index], ""});
    }
    for (const DrumInstrument* instrument : import.instruments) {
        if (std::ranges::find(drumSet.instruments, instrument) == drumSet.instruments.end()) {
            addition.instruments.push_back(instrument);
        }
    }
    return addition;
}

void AddToSongData(const SongAddition& addition) {
    std::lock_guard lock(SongDataMutex());
    PatternRegistry& registry = GetPatternRegistry();
    for (const PatternPtr& pattern : addition.patterns) {
        registry.AddPattern(pattern);
    }
    Song& song = GetSong();
    song.ReplaceEntries(song.entries.size(), 0, addition.rows);
    std::vector<const DrumInstrument*>& instruments = GetDrumSet().instruments;
    instruments.insert(instruments.end(), addition.instruments.begin(), addition.instruments.end());
}

void ReplaceSongData(const MidiImport& import) {
    const SongDataLock lock;
    ResetSongData();
    GetSong().tempo.Set(lock, import.tempo);
    AddToSongData(PlanAddition(import, GetPatternRegistry(), GetDrumSet()));
}
