#pragma once
// Shows where the play is while it sounds: the playing step's column in the window of the
// pattern that sounds, the playing bar in the song window, and bar and step in the status bar.
// The play thread's positions are handed over coalesced: the latest one is kept and at most one
// queued call to show it is pending, so a slow paint never holds the player up. A step is shown
// when it is heard (PlayPosition::heardAt), not when its notes were handed to the output.

#include "playback/PlayPosition.h"

#include <QString>
#include <atomic>
#include <cstdint>

class VorrelApp;

class PlayheadDisplay {
public:
    explicit PlayheadDisplay(VorrelApp& app) : app_(app) {}

    // Any thread: `position` is the latest; the user-interface thread shows it soon.
    void Post(const PlayPosition& position);

private:
    void ShowLatest();
    // Shows `position` at its heardAt, unless the play has ended by then.
    void ShowWhenHeard(const PlayPosition& position);
    void Show(const PlayPosition& position);
    // The window of pattern `patternId`, if open, marks the column of `slot` (-1: none).
    void ShowSlotInPatternWindow(std::int32_t patternId, int slot) const;

    VorrelApp& app_;
    LatestPlayPosition latest_;
    std::atomic<bool> pending_{false};
    PlayPosition shown_;
    std::uint64_t endsShown_ = 0; // the plays whose end has been shown
};

// The status bar's text of `position`, as "小節 3  ステップ 5/16"; empty while nothing plays.
QString PlayPositionText(const PlayPosition& position);
