#pragma once
// The steps of the song's history (QUndoStack of the song document). Each step records a change
// the editors have already made: pushing it does nothing more, undo and redo put the song data
// back as it was before or after. They change the data only; the application shows the result
// in every open view. User-interface thread only; the data the play thread reads are written
// with SongDataMutex() held (the drum set, which only this thread uses, without it).

#include "songdata/DrumInstrument.h"
#include "songdata/Pattern.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <QString>
#include <QUndoCommand>
#include <cstdint>
#include <vector>

// A change made before it is recorded: the first redo (the push) is skipped.
class SongChange : public QUndoCommand {
public:
    explicit SongChange(const QString& text, QUndoCommand* parent = nullptr);
    void undo() final;
    void redo() final;

protected:
    // Puts the data as they were after the change (true) or before it (false).
    virtual void Apply(bool after) = 0;

private:
    bool pushed_ = false;
};

// Hits, name or division of one pattern: the whole pattern before and after.
class PatternChange : public SongChange {
public:
    // Consecutive name edits of one pattern merge into one step.
    enum class Merge { No, NameEdits };
    PatternChange(const QString& text, const Pattern& before, const Pattern& after,
                  Merge merge = Merge::No, QUndoCommand* parent = nullptr);
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void Apply(bool after) override;

private:
    Pattern before_;
    Pattern after_;
    Merge merge_;
};

// Song rows: the rows from `index` on that were `before` are `after`.
class RowsChange : public SongChange {
public:
    RowsChange(const QString& text, std::size_t index, std::vector<SongEntry> before,
               std::vector<SongEntry> after, QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    std::size_t index_;
    std::vector<SongEntry> before_;
    std::vector<SongEntry> after_;
};

// The song's tempo and accent velocities.
struct SongNumbers {
    std::int32_t tempo = 0;
    std::int32_t strongVelocity = 0;
    std::int32_t weakVelocity = 0;
    bool operator==(const SongNumbers&) const = default;
};
SongNumbers CurrentSongNumbers();

class NumbersChange : public SongChange {
public:
    NumbersChange(const QString& text, const SongNumbers& before, const SongNumbers& after,
                  QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    SongNumbers before_;
    SongNumbers after_;
};

// The instruments of the drum set.
class DrumSetChange : public SongChange {
public:
    using Instruments = std::vector<const DrumInstrument*>;
    DrumSetChange(const QString& text, Instruments before, Instruments after,
                  QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    Instruments before_;
    Instruments after_;
};

// A pattern registered (`added`) or unregistered; the same pattern object comes back.
class PatternPresenceChange : public SongChange {
public:
    PatternPresenceChange(const QString& text, PatternPtr pattern, bool added,
                          QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    PatternPtr pattern_;
    bool added_;
};
