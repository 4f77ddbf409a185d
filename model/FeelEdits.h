#pragma once
// The edits of the song's feel (SongModel): the swing and the notes muted and soloed, and the
// steps of one hit's velocity of its own. They follow SongEdits.h: data only, never widgets;
// user-interface thread only, writing under SongDataMutex() what the play thread reads.

#include "model/SongEdits.h"
#include "songdata/Pattern.h"
#include "songdata/Song.h"

#include <cstdint>

// The swing and the note sets of the song.
struct SongFeelState {
    Swing swing;
    NoteSet muted;
    NoteSet soloed;
    bool operator==(const SongFeelState&) const = default;
};
SongFeelState CurrentSongFeel();

class FeelEdit : public SongEdit {
public:
    FeelEdit(SongModel& model, const QString& text, const SongFeelState& before,
             const SongFeelState& after, QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    SongFeelState before_;
    SongFeelState after_;
};

// Velocity steps of hit (slot, note) of one pattern, a pattern edit whose successive steps
// on the same hit merge into one step of the history.
class HitVelocityEdit : public PatternEdit {
public:
    HitVelocityEdit(SongModel& model, const QString& text, const Pattern& before,
                    const Pattern& after, int slot, std::uint16_t note,
                    QUndoCommand* parent = nullptr);
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    int slot_;
    std::uint16_t note_;
};
