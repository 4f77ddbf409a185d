/*
 * Undoable edits of the song's swing, mutes and solos, and of one hit's velocity. FeelEdit writes
 * back a whole state, such as CurrentSongFeel takes, whichever way the history moves.
 * HitVelocityEdit leaves the writing to PatternEdit and decides only which steps merge.
 */
#include "model/FeelEdits.h"

#include "model/SongModel.h"
#include "songdata/SongData.h"

namespace {

// Apart from the name edits' id of SongEdits.cpp.
constexpr int kVelocityStepMergeId = 22;

} // namespace

SongFeelState CurrentSongFeel() {
    const Song& song = GetSong();
    return {song.swing, song.muted, song.soloed};
}

FeelEdit::FeelEdit(SongModel& model, const QString& text, const SongFeelState& before,
                   const SongFeelState& after, QUndoCommand* parent)
    : SongEdit(model, text, parent), before_(before), after_(after) {}

void FeelEdit::Apply(bool after) {
    const SongFeelState& feel = after ? after_ : before_;
    Song& song = GetSong();
    {
        // One lock spans the three writes, so a reader that holds it sees them change together; it
        // is released before the signal goes out.
        const SongDataLock lock;
        song.swing.Set(lock, feel.swing);
        song.muted.Set(lock, feel.muted);
        song.soloed.Set(lock, feel.soloed);
    }
    emit Model().FeelChanged();
}

HitVelocityEdit::HitVelocityEdit(SongModel& model, const QString& text, const Pattern& before,
                                 const Pattern& after, int slot, std::uint16_t note,
                                 QUndoCommand* parent)
    : PatternEdit(model, text, before, after, Merge::No, parent), slot_(slot), note_(note) {}

int HitVelocityEdit::id() const {
    return kVelocityStepMergeId;
}

// QUndoStack offers only commands with the same id, which the cast relies on, so no other kind of
// command may use this id.
bool HitVelocityEdit::mergeWith(const QUndoCommand* other) {
    const auto* later = static_cast<const HitVelocityEdit*>(other);
    return later->slot_ == slot_ && later->note_ == note_ && PatternEdit::mergeWith(other);
}
