/*
 * Undo and redo both end in the Apply of the concrete step, which writes one of its two stored
 * states into the shared song, pattern registry or drum set. Steps hold absolute states rather
 * than differences, so Apply relies on the stack running them in strict order: row positions and
 * counts fit only the data their neighbouring steps leave.
 */
#include "editors/SongHistory.h"

#include "songdata/DrumSet.h"
#include "songdata/SongData.h"

#include <utility>

namespace {

constexpr int kNameEditMergeId = 1;

} // namespace

SongChange::SongChange(const QString& text, QUndoCommand* parent) : QUndoCommand(text, parent) {}

void SongChange::undo() {
    Apply(false);
}

void SongChange::redo() {
    // QUndoStack calls redo as it pushes a step; applying then would replace the rows a second
    // time.
    if (pushed_) {
        Apply(true);
    }
    pushed_ = true;
}

PatternChange::PatternChange(const QString& text, const Pattern& before, const Pattern& after,
                             Merge merge, QUndoCommand* parent)
    : SongChange(text, parent), before_(before), after_(after), merge_(merge) {}

int PatternChange::id() const {
    // QUndoStack never tries to merge a step whose id is -1.
    return merge_ == Merge::NameEdits ? kNameEditMergeId : -1;
}

bool PatternChange::mergeWith(const QUndoCommand* other) {
    const auto* later = static_cast<const PatternChange*>(other);
    // The merge id is shared by name edits of all patterns, so the pattern itself is compared
    // here.
    if (later->after_.id != after_.id) {
        return false;
    }
    // before_ stays, so one undo goes back past the whole run of edits.
    after_.RestoreFrom(later->after_);
    return true;
}

void PatternChange::Apply(bool after) {
    const Pattern& state = after ? after_ : before_;
    // Looked up by id each time; an unregistered pattern is left alone.
    if (const PatternPtr pattern = GetPatternRegistry().FindPattern(state.id)) {
        pattern->RestoreFrom(state);
    }
}

RowsChange::RowsChange(const QString& text, std::size_t index, std::vector<SongEntry> before,
                       std::vector<SongEntry> after, QUndoCommand* parent)
    : SongChange(text, parent), index_(index), before_(std::move(before)),
      after_(std::move(after)) {}

void RowsChange::Apply(bool after) {
    // The rows now in the song, whose count is replaced: with 1 row before and 3 after, undo swaps
    // 3 for 1.
    const std::vector<SongEntry>& from = after ? before_ : after_;
    GetSong().ReplaceEntries(index_, from.size(), after ? after_ : before_);
}

SongNumbers CurrentSongNumbers() {
    const Song& song = GetSong();
    return {song.tempo, song.strongVelocity, song.weakVelocity};
}

NumbersChange::NumbersChange(const QString& text, const SongNumbers& before,
                             const SongNumbers& after, QUndoCommand* parent)
    : SongChange(text, parent), before_(before), after_(after) {}

void NumbersChange::Apply(bool after) {
    const SongNumbers& numbers = after ? after_ : before_;
    Song& song = GetSong();
    // One lock spans all three writes, so no reader holding it sees a mixture.
    SongDataLock lock;
    song.tempo.Set(lock, numbers.tempo);
    song.strongVelocity.Set(lock, numbers.strongVelocity);
    song.weakVelocity.Set(lock, numbers.weakVelocity);
}

DrumSetChange::DrumSetChange(const QString& text, Instruments before, Instruments after,
                             QUndoCommand* parent)
    : SongChange(text, parent), before_(std::move(before)), after_(std::move(after)) {}

void DrumSetChange::Apply(bool after) {
    GetDrumSet().instruments = after ? after_ : before_;
}

PatternPresenceChange::PatternPresenceChange(const QString& text, PatternPtr pattern, bool added,
                                             QUndoCommand* parent)
    : SongChange(text, parent), pattern_(std::move(pattern)), added_(added) {}

void PatternPresenceChange::Apply(bool after) {
    // Undoing a removal (false == false) registers the pattern again, as redoing an addition does.
    if (after == added_) {
        GetPatternRegistry().AddPattern(pattern_);
    } else {
        GetPatternRegistry().RemovePattern(pattern_->id);
    }
}
