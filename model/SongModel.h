#pragma once
// The song model: the one way the user-interface half changes the song data. Views and commands
// ask it for named edits; each edit is an undo command of the song's history whose redo()
// performs it, so doing, undoing and redoing run the same code. After every change the model
// announces what changed, and every view showing that part updates itself. It also holds the
// playhead, where the play is as the listener hears it, for the views that show it.
//
// User-interface thread only. The edits write the data the play thread reads with
// SongDataMutex() held (the drum set, which only this thread uses, without it). One model for
// the whole run: a new, opened or closed song empties its history.

#include "playback/PlayPosition.h"
#include "songdata/DrumInstrument.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <QObject>
#include <QUndoStack>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QUndoCommand;

class SongModel : public QObject {
    Q_OBJECT
public:
    using Instruments = std::vector<const DrumInstrument*>;

    SongModel();
    ~SongModel() override;

    // The song's history; the song is unmodified when it stands at its clean index.
    QUndoStack& History() { return history_; }
    const QUndoStack& History() const { return history_; }
    void Undo();
    void Redo();

    // The song data were read from a file or made anew: the history starts empty, the
    // playhead is nowhere, and everything is announced.
    void SongLoaded();
    // Empties the song data (ResetSongData) and the history; the playhead is nowhere, and
    // everything is announced.
    void Reset();

    // What a song row shows: the id of its pattern while one is registered under it, and its
    // comment only then. Rows past the end show nothing.
    std::optional<std::int32_t> ShownPatternId(std::size_t index) const;
    std::string ShownComment(std::size_t index) const;

    // Edits of one registered pattern. A hit's level is ACCENT_STRONG or ACCENT_WEAK; clearing
    // a hit that is not there, or a pattern without hits, records nothing.
    void SetHit(const Pattern& pattern, int slot, std::uint16_t note, std::int32_t level);
    void ClearHit(const Pattern& pattern, int slot, std::uint16_t note);
    void ClearPattern(const Pattern& pattern);
    void SetDivision(const Pattern& pattern, std::int32_t division);
    // Consecutive renames of one pattern are one step of the history.
    void RenamePattern(const Pattern& pattern, const std::string& name);
    // The user has left the name of `pattern`: the lists of names take it from here.
    void EndRenaming(const Pattern& pattern);

    // Song rows. Row `index` (the end appends) gets pattern `id` with the comment it shows,
    // or keeps the pattern it shows (0 when none) and gets `comment`. False when the row is
    // that already, and nothing is recorded.
    bool SetRowPattern(std::size_t index, std::int32_t id);
    bool SetRowComment(std::size_t index, const std::string& comment);
    // A bar above row `index` repeating its pattern (the last row's at the end), and removing
    // row `index`; nothing for an empty song or a row past the end.
    void InsertBar(std::size_t index);
    void DeleteBar(std::size_t index);
    // The row edits between the two are one step "貼り付け"; none when none was made.
    void BeginPaste();
    void EndPaste();

    // A new registered pattern (see PatternRegistry::CreatePattern); nullptr when every id is
    // taken.
    PatternPtr AddPattern();
    // A new registered pattern with the content of `source`; the drum set gains the
    // instruments it plays and lacks (`added`). One step.
    struct Copy {
        PatternPtr pattern;
        Instruments added;
    };
    std::optional<Copy> CopyPattern(const Pattern& source);
    // Unregisters pattern `id`; the rows naming it keep the id.
    void DeletePattern(std::int32_t id);
    // A MIDI file added to the song, one step "MIDIファイルの読み込み": `patterns` registered
    // under their ids (free ones) and announced together, `rows` appended and `instruments` (ones
    // the drum set lacks) added to the drum set. Undo removes them and gives the drum set back.
    void AddMidiFile(const std::vector<PatternPtr>& patterns, std::vector<SongEntry> rows,
                     const Instruments& instruments);

    // Nothing is recorded when the value is the current one.
    void SetDrumSet(Instruments instruments);
    void SetTempo(std::int32_t tempo);
    void SetVelocities(std::int32_t strong, std::int32_t weak);

    // The song's feel. Nothing is recorded when the swing is the current one.
    void SetSwing(const Swing& swing);
    // Flips whether `note` (0..127) is muted, or soloed.
    void ToggleMute(int note);
    void ToggleSolo(int note);
    // Moves the velocity hit (slot, note) of `pattern` plays at by `steps` x kVelocityStep
    // (StepHitVelocity); successive steps on one hit are one step of the history. Returns the
    // new velocity; 0, recording nothing, when there is no hit.
    std::int32_t StepHitVelocity(const Pattern& pattern, int slot, std::uint16_t note, int steps);

    // Where the play is as the listener hears it; not playing while nothing plays.
    const PlayPosition& Playhead() const { return playhead_; }
    // The play is heard at `heard`; announced when that is another place than before.
    void MovePlayhead(const PlayPosition& heard);

signals:
    // The hits or the division of pattern `id`.
    void PatternChanged(std::int32_t id);
    // Each typed change of the name of pattern `id`, and the end of the typing.
    void PatternRenamed(std::int32_t id);
    void RenamingEnded(std::int32_t id);
    // Patterns `ids` were registered or unregistered, all in one edit.
    void RegistryChanged(const std::vector<std::int32_t>& ids);
    // The `removed` rows from `index` on were replaced by `inserted` rows.
    void RowsChanged(std::size_t index, std::size_t removed, std::size_t inserted);
    void DrumSetChanged();
    // Tempo or velocities.
    void NumbersChanged();
    // The swing, or the notes muted or soloed.
    void FeelChanged();
    // All of the song: it was reset, opened or made.
    void SongReplaced();
    // The playhead moved.
    void PlayheadMoved();

private:
    // Records and performs `edit`; inside a paste, as a part of the paste's step.
    void Perform(QUndoCommand* edit);
    bool ReplaceRow(const QString& text, std::size_t index, const SongEntry& entry);
    void ReplaceRows(const QString& text, std::size_t index, std::vector<SongEntry> before,
                     std::vector<SongEntry> after);
    void ChangePattern(const QString& text, const Pattern& before, const Pattern& after,
                       bool mergeNames = false);

    QUndoStack history_;
    PlayPosition playhead_;
    bool pasting_ = false;
    bool pasteStarted_ = false;
};
