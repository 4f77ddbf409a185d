/*
 * Holds play positions between the thread that plays and the thread that shows them.
 * LatestPlayPosition keeps one position, guarded by a sequence number in place of a lock.
 * HeardPlayPositions queues positions in the order told: Told adds at the back and TakeHeard
 * removes what is due from the front, so overdue steps collapse into the newest due one.
 */
#include "playback/PlayPosition.h"

#include "songdata/Pattern.h"

#include <algorithm>
#include <thread>

int PlayPosition::Slot() const {
    // Step 5 of 16 is slot 5 x (48 / 16) = 15; a default position has 0 steps and would divide by
    // zero.
    return steps > 0 ? step * (kSlotCount / steps) : 0;
}

// Every access is sequentially consistent: a load that saw the same even sequence number
// before and after reading the fields read them all from one store.
void LatestPlayPosition::Store(const PlayPosition& position) {
    const std::uint32_t sequence = sequence_;
    // Odd from here until the last store, so a load that overlaps this one reads again rather than
    // mix two positions.
    sequence_ = sequence + 1;
    patternId_ = position.patternId;
    songRow_ = position.songRow;
    pass_ = position.pass;
    step_ = position.step;
    steps_ = position.steps;
    heardMs_ = position.heardAt.ms;
    heardUs_ = position.heardAt.us;
    playId_ = position.playId;
    sequence_ = sequence + 2;
}

PlayPosition LatestPlayPosition::Load() const {
    for (;;) {
        const std::uint32_t before = sequence_;
        PlayPosition position;
        position.patternId = patternId_;
        position.songRow = songRow_;
        position.pass = pass_;
        position.step = step_;
        position.steps = steps_;
        position.heardAt = {heardMs_, heardUs_};
        position.playId = playId_;
        if ((before & 1u) == 0 && sequence_ == before) {
            return position;
        }
        std::this_thread::yield();
    }
}

void HeardPlayPositions::Told(const PlayPosition& position) {
    if (lastTold_ && lastTold_->IsPlaying() && lastTold_->playId != position.playId) {
        // The nested call carries the old play's number, so it goes one level deep: it clears the
        // queue and leaves the end ahead of the new step.
        PlayPosition ended;
        ended.playId = lastTold_->playId;
        Told(ended);
    }
    lastTold_ = position;
    if (!position.IsPlaying()) {
        waiting_.clear();
    }
    if (waiting_.size() == kMaxWaiting) {
        // 256 waiting positions become 128, those at indices 0, 2, 4 and so on.
        GiveWayEveryOther();
    }
    waiting_.push_back(position);
}

void HeardPlayPositions::GiveWayEveryOther() {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < waiting_.size(); k += 2) {
        waiting_[kept++] = waiting_[k];
    }
    waiting_.resize(kept);
}

std::optional<PlayPosition> HeardPlayPositions::TakeHeard(platform::ClockTime now) {
    std::optional<PlayPosition> heard;
    while (!waiting_.empty() &&
           (!waiting_.front().IsPlaying() ||
            platform::MicrosecondsBetween(now, waiting_.front().heardAt) <= 0)) {
        heard = waiting_.front();
        waiting_.pop_front();
    }
    return heard;
}

std::optional<std::chrono::microseconds>
HeardPlayPositions::NextHeardIn(platform::ClockTime now) const {
    if (waiting_.empty()) {
        return std::nullopt;
    }
    const PlayPosition& next = waiting_.front();
    const std::int64_t wait =
        next.IsPlaying() ? platform::MicrosecondsBetween(now, next.heardAt) : 0;
    return std::chrono::microseconds(std::max<std::int64_t>(wait, 0));
}
