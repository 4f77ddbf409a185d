#pragma once
// The playback commands (play from the start or from the song window's selected bar, stop,
// loop playback) and the listener every play of the program tells: the song row about to play
// moves the song window's focus, the play position goes to the playhead, and the loop command
// decides whether a play goes round again.
//
// Threads: the commands run on the user-interface thread; the PlayListener entry points on the
// play thread, as noted.

#include "app/PlayheadDisplay.h"
#include "playback/PlayThread.h"

class VorrelApp;

class PlaybackCommands : public PlayListener {
public:
    explicit PlaybackCommands(VorrelApp& app) : app_(app), playhead_(app) {}

    void PlayFromStart();
    // From the song row of the song window's focus cell (the first without one).
    void PlayFromSelection();
    void Stop();
    // Checks or unchecks loop playback and writes it to the settings file at once.
    void ToggleLoop();

    // Play thread: the song row about to play. The focus move is queued to the user-interface
    // thread.
    void OnPositionChanged(int row) override;
    // Play thread: shown on the user-interface thread, coalesced (PlayheadDisplay).
    void OnPlayPositionMoved(const PlayPosition& position) override;
    // Play thread: the loop playback command is checked.
    bool LoopPlayback() const override;

private:
    // Focus and scroll of the song window onto song row `row`.
    void ShowPlayingRow(int row);

    VorrelApp& app_;
    PlayheadDisplay playhead_;
};
