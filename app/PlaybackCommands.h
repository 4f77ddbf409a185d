#pragma once
// The playback commands (play from the start or from the song window's selected bar, stop,
// loop playback) and the listener every play of the program tells: the play position goes to
// the song model's playhead, and the loop command decides whether a play goes round again.
//
// Threads: the commands run on the user-interface thread; the PlayListener entry points on the
// play thread, as noted.

#include "app/PlayheadDisplay.h"
#include "playback/PlayThread.h"

class SongModel;
class VorrelApp;

class PlaybackCommands : public PlayListener {
public:
    explicit PlaybackCommands(VorrelApp& app) : app_(app) {}

    // The model whose playhead the plays move, from start-up on; null again at shutdown.
    void AttachModel(SongModel* model) { playhead_.Attach(model); }

    void PlayFromStart();
    // From the song row of the song window's focus cell (the first without one).
    void PlayFromSelection();
    void Stop();
    // Checks or unchecks loop playback and writes it to the settings file at once.
    void ToggleLoop();

    // Play thread: moves the playhead on the user-interface thread when it is heard, coalesced
    // (PlayheadDisplay).
    void OnPlayPositionMoved(const PlayPosition& position) override;
    // Play thread: the loop playback command is checked.
    bool LoopPlayback() const override;

private:
    VorrelApp& app_;
    PlayheadDisplay playhead_;
};
