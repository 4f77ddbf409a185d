#include "playback/MidiPlayer.h"

#include "platform/sound/DefaultMidiOutput.h"
#include "songdata/Pattern.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

constexpr std::uint32_t kNoteOnChannel10 = 0x99;
constexpr int kMaxDataByte = 127;
constexpr std::chrono::milliseconds kCloseDelay{500};
// Close waits in slices of this, so that a stop ends the wait soon.
constexpr std::chrono::milliseconds kCloseSlice{10};

} // namespace

std::string SoundFontFailure(const std::string& soundFont) {
    return "サウンドフォント " + soundFont + " を読み込めませんでした。";
}

std::string OpenFailureMessage(const platform::MidiOutputError& error) {
    using Kind = platform::MidiOutputError::Kind;
    std::string reason;
    switch (error.kind()) {
    case Kind::NoSoundFont:
        reason = SoundFontFailure(error.what());
        break;
    case Kind::NoSequencer:
        reason = "ALSAシーケンサを開けませんでした。";
        break;
    case Kind::NoAudioOutput:
        reason =
            std::string("オーディオ出力を開けませんでした（") + error.what() + " を試しました）。";
        break;
    case Kind::OpenFailed:
        return kMidiOpenFailedMessage;
    }
    return std::string(kNoMidiDeviceMessage) + "\n" + reason +
           "ほかの出力はﾌｧｲﾙメニューの「サウンド出力の設定」で選べます。";
}

std::int64_t TimelineMicros(std::int32_t tempo, std::int64_t measure, int slot) {
    constexpr std::int64_t kMeasureAtOneBeatPerMinute = 240000000; // microseconds
    const std::int64_t beatsPerMinute = tempo > 0 ? tempo : kMinTempo;
    // Multiplying before dividing keeps the error of each term below a microsecond. At tempo 120,
    // measure 1 starts at 2000000 and its slot 3 lies 3 x 240000000 / 5760 = 125000 later.
    return measure * kMeasureAtOneBeatPerMinute / beatsPerMinute +
           slot * kMeasureAtOneBeatPerMinute / (beatsPerMinute * kSlotCount);
}

MidiPlayer::MidiPlayer() : MidiPlayer(platform::OpenDefaultMidiOutput, platform::SystemClock()) {}

MidiPlayer::MidiPlayer(platform::MidiOutputOpener openOutput, platform::Clock& clock)
    : openOutput_(std::move(openOutput)), clock_(clock) {}

MidiPlayer::~MidiPlayer() = default;

void MidiPlayer::Open() {
    timelineStarted_ = false;
    timelineTempo_ = 0;
    measuresAtTempo_ = 0;
    tempoOriginMicros_ = 0;
    std::unique_ptr<platform::MidiOutput> output;
    try {
        output = openOutput_();
    } catch (const platform::MidiOutputError& error) {
        throw Exception(OpenFailureMessage(error));
    }
    if (!output) {
        throw Exception(kMidiOpenFailedMessage);
    }
    lookahead_ = output->Lookahead();
    latency_ = output->Latency();
    std::lock_guard lock(outputMutex_);
    output_ = std::move(output);
}

void MidiPlayer::Close() {
    // The last measure's lookahead is still to run before the half second begins.
    const auto wait = kCloseDelay + lookahead_;
    for (auto waited = std::chrono::microseconds::zero(); waited < wait && stopFlag == 0;
         waited += kCloseSlice) {
        clock_.Sleep(kCloseSlice);
    }
    std::unique_ptr<platform::MidiOutput> closed;
    {
        std::lock_guard lock(outputMutex_);
        closed = std::move(output_);
    }
}

void MidiPlayer::Stop() {
    stopFlag = 1;
    std::lock_guard lock(outputMutex_);
    WithdrawHandedOver();
}

void MidiPlayer::WithdrawHandedOver() {
    if (output_) {
        output_->Withdraw();
    }
}

void MidiPlayer::PlayPattern(const Pattern& pattern, const StepObserver& onStep) {
    stopFlag = 0;
    std::int32_t division;
    std::int32_t patternId;
    {
        std::lock_guard lock(SongDataMutex());
        division = pattern.division;
        patternId = pattern.id;
    }
    const int stride = SlotStep(division);
    if (!timelineStarted_) {
        timelineStarted_ = true;
        // A scheduled output gets even the first notes its lookahead ahead.
        timelineStart_ = platform::MicrosecondsAfter(clock_.Now(), lookahead_.count());
    }
    if (tempo != timelineTempo_) {
        tempoOriginMicros_ += TimelineMicros(timelineTempo_, measuresAtTempo_);
        timelineTempo_ = tempo;
        measuresAtTempo_ = 0;
    }
    const std::int64_t measure = measuresAtTempo_++;

    for (int slot = 0; slot < kSlotCount; slot += stride) {
        if (stopFlag.exchange(0) != 0) {
            WithdrawHandedOver();
            return;
        }
        // The step is read under the lock and sent after it, so a slow output never keeps
        // the user-interface thread waiting for the song data.
        Swing swing;
        {
            std::lock_guard lock(SongDataMutex());
            feel.TakeStepNotes(pattern, slot, strongVelocity, weakVelocity, stepNotes_);
            swing = feel.CurrentSwing();
        }
        const platform::ClockTime due = platform::MicrosecondsAfter(
            timelineStart_, tempoOriginMicros_ + SwungTimelineMicros(tempo, measure, slot, swing));
        for (const auto& [note, velocity] : stepNotes_) {
            SendNoteOn(note, velocity, &due);
        }
        if (stopFlag != 0) { // a Stop that withdrew before these were handed over
            WithdrawHandedOver();
        }
        if (onStep) {
            onStep({patternId, slot / stride, kSlotCount / stride,
                    platform::MicrosecondsAfter(due, latency_.count())});
        }
        const int next = slot + stride;
        SleepUntilHandOver(tempoOriginMicros_ +
                           (next < kSlotCount ? SwungTimelineMicros(tempo, measure, next, swing)
                                              : TimelineMicros(tempo, measure + 1)));
    }
}

// A scheduled output needs its notes only by the lookahead, so a plain sleep is early enough;
// an immediate one sounds them as they come, so the wait is as precise as the clock allows.
void MidiPlayer::SleepUntilHandOver(std::int64_t timelineMicros) {
    const std::int64_t remaining = timelineMicros - lookahead_.count() -
                                   platform::MicrosecondsBetween(timelineStart_, clock_.Now());
    if (remaining <= 0) {
        return;
    }
    if (lookahead_.count() > 0) {
        clock_.Sleep(std::chrono::microseconds(remaining));
    } else {
        clock_.SleepPrecisely(std::chrono::microseconds(remaining));
    }
}

void MidiPlayer::PlayNote(int note) {
    SendNoteOn(note, 127, nullptr);
}

// Notes and velocities outside 0..127 only come from damaged files; they never reach the wire
// as data bytes: such a note is not sent, such a velocity is clamped.
void MidiPlayer::SendNoteOn(int note, std::int32_t velocity, const platform::ClockTime* due) {
    if (!output_ || note < 0 || note > kMaxDataByte) {
        return;
    }
    const auto clamped = static_cast<std::uint32_t>(std::clamp(velocity, 0, kMaxDataByte));
    const std::uint32_t message =
        kNoteOnChannel10 | static_cast<std::uint32_t>(note) << 8 | clamped << 16;
    if (due != nullptr) {
        output_->SendAt(message, *due);
    } else {
        output_->Send(message);
    }
}
