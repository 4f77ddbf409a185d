/*
 * Each editing method builds the state before and after a change, wraps both in an undo command
 * and hands it to Perform, which pushes it on history_. The push runs the command's redo() at
 * once, and that call changes the song data and announces it, so the methods here mostly work on
 * copies. Methods that find nothing to change return before a command is made. During a paste,
 * Perform gathers the edits into one macro. Loading and resetting go round the history: they empty
 * it and announce the whole song as replaced.
 */
#include "model/SongModel.h"

#include "model/FeelEdits.h"
#include "model/SongEdits.h"
#include "songdata/DrumSet.h"
#include "songdata/SongData.h"

#include <utility>

SongModel::SongModel() = default;

SongModel::~SongModel() {
    // The history is emptied as it goes, with nobody told any more.
    history_.disconnect();
}

void SongModel::Undo() {
    history_.undo();
}

void SongModel::Redo() {
    history_.redo();
}

void SongModel::MovePlayhead(const PlayPosition& heard) {
    if (heard == playhead_) {
        return;
    }
    // Stored before the signal, so a slot that asks Playhead() gets the new place.
    playhead_ = heard;
    emit PlayheadMoved();
}

void SongModel::SongLoaded() {
    // Cleared before anyone is told: the old commands hold patterns and rows of the previous song,
    // and undoing one would put them into the new data.
    history_.clear();
    emit SongReplaced();
    MovePlayhead(PlayPosition{}); // a play still under way moves it again at its next step
}

void SongModel::Reset() {
    ResetSongData();
    history_.clear();
    emit SongReplaced();
    MovePlayhead(PlayPosition{});
}

// The row itself keeps its id when the pattern is unregistered. A row naming pattern 5 gives
// nothing while 5 is gone, and 5 again once undoing the deletion registers it.
std::optional<std::int32_t> SongModel::ShownPatternId(std::size_t index) const {
    const std::vector<SongEntry>& entries = GetSong().entries;
    if (index >= entries.size()) {
        return std::nullopt;
    }
    const std::int32_t id = entries[index].patternId;
    return GetPatternRegistry().FindPattern(id) ? std::optional(id) : std::nullopt;
}

std::string SongModel::ShownComment(std::size_t index) const {
    // An id from ShownPatternId also proves that the index is in range, so the row is read without
    // another test.
    return ShownPatternId(index) ? GetSong().entries[index].comment : std::string();
}

void SongModel::SetHit(const Pattern& pattern, int slot, std::uint16_t note, std::int32_t level) {
    // The change is made on a copy; the registered pattern stays as it is, to serve as the before
    // state, until the pushed edit runs.
    Pattern after = pattern;
    after.SetAccent(slot, note, level);
    ChangePattern(QStringLiteral("ヒットの変更"), pattern, after);
}

void SongModel::ClearHit(const Pattern& pattern, int slot, std::uint16_t note) {
    // Level 0 means there is no hit; without this test the history would gain a step that does
    // nothing.
    if (pattern.GetAccent(slot, note) == 0) {
        return;
    }
    Pattern after = pattern;
    after.RemoveHit(slot, note);
    ChangePattern(QStringLiteral("ヒットの変更"), pattern, after);
}

void SongModel::ClearPattern(const Pattern& pattern) {
    if (pattern.HitCount() == 0) {
        return;
    }
    Pattern after = pattern;
    after.ClearAllSlots();
    ChangePattern(QStringLiteral("パターンのクリア"), pattern, after);
}

void SongModel::SetDivision(const Pattern& pattern, std::int32_t division) {
    if (pattern.division == division) {
        return;
    }
    Pattern after = pattern;
    after.division.Set(SongDataLock(), division);
    ChangePattern(QStringLiteral("分解能の変更"), pattern, after);
}

void SongModel::RenamePattern(const Pattern& pattern, const std::string& name) {
    Pattern after = pattern;
    after.SetName(name);
    // Only names ask for merging: typing "AB" and then "ABC" over "A" pushes two edits but leaves
    // one step, whose undo gives "A" back.
    ChangePattern(QStringLiteral("パターン名の変更"), pattern, after, true);
}

void SongModel::EndRenaming(const Pattern& pattern) {
    emit RenamingEnded(pattern.id);
}

bool SongModel::SetRowPattern(std::size_t index, std::int32_t id) {
    // The shown comment is taken, not the stored one. Row {5, "fill"} set to 7 becomes {7, "fill"}
    // while pattern 5 is registered, but {7, ""} when it is not, so a hidden comment doesn't
    // reappear.
    return ReplaceRow(QStringLiteral("パターンIDの変更"), index, {id, ShownComment(index)});
}

