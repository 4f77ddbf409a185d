#pragma once
// The edits of the song's history (SongModel). Each one holds the data before and after it;
// redo() puts the after state, undo() the before state, and both announce the change through
// the model. They change data only, never widgets. User-interface thread only; the data the
// play thread reads are written with SongDataMutex() held (the drum set, which only this
// thread uses, without it).

#include "songdata/DrumInstrument.h"
#include "songdata/Pattern.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <QString>
#include <QUndoCommand>
#include <cstdint>
#include <vector>

class SongModel;

class SongEdit : public QUndoCommand {
public:
    SongEdit(SongModel& model, const QString& text, QUndoCommand* parent);
    void undo() final;
    void redo() final;

protected:
    // Puts the data as they are after the edit (true) or before it (false) and announces it.
    virtual void Apply(bool after) = 0;
    SongModel& Model() const { return model_; }

private:
    SongModel& model_;
};

// Hits, name or division of one pattern: the whole pattern before and after.
class PatternEdit : public SongEdit {
public:
    // Consecutive name edits of one pattern merge into one step.
    enum class Merge { No, NameEdits };
    PatternEdit(SongModel& model, const QString& text, const Pattern& before, const Pattern& after,
                Merge merge, QUndoCommand* parent = nullptr);
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    void Apply(bool after) override;

private:
    Pattern before_;
    Pattern after_;
    // Whether the edit has been put in place before: the first time is the user's own typing.
    bool applied_ = false;
    Merge merge_;
};

// Song rows: the rows from `index` on that were `before` are `after`.
class RowsEdit : public SongEdit {
public:
    RowsEdit(SongModel& model, const QString& text, std::size_t index,
             std::vector<SongEntry> before, std::vector<SongEntry> after,
             QUndoCommand* parent = nullptr);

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

class NumbersEdit : public SongEdit {
public:
    NumbersEdit(SongModel& model, const QString& text, const SongNumbers& before,
                const SongNumbers& after, QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    SongNumbers before_;
    SongNumbers after_;
};

// The instruments of the drum set.
class DrumSetEdit : public SongEdit {
public:
    using Instruments = std::vector<const DrumInstrument*>;
    DrumSetEdit(SongModel& model, const QString& text, Instruments before, Instruments after,
                QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    Instruments before_;
    Instruments after_;
};

// Patterns registered (`added`) or unregistered, announced together; the same pattern objects
// come back.
class PatternPresenceEdit : public SongEdit {
public:
    PatternPresenceEdit(SongModel& model, const QString& text, std::vector<PatternPtr> patterns,
                        bool added, QUndoCommand* parent = nullptr);

protected:
    void Apply(bool after) override;

private:
    std::vector<PatternPtr> patterns_;
    std::vector<std::int32_t> ids_;
    bool added_;
};
