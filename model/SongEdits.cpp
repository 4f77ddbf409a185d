/*
 * Undoable edits of the song, its patterns and the drum set. Most hold the state before and the
 * state after; Apply writes one of them and then emits the model's signal, with undo asking for
 * the first and redo for the second. QUndoStack calls redo when a command is pushed, so an edit
 * takes effect on the push and not on construction. The states are written whole, without looking
 * at what is there, so edits must be applied in the order of the history.
 */
#include "model/SongEdits.h"

#include "model/SongModel.h"
#include "songdata/DrumSet.h"
#include "songdata/SongData.h"

#include <utility>

namespace {

constexpr int kNameEditMergeId = 1;

} // namespace

SongEdit::SongEdit(SongModel& model, const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), model_(model) {}

void SongEdit::undo() {
    Apply(false);
}

void SongEdit::redo() {
    Apply(true);
}

PatternEdit::PatternEdit(SongModel& model, const QString& text, const Pattern& before,
                         const Pattern& after, Merge merge, QUndoCommand* parent)
    : SongEdit(model, text, parent), before_(before), after_(after), merge_(merge) {}

int PatternEdit::id() const {
    // With -1 QUndoStack does not try to merge the command.
    return merge_ == Merge::NameEdits ? kNameEditMergeId : -1;
}

bool PatternEdit::mergeWith(const QUndoCommand* other) {
    const auto* later = static_cast<const PatternEdit*>(other);
    if (later->after_.id != after_.id) {
        return false;
    }
    // Keeps before_ and takes over the later result: "A" to "Ab" followed by "Ab" to "Abc" becomes
    // one step from "A" to "Abc".
    after_.RestoreFrom(later->after_);
    return true;
}

void PatternEdit::Apply(bool after) {
    const Pattern& state = after ? after_ : before_;
    const PatternPtr pattern = GetPatternRegistry().FindPattern(state.id);
    // A pattern that is not in the registry is left alone, and no signal is sent.
    if (!pattern) {
        return;
    }
    // A rename changes the name alone; every other edit leaves the name as it is.
    pattern->RestoreFrom(state);
    // True only for the first Apply that finds the pattern, normally the one made by the push;
    // later calls come from undo and redo.
    const bool typed = !applied_;
    applied_ = true;
    if (before_.GetName() != after_.GetName()) {
        emit Model().PatternRenamed(state.id);
        if (!typed) {
            // Taken back or done again, a rename is whole at once, as when its typing ends.
            emit Model().RenamingEnded(state.id);
        }
    } else {
        emit Model().PatternChanged(state.id);
    }
}

RowsEdit::RowsEdit(SongModel& model, const QString& text, std::size_t index,
                   std::vector<SongEntry> before, std::vector<SongEntry> after,
                   QUndoCommand* parent)
    : SongEdit(model, text, parent), index_(index), before_(std::move(before)),
      after_(std::move(after)) {}

void RowsEdit::Apply(bool after) {
    // `from` is what the song holds now, and only its size is used. If 2 rows became 3, redo
    // replaces 2 rows at index_ with 3, and undo replaces 3 with 2.
    const std::vector<SongEntry>& from = after ? before_ : after_;
    const std::vector<SongEntry>& to = after ? after_ : before_;
    GetSong().ReplaceEntries(index_, from.size(), to);
    emit Model().RowsChanged(index_, from.size(), to.size());
}

SongNumbers CurrentSongNumbers() {
    const Song& song = GetSong();
    return {song.tempo, song.strongVelocity, song.weakVelocity};
}

NumbersEdit::NumbersEdit(SongModel& model, const QString& text, const SongNumbers& before,
                         const SongNumbers& after, QUndoCommand* parent)
    : SongEdit(model, text, parent), before_(before), after_(after) {}

void NumbersEdit::Apply(bool after) {
    const SongNumbers& numbers = after ? after_ : before_;
    Song& song = GetSong();
    {
        // The three numbers change under one lock, and the block ends before the signal so that
        // its receivers run without it.
        SongDataLock lock;
        song.tempo.Set(lock, numbers.tempo);
        song.strongVelocity.Set(lock, numbers.strongVelocity);
        song.weakVelocity.Set(lock, numbers.weakVelocity);
    }
    emit Model().NumbersChanged();
}

DrumSetEdit::DrumSetEdit(SongModel& model, const QString& text, Instruments before,
                         Instruments after, QUndoCommand* parent)
    : SongEdit(model, text, parent), before_(std::move(before)), after_(std::move(after)) {}

void DrumSetEdit::Apply(bool after) {
    GetDrumSet().instruments = after ? after_ : before_;
    emit Model().DrumSetChanged();
}

PatternPresenceEdit::PatternPresenceEdit(SongModel& model, const QString& text,
                                         std::vector<PatternPtr> patterns, bool added,
                                         QUndoCommand* parent)
    : SongEdit(model, text, parent), patterns_(std::move(patterns)), added_(added) {
    // The ids are the same for undo and redo, so they are gathered once for the signal.
    for (const PatternPtr& pattern : patterns_) {
        ids_.push_back(pattern->id);
    }
}

void PatternPresenceEdit::Apply(bool after) {
    PatternRegistry& registry = GetPatternRegistry();
    for (const PatternPtr& pattern : patterns_) {
        // Redoing an addition and undoing a removal both add; the other two cases remove. The edit
        // keeps the pattern pointers, so the same patterns go back in.
        if (after == added_) {
            registry.AddPattern(pattern);
        } else {
            registry.RemovePattern(pattern->id);
        }
    }
    // Sent once after the loop, when the registry already holds the whole change.
    emit Model().RegistryChanged(ids_);
}