// A row whose pattern is not registered loses its old id here: {5, "x"} given the comment "y"
// becomes {0, "y"}.
bool SongModel::SetRowComment(std::size_t index, const std::string& comment) {
    return ReplaceRow(QStringLiteral("コメントの変更"), index,
                      {ShownPatternId(index).value_or(0), comment});
}

void SongModel::InsertBar(std::size_t index) {
    const std::vector<SongEntry>& entries = GetSong().entries;
    if (entries.empty() || index > entries.size()) {
        return;
    }
    // An index equal to the row count is allowed and repeats the last row: with 4 rows, index 4
    // gives min(4, 3) = 3. The empty song is turned away above because size() - 1 would wrap
    // round. The new bar takes the stored id, registered or not, and no comment.
    const SongEntry bar{entries[std::min(index, entries.size() - 1)].patternId, {}};
    ReplaceRows(QStringLiteral("小節の挿入"), index, {}, {bar});
}

void SongModel::DeleteBar(std::size_t index) {
    const std::vector<SongEntry>& entries = GetSong().entries;
    if (index >= entries.size()) {
        return;
    }
    // With no rows after the edit, redo removes the row and undo puts this copy of it back.
    ReplaceRows(QStringLiteral("小節の削除"), index, {entries[index]}, {});
}

// Only sets the flag; the macro is opened by the first edit, so a paste that changes nothing
// leaves no empty step. Each call needs its EndPaste, or later edits go on joining the same step.
void SongModel::BeginPaste() {
    pasting_ = true;
}

void SongModel::EndPaste() {
    // endMacro() must match a beginMacro(), which Perform has called only if an edit was made.
    if (pasteStarted_) {
        history_.endMacro();
    }
    pasting_ = false;
    pasteStarted_ = false;
}

PatternPtr SongModel::AddPattern() {
    PatternPtr pattern = GetPatternRegistry().NewPattern();
    if (pattern) {
        // The edit's first redo() registers the pattern, so adding it and redoing the addition
        // take the same path.
        Perform(new PatternPresenceEdit(*this, QStringLiteral("パターンの追加"), {pattern}, true));
    }
    return pattern;
}

std::optional<SongModel::Copy> SongModel::CopyPattern(const Pattern& source) {
    PatternPtr pattern = GetPatternRegistry().NewPattern();
    if (!pattern) {
        return std::nullopt;
    }
    // Filled before it is registered, so whoever hears the announcement finds the hits already
    // there.
    pattern->CopyContentFrom(source);
    // Every hit of the copy gets a row in the pattern windows.
    DrumSet grown = GetDrumSet();
    // `grown` is a scratch copy that works out the new instrument list; the real drum set changes
    // only through the DrumSetEdit below.
    Instruments added = grown.AddInstrumentsOf(*pattern);
    // The edits created with `step` as parent are owned by it. Its redo() runs them in the order
    // they were made and its undo() in reverse, so the user sees one step.
    auto* step = new QUndoCommand(QStringLiteral("パターンのコピー"));
    new PatternPresenceEdit(*this, step->text(), {pattern}, true, step);
    if (!added.empty()) {
        new DrumSetEdit(*this, step->text(), GetDrumSet().instruments, grown.instruments, step);
    }
    Perform(step);
    return Copy{std::move(pattern), std::move(added)};
}

void SongModel::AddMidiFile(const std::vector<PatternPtr>& patterns, std::vector<SongEntry> rows,
                            const Instruments& instruments) {
    auto* step = new QUndoCommand(QStringLiteral("MIDIファイルの読み込み"));
    if (!patterns.empty()) {
        // Made before the rows edit, so the patterns are registered when the rows naming them are
        // announced; undo takes the rows away first.
        new PatternPresenceEdit(*this, step->text(), patterns, true, step);
    }
    // Starting at the current row count with no rows before makes this an append.
    new RowsEdit(*this, step->text(), GetSong().entries.size(), {}, std::move(rows), step);
    if (!instruments.empty()) {
        Instruments grown = GetDrumSet().instruments;
        // A plain append that filters no duplicates, so the caller must pass only instruments the
        // set lacks.
        grown.insert(grown.end(), instruments.begin(), instruments.end());
        new DrumSetEdit(*this, step->text(), GetDrumSet().instruments, std::move(grown), step);
    }
    Perform(step);
}

void SongModel::DeletePattern(std::int32_t id) {
    if (PatternPtr registered = GetPatternRegistry().FindPattern(id)) {
        Perform(new PatternPresenceEdit(*this, QStringLiteral("パターンの削除"),
                                        {std::move(registered)}, false));
    }
}

