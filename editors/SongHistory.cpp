/*
 * Undo and redo both end in one Apply(after) per kind of step, which writes the stored state of
 * the chosen side into the shared song data. A step holds copies of both sides, or the pattern
 * object itself, so it needs nothing from the editor that made it. Patterns are found by id each
 * time, not by a kept pointer.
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
    // QUndoStack::push calls redo at once, when the data already hold the change, so that first
    // call only sets the flag.
    if (m_pushed) {
        Apply(true);
    }
    m_pushed = true;
}

PatternChange::PatternChange(const QString& text, const Measure& before, const Measure& after,
                             Merge merge, QUndoCommand* parent)
    : SongChange(text, parent), m_before(before), m_after(after), m_merge(merge) {}

int PatternChange::id() const {
    return m_merge == Merge::NameEdits ? kNameEditMergeId : -1;
}

// QUndoStack calls this only for equal ids other than -1, so `other` is a name edit too and the
// cast holds.
bool PatternChange::mergeWith(const QUndoCommand* other) {
    const auto* later = static_cast<const PatternChange*>(other);
    if (later->m_after.id != m_after.id) {
        return false;
    }
    // m_before stays, so one undo goes back to before the first of the merged edits.
    m_after.RestoreFrom(later->m_after);
    return true;
}

void PatternChange::Apply(bool after) {
    const Measure& state = after ? m_after : m_before;
    // A pattern that is not registered is left alone.
    if (const MeasurePtr pattern = GetPatternFactory().FindPattern(state.id)) {
        pattern->RestoreFrom(state);
    }
}

RowsChange::RowsChange(const QString& text, std::size_t index, std::vector<MelodyEntry> before,
                       std::vector<MelodyEntry> after, QUndoCommand* parent)
    : SongChange(text, parent), m_index(index), m_before(std::move(before)),
      m_after(std::move(after)) {}

void RowsChange::Apply(bool after) {
    // The rows now in the song are those of the other side: if 2 rows became 3, undo replaces 3
    // rows at m_index with the 2.
    const std::vector<MelodyEntry>& from = after ? m_before : m_after;
    GetMelody().ReplaceEntries(m_index, from.size(), after ? m_after : m_before);
}

SongNumbers CurrentSongNumbers() {
    const Melody& song = GetMelody();
    return {song.tempo, song.strongVelocity, song.weakVelocity};
}

NumbersChange::NumbersChange(const QString& text, const SongNumbers& before,
                             const SongNumbers& after, QUndoCommand* parent)
    : SongChange(text, parent), m_before(before), m_after(after) {}

void NumbersChange::Apply(bool after) {
    const SongNumbers& numbers = after ? m_after : m_before;
    Melody& song = GetMelody();
    // One lock spans the three writes, so the numbers change together for the play thread.
    SongDataLock lock;
    song.tempo.Set(lock, numbers.tempo);
    song.strongVelocity.Set(lock, numbers.strongVelocity);
    song.weakVelocity.Set(lock, numbers.weakVelocity);
}

DrumSetChange::DrumSetChange(const QString& text, Instruments before, Instruments after,
                             QUndoCommand* parent)
    : SongChange(text, parent), m_before(std::move(before)), m_after(std::move(after)) {}

void DrumSetChange::Apply(bool after) {
    GetDrumSet().instruments = after ? m_after : m_before;
}

PatternPresenceChange::PatternPresenceChange(const QString& text, MeasurePtr pattern, bool added,
                                             QUndoCommand* parent)
    : SongChange(text, parent), m_pattern(std::move(pattern)), m_added(added) {}

void PatternPresenceChange::Apply(bool after) {
    // Redoing an addition and undoing a removal both register the pattern; the other two cases
    // unregister it.
    if (after == m_added) {
        GetPatternFactory().AddPattern(m_pattern);
    } else {
        GetPatternFactory().RemovePattern(m_pattern->id);
    }
}
