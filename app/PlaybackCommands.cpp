/*
 * Passes the play and stop commands to the play thread with this object as the listener, so the
 * thread calls back here for positions and for the loop setting. Positions go straight to
 * playhead_, which moves them to the user-interface thread. The loop flag lives in the settings as
 * an atomic, because LoopPlayback reads it on the play thread.
 */
#include "app/PlaybackCommands.h"

#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "res/CommandIds.h"
#include "songdata/Song.h"

#include <QAction>
#include <algorithm>

void PlaybackCommands::PlayFromStart() {
    ::PlayFromStart(GetPlayThread(), GetSong(), this);
}

void PlaybackCommands::PlayFromSelection() {
    SongDocument* document = app_.GetSongDocument();
    SongEditor* view = document == nullptr ? nullptr : document->GetSongView();
    const int entry = view == nullptr ? -1 : view->FocusEntry();
    // Without a song document or view the entry is -1, which the clamp turns into row 0.
    PlayFromRow(GetPlayThread(), GetSong(), std::max(entry, 0), this);
}

void PlaybackCommands::Stop() {
    StopPlaying(GetPlayThread(), this);
}

void PlaybackCommands::ToggleLoop() {
    Settings& settings = app_.settings_;
    settings.loopPlayback = !settings.loopPlayback;
    settings.SaveLoopPlayback();
    app_.Commands().Action(cmd::LoopPlayback)->setChecked(settings.loopPlayback);
}

void PlaybackCommands::OnPlayPositionMoved(const PlayPosition& position) {
    playhead_.Post(position);
}

bool PlaybackCommands::LoopPlayback() const {
    return app_.settings_.loopPlayback;
}