void SongModel::SetDrumSet(Instruments instruments) {
    // Compares the pointers in order, so the same instruments in another order count as a change.
    if (instruments == GetDrumSet().instruments) {
        return;
    }
    Perform(new DrumSetEdit(*this, QStringLiteral("ﾄﾞﾗﾑｾｯﾄの定義"), GetDrumSet().instruments,
                            std::move(instruments)));
}

void SongModel::SetTempo(std::int32_t tempo) {
    const SongNumbers before = CurrentSongNumbers();
    // Starts from all the current numbers, so the edit leaves both velocities as they are.
    SongNumbers after = before;
    after.tempo = tempo;
    if (after != before) {
        Perform(new NumbersEdit(*this, QStringLiteral("テンポの変更"), before, after));
    }
}

void SongModel::SetVelocities(std::int32_t strong, std::int32_t weak) {
    const SongNumbers before = CurrentSongNumbers();
    SongNumbers after = before;
    after.strongVelocity = strong;
    after.weakVelocity = weak;
    if (after != before) {
        Perform(new NumbersEdit(*this, QStringLiteral("強弱音量の変更"), before, after));
    }
}

void SongModel::SetSwing(const Swing& swing) {
    const SongFeelState before = CurrentSongFeel();
    SongFeelState after = before;
    after.swing = swing;
    if (after != before) {
        Perform(new FeelEdit(*this, QStringLiteral("スイングの変更"), before, after));
    }
}

void SongModel::ToggleMute(int note) {
    const SongFeelState before = CurrentSongFeel();
    SongFeelState after = before;
    after.muted.flip(static_cast<std::size_t>(note));
    // A flip always changes the state, so no comparison is needed. The step's text follows the
    // state after the flip: "ミュート" when the note has just become muted.
    Perform(new FeelEdit(*this,
                         after.muted.test(static_cast<std::size_t>(note))
                             ? QStringLiteral("ミュート")
                             : QStringLiteral("ミュートの解除"),
                         before, after));
}

void SongModel::ToggleSolo(int note) {
    const SongFeelState before = CurrentSongFeel();
    SongFeelState after = before;
    after.soloed.flip(static_cast<std::size_t>(note));
    Perform(new FeelEdit(*this,
                         after.soloed.test(static_cast<std::size_t>(note))
                             ? QStringLiteral("ソロ")
                             : QStringLiteral("ソロの解除"),
                         before, after));
}

std::int32_t SongModel::StepHitVelocity(const Pattern& pattern, int slot, std::uint16_t note,
                                        int steps) {
    const Song& song = GetSong();
    Pattern after = pattern;
    // The leading :: picks the free function, which this method's own name would otherwise hide.
    // It changes `after` in place and returns 0 when there is no hit.
    const std::int32_t velocity =
        ::StepHitVelocity(after, slot, note, steps, song.strongVelocity, song.weakVelocity);
    if (velocity != 0) {
        Perform(
            new HitVelocityEdit(*this, QStringLiteral("音量の変更"), pattern, after, slot, note));
    }
    return velocity;
}

void SongModel::Perform(QUndoCommand* edit) {
    if (pasting_ && !pasteStarted_) {
        history_.beginMacro(QStringLiteral("貼り付け"));
        pasteStarted_ = true;
    }
    // The stack takes ownership and may delete the edit at once when it merges into the previous
    // one, so `edit` must not be used after this.
    history_.push(edit);
}

bool SongModel::ReplaceRow(const QString& text, std::size_t index, const SongEntry& entry) {
    const std::vector<SongEntry>& entries = GetSong().entries;
    std::vector<SongEntry> before;
    // At the end of the song `before` stays empty, which turns the replacement into an appended
    // row.
    if (index < entries.size()) {
        if (entries[index] == entry) {
            return false;
        }
        before.push_back(entries[index]);
    }
    ReplaceRows(text, index, std::move(before), {entry});
    return true;
}

void SongModel::ReplaceRows(const QString& text, std::size_t index, std::vector<SongEntry> before,
                            std::vector<SongEntry> after) {
    Perform(new RowsEdit(*this, text, index, std::move(before), std::move(after)));
}

void SongModel::ChangePattern(const QString& text, const Pattern& before, const Pattern& after,
                              bool mergeNames) {
    Perform(new PatternEdit(*this, text, before, after,
                            mergeNames ? PatternEdit::Merge::NameEdits : PatternEdit::Merge::No));
}
