#include "app/PlayheadDisplay.h"

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "platform/sound/Clock.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <chrono>

void PlayheadDisplay::Post(const PlayPosition& position) {
    latest_.Store(position);
    if (!pending_.exchange(true)) {
        QMetaObject::invokeMethod(
            qApp, [this] { ShowLatest(); }, Qt::QueuedConnection);
    }
}

void PlayheadDisplay::ShowLatest() {
    // Cleared before the load: a position stored from here on queues the next call.
    pending_ = false;
    ShowWhenHeard(latest_.Load());
}

void PlayheadDisplay::ShowWhenHeard(const PlayPosition& position) {
    const std::int64_t wait =
        platform::MicrosecondsBetween(platform::SystemClock().Now(), position.heardAt);
    if (!position.IsPlaying() || wait <= 0) {
        endsShown_ += position.IsPlaying() ? 0 : 1; // steps still waiting are not shown
        Show(position);
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(wait / 1000), Qt::PreciseTimer, qApp,
                       [this, position, ends = endsShown_] {
                           if (ends == endsShown_) {
                               Show(position);
                           }
                       });
}

void PlayheadDisplay::Show(const PlayPosition& position) {
    if (shown_.IsPlaying() && (!position.IsPlaying() || shown_.patternId != position.patternId)) {
        ShowSlotInPatternWindow(shown_.patternId, -1);
    }
    if (position.IsPlaying()) {
        ShowSlotInPatternWindow(position.patternId, position.Slot());
    }
    SongDocument* song = app_.GetSongDocument();
    if (SongEditor* view = song == nullptr ? nullptr : song->GetSongView()) {
        view->ShowPlayingBar(position.IsPlaying() ? position.songRow : -1);
    }
    if (MainWindow* frame = app_.GetMainFrame()) {
        frame->ShowPlayPosition(PlayPositionText(position));
    }
    shown_ = position;
}

void PlayheadDisplay::ShowSlotInPatternWindow(std::int32_t patternId, int slot) const {
    PatternDocument* document = app_.Windows().FindPatternDocument(patternId);
    if (PatternEditor* view = document == nullptr ? nullptr : document->GetPatternView()) {
        view->ShowPlayingSlot(slot);
    }
}

QString PlayPositionText(const PlayPosition& position) {
    if (!position.IsPlaying()) {
        return {};
    }
    return QStringLiteral("小節 %1  ステップ %2/%3")
        .arg(position.Bar())
        .arg(position.step + 1)
        .arg(position.steps);
}
