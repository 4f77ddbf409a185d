#include "playback/PlayPosition.h"

#include "songdata/Pattern.h"

#include <thread>

int PlayPosition::Slot() const {
    return steps > 0 ? step * (kSlotCount / steps) : 0;
}

// Every access is sequentially consistent: a load that saw the same even sequence number
// before and after reading the fields read them all from one store.
void LatestPlayPosition::Store(const PlayPosition& position) {
    const std::uint32_t sequence = sequence_;
    sequence_ = sequence + 1;
    patternId_ = position.patternId;
    songRow_ = position.songRow;
    pass_ = position.pass;
    step_ = position.step;
    steps_ = position.steps;
    heardMs_ = position.heardAt.ms;
    heardUs_ = position.heardAt.us;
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
        if ((before & 1u) == 0 && sequence_ == before) {
            return position;
        }
        std::this_thread::yield();
    }
}
