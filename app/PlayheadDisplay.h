#pragma once
// Brings the play thread's positions to the song model's playhead, which the pattern windows,
// the song window and the status bar show. The positions are handed over coalesced: the latest
// one is kept and at most one queued call to take it is pending, so a slow paint never holds the
// player up. A step reaches the playhead when it is heard (PlayPosition::heardAt), not when its
// notes were handed to the output.

#include "playback/PlayPosition.h"

#include <QString>
#include <atomic>
#include <optional>

class SongModel;

class PlayheadDisplay {
public:
    // The model whose playhead moves, from start-up on; null again at shutdown.
    void Attach(SongModel* model) { model_ = model; }

    // Any thread: `position` is the latest; the user-interface thread takes it soon.
    void Post(const PlayPosition& position);

private:
    // User-interface thread.
    void TakeLatest();
    // Moves the playhead to the latest position heard by now, and looks again when the next one
    // waiting is heard.
    void ShowHeard();

    SongModel* model_ = nullptr;
    LatestPlayPosition latest_;
    std::atomic<bool> pending_{false};
    HeardPlayPositions heard_;
    // When the look that is pending is due; none while none is pending.
    std::optional<platform::ClockTime> lookAgainAt_;
};

// The status bar's text of `position`, as "小節 3  ステップ 5/16"; empty while nothing plays.
QString PlayPositionText(const PlayPosition& position);
