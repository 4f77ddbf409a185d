/*
 * Carries positions from the player to the song model in two stages. Post keeps the latest one and
 * queues a call to TakeLatest, which hands it to heard_; ShowHeard then moves the playhead to what
 * is heard by now and sets a timer for the next. Only latest_ and pending_ cross threads.
 */
#include "app/PlayheadDisplay.h"

#include "model/SongModel.h"
#include "platform/sound/Clock.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <chrono>

void PlayheadDisplay::Post(const PlayPosition& position) {
    latest_.Store(position);
    // The store comes first: if a call is already pending, it has yet to clear the flag, so its
    // load finds this position or a later one.
    if (!pending_.exchange(true)) {
        QMetaObject::invokeMethod(
            qApp, [this] { TakeLatest(); }, Qt::QueuedConnection);
    }
}

void PlayheadDisplay::TakeLatest() {
    // Cleared before the load: a position stored from here on queues the next call.
    pending_ = false;
    heard_.Told(latest_.Load());
    ShowHeard();
}

void PlayheadDisplay::ShowHeard() {
    const platform::ClockTime now = platform::SystemClock().Now();
    if (const std::optional<PlayPosition> position = heard_.TakeHeard(now)) {
        if (model_ != nullptr) {
            model_->MovePlayhead(*position);
        }
    }
    const std::optional<std::chrono::microseconds> wait = heard_.NextHeardIn(now);
    if (!wait) {
        return;
    }
    const platform::ClockTime due = platform::MicrosecondsAfter(now, wait->count());
    if (lookAgainAt_ && platform::MicrosecondsBetween(*lookAgainAt_, due) >= 0) {
        return; // the look already pending comes first
    }
    // A later timer that this one overtakes is not cancelled; it still fires and looks once more.
    lookAgainAt_ = due;
    // Rounded up: a wait of 2.3 ms becomes 3 ms, as 2 ms would look before the step is heard.
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(*wait), Qt::PreciseTimer, qApp,
                       [this] {
                           lookAgainAt_.reset();
                           ShowHeard();
                       });
}

QString PlayPositionText(const PlayPosition& position) {
    if (!position.IsPlaying()) {
        return {};
    }
    // Steps count from 0, so step 4 of 16 shows as 5/16.
    return QStringLiteral("小節 %1  ステップ %2/%3")
        .arg(position.Bar())
        .arg(position.step + 1)
        .arg(position.steps);
}
