#include "playback/SongRender.h"

#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/OfflineSynth.h"
#include "platform/thread/Processors.h"
#include "playback/MidiPlayer.h"
#include "playback/SongFeel.h"
#include "playback/SongPlayback.h"
#include "songdata/Pattern.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

using platform::OfflineSynth;
using std::chrono::microseconds;

constexpr std::chrono::milliseconds kTailLimit{10000};
// A note that rings longer than this (a looped sample that never ends) keeps the render in one
// pass: no pre-roll would settle it.
constexpr std::chrono::seconds kRingLimit{30};
// The pre-roll: the longest ring of the song's notes and then this long, for the reverb: the
// notes left out have ended by then (at FluidSynth's noise floor, some -90 dBFS), and 4 s of its
// 3 s reverberation time take what they left in the reverb 80 dB further down.
constexpr std::chrono::seconds kSettleAfterRing{4};
// A range's synth renders this much of the range before it, after its own pre-roll, and the
// file's writer compares it with what it wrote there: they differ when the synth's voices do
// not sound as the one-pass render's (FluidSynth ramps a new voice's output and effect gains
// from those its voice slot was last left at, and which slot a note gets depends on every
// note before it). The render is then made again in one pass. Measured on the preset grooves
// with the General MIDI font, a synth whose voices took other slots than the one-pass synth's
// shows it within 8 s (one within 4 s did not, some 16 steps of a 16-bit sample off later).
constexpr std::chrono::seconds kCheckedOverlap{8};
// The largest difference of a sample in the overlap that counts as the same sound: one step
// of a 16-bit sample, what the split render keeps to.
constexpr float kSameSound = 1.0f / 32768;
// A range is at least this long and twice its pre-roll, so that a split render costs at most
// half as much again as one pass and every synth has enough to do for its loading to pay.
constexpr std::chrono::seconds kShortestRange{30};
constexpr int kRangeOverPreRoll = 2;
// The rendered samples waiting to be written take at most this many bytes, however long the
// song and however many synths render it: the range next in the file is written as it is
// rendered, and the ranges after it wait here (each of their synths waits when it is full).
constexpr std::uint64_t kWaitingBudget = 256ull << 20;
// What a range's checks hold while it waits: its overlap with the range before and its own
// ending, as rendered.
constexpr std::uint64_t kCheckBytes =
    2 * OfflineSynth::FrameAt(kCheckedOverlap) * OfflineSynth::kChannels * sizeof(float);

// What the split of a song depends on, read with the song data lock held once.
struct SongShape {
    std::int32_t tempo = 0;
    std::int64_t bars = 0;
    // Every note the played patterns strike, at each velocity it is struck with.
    std::vector<platform::Strike> strikes;
};

SongShape ShapeOf(const Song& song) {
    std::lock_guard lock(SongDataMutex());
    SongShape shape;
    shape.tempo = song.tempo;
    const SongFeel feel(song);
    StepNotes notes;
    std::set<std::pair<int, int>> strikes;
    for (const SongEntry& entry : song.entries) {
        const PatternPtr pattern = GetPatternRegistry().FindPattern(entry.patternId);
        if (!pattern) {
            continue;
        }
        ++shape.bars;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            feel.TakeStepNotes(*pattern, slot, song.strongVelocity, song.weakVelocity, notes);
            for (const auto& [note, velocity] : notes) {
                strikes.insert({note, std::clamp(velocity, 0, 127)});
            }
        }
    }
    for (const auto& [note, velocity] : strikes) {
        shape.strikes.push_back({note, velocity});
    }
    return shape;
}

std::uint64_t BarFrame(std::int32_t tempo, std::int64_t bar) {
    return OfflineSynth::FrameAt(microseconds(TimelineMicros(tempo, bar)));
}

// `count` ranges of nearly the same number of bars.
std::vector<BarRange> EvenRanges(std::int64_t bars, std::int64_t count) {
    std::vector<BarRange> ranges;
    for (std::int64_t i = 0; i < count; ++i) {
        ranges.push_back({i * bars / count, (i + 1) * bars / count});
    }
    return ranges;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return (a + b - 1) / b;
}

// `count` ranges of `bars` bars on whose synths the same time is spent, counting `preRoll` bars
// of pre-roll for every range but the first (which starts with the song, and so is longer by
// it); the even ranges where that would leave one shorter than `shortest` bars.
std::vector<BarRange> CutRanges(std::int64_t bars, std::int64_t count, std::int64_t preRoll,
                                std::int64_t shortest) {
    const std::int64_t each = (bars + (count - 1) * preRoll) / count;
    if (each - preRoll < shortest) {
        return EvenRanges(bars, count);
    }
    std::vector<BarRange> ranges = EvenRanges(bars - each, count - 1);
    for (BarRange& range : ranges) {
        range = {range.first + each, range.end + each};
    }
    ranges.insert(ranges.begin(), {0, each});
    return ranges;
}

// Plays the song's rows from the first through `synth`, timed by it, until `stop` is set (a stop
// set by `onRow` still lets its row play); with `tail`, then the close's wait and the ring-out.
void PlayThrough(OfflineSynth& synth, const Song& song, const std::atomic<int>& stop,
                 const std::function<void(int row)>& onRow, bool tail) {
    MidiPlayer player([&synth] { return synth.OpenOutput(); }, synth);
    TakeSongSettings(player, song);
    player.Open();
    PlaySongRows(player, song, 0, stop, onRow);
    if (tail && stop == 0) {
        player.Close();
        synth.RenderUntilSilent(kTailLimit);
    }
}

std::size_t RowCount(const Song& song) {
    std::lock_guard lock(SongDataMutex());
    return song.entries.size();
}

// Renders the song in one pass into `file`. The progress goes from 0, or after a split render
// given up from `told` (what that had told), to 1.
bool RenderInOnePass(const Song& song, const std::filesystem::path& soundFont,
                     platform::AudioFileWriter& file, const std::atomic<int>& cancel,
                     const std::function<void(double share)>& onProgress, int sampleRate,
                     std::optional<double> told) {
    OfflineSynth synth(
        soundFont,
        [&file](const float* samples, std::size_t frames) { file.Write(samples, frames); },
        sampleRate);
    const double rows = static_cast<double>(std::max<std::size_t>(RowCount(song), 1));
    const double from = told.value_or(0);
    double last = told.value_or(-1);
    PlayThrough(
        synth, song, cancel,
        [&](int row) {
            const double share = from + (1 - from) * row / rows;
            if (share > last) {
                last = share;
                onProgress(share);
            }
        },
        true);
    return cancel == 0;
}

// How a song is split: its ranges and their pre-roll; no ranges when it is to be rendered in one
// pass after all.
struct SplitPlan {
    std::vector<BarRange> ranges;
    microseconds preRoll{0};
};
// Makes the plan once the longest ring of the song's notes is known.
using Planner = std::function<SplitPlan(microseconds ring)>;

// How a split render ended.
enum class SplitOutcome {
    Written,
    Cancelled,
    // Nothing was split: the plan is one pass.
    OnePass,
    // A range's synth did not sound as the one before it where they met.
    NotTheSameSound,
};

// Whether `a` and `b` sound the same: every sample within kSameSound.
bool SameSound(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
               return std::abs(x - y) <= kSameSound;
           });
}

// The ranges rendered on a crew of threads, each with a synth of its own, and written by the
// calling thread in order: the range next in the file as its synth renders it, the others'
// samples waiting within kWaitingBudget, encoded as the file stores them by the thread that
// rendered them. The first thread to have its synth loaded measures how long the song's notes
// ring, for the plan, while the others load theirs.
class SplitRender {
public:
    SplitRender(const Song& song, const std::filesystem::path& soundFont, const SongShape& shape,
                Planner planner, const std::atomic<int>& cancel, platform::AudioFileWriter& file)
        : song_(song), soundFont_(soundFont), shape_(shape), planner_(std::move(planner)),
          cancel_(cancel), file_(file) {}

    // Calling thread: renders on `workers` threads and writes the ranges into the file as they
    // come. Rethrows the first failure of a thread.
    SplitOutcome Run(int workers, const std::function<void(double share)>& onProgress) {
        onProgress(0.0);
        Crew crew(*this, workers);
        std::unique_lock lock(mutex_);
        while (!planned_ && !failure_ && cancel_ == 0) {
            changed_.wait_for(lock, kCancelPoll);
        }
        if (planned_ && plan_.ranges.empty()) {
            lock.unlock();
            crew.Stop();
            return SplitOutcome::OnePass;
        }
        bool sameSound = true;
        while (!failure_ && cancel_ == 0 && sameSound && front_ < plan_.ranges.size()) {
            changed_.wait_for(lock, kCancelPoll, [&] {
                return failure_ || Front().done || !Front().chunks.empty() || ProgressNews();
            });
            if (ProgressNews() && !failure_ && cancel_ == 0) {
                told_ = barsDone_;
                lock.unlock();
                onProgress(Told());
                lock.lock();
            }
            sameSound = WriteFront(lock);
        }
        lock.unlock();
        crew.Stop();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        if (cancel_ != 0) {
            return SplitOutcome::Cancelled;
        }
        return sameSound ? SplitOutcome::Written : SplitOutcome::NotTheSameSound;
    }

    // Any thread, after Run: the share of the song told as done.
    double Told() const {
        return static_cast<double>(told_) /
               static_cast<double>(std::max<std::int64_t>(shape_.bars, 1));
    }

private:
    static constexpr std::chrono::milliseconds kCancelPoll{50};
    // The range next in the file waits when this much of its own samples is not written yet.
    static constexpr std::uint64_t kFrontBytes = 4ull << 20;
    // The writer takes up to this many chunks at a time (a megabyte of 16-bit sound), so that it
    // takes the lock and wakes the crew once for them.
    static constexpr std::size_t kWriteBatch = 64;

    // What a range's synth has rendered and the writer has not taken yet.
    struct RangeOutput {
        // The end of the range before it, as this synth rendered it (kCheckedOverlap).
        std::vector<float> overlap;
        // The end of its own samples, to compare the next range's overlap with.
        std::vector<float> ending;
        // Its own samples, encoded.
        std::deque<std::vector<std::byte>> chunks;
        // The memory `chunks` hold.
        std::uint64_t bytes = 0;
        bool done = false;
    };

    // Where the frames a range's synth renders go: from the first it keeps, the overlap, then
    // its own samples, the last of them also its ending.
    struct RangeFrames {
        std::uint64_t next = 0;
        std::uint64_t ownFrom = 0;
        std::uint64_t endingFrom = UINT64_MAX;
    };

    // The threads, stopped and joined however Run ends.
    class Crew {
    public:
        // A thread the system cannot start fails the render; those started are joined first.
        Crew(SplitRender& render, int workers) : render_(render) {
            try {
                for (int i = 0; i < workers; ++i) {
                    threads_.emplace_back([this] { render_.Work(); });
                }
            } catch (...) {
                Stop();
                throw;
            }
        }
        ~Crew() { Stop(); }
        Crew(const Crew&) = delete;
        Crew& operator=(const Crew&) = delete;

        void Stop() {
            {
                std::lock_guard lock(render_.mutex_);
                render_.stopping_ = true;
            }
            render_.changed_.notify_all();
            for (std::thread& thread : threads_) {
                if (thread.joinable()) {
                    thread.join();
                }
            }
        }

    private:
        SplitRender& render_;
        std::vector<std::thread> threads_;
    };

    // With mutex_ held.
    RangeOutput& Front() { return outputs_[front_]; }
    bool ProgressNews() const { return barsDone_ != told_ && barsDone_ < shape_.bars; }
    bool Stopping() const { return stopping_ || cancel_ != 0; }

    // Calling thread, with `lock` held: writes what the front range has rendered, and moves on
    // to the next range once it is done. False when the front range's overlap does not sound
    // as the range before it ended.
    bool WriteFront(std::unique_lock<std::mutex>& lock) {
        RangeOutput& front = Front();
        if (front_ > 0 && (front.done || !front.chunks.empty()) && !front.overlap.empty()) {
            RangeOutput& before = outputs_[front_ - 1];
            if (!SameSound(before.ending, front.overlap)) {
                return false;
            }
            Release(before.ending);
            Release(front.overlap);
            changed_.notify_all();
        }
        while (!front.chunks.empty() && !failure_) {
            std::vector<std::vector<std::byte>> batch;
            while (!front.chunks.empty() && batch.size() < kWriteBatch) {
                batch.push_back(std::move(front.chunks.front()));
                front.chunks.pop_front();
            }
            lock.unlock();
            for (const std::vector<std::byte>& chunk : batch) {
                file_.WriteEncoded(chunk.data(), chunk.size() / file_.EncodedFrameBytes());
            }
            lock.lock();
            for (std::vector<std::byte>& chunk : batch) {
                front.bytes -= HeldBytes(chunk);
                Recycle(std::move(chunk));
            }
            changed_.notify_all();
        }
        if (front.done && front.chunks.empty()) {
            ++front_;
            changed_.notify_all();
        }
        return true;
    }

    // A crew thread: makes the plan when its synth is the first one loaded, then takes ranges
    // until none is left or the render stops.
    void Work() {
        try {
            std::size_t index = 0;
            RangeFrames frames;
            OfflineSynth synth(soundFont_, [&](const float* block, std::size_t count) {
                Deliver(index, frames, block, count);
            });
            if (!planning_.exchange(true)) {
                Publish(planner_(synth.LongestRing(shape_.strikes, kRingLimit)));
            }
            while (const std::optional<std::size_t> next = NextRange()) {
                index = *next;
                const platform::FrameWindow window = CheckedWindowOf(index);
                frames.next = window.keepFrom;
                frames.ownFrom = BarFrame(shape_.tempo, plan_.ranges[index].first);
                frames.endingFrom = index + 1 < plan_.ranges.size()
                                        ? window.end - CheckedFrames(index + 1)
                                        : UINT64_MAX;
                if (ReserveChecks(index, frames)) {
                    RenderRange(synth, index, window);
                }
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
            stopping_ = true;
            changed_.notify_all();
        }
    }

    // The window range `index`'s synth renders: its own bars after its pre-roll and, before
    // them, kCheckedOverlap of the range before it.
    platform::FrameWindow CheckedWindowOf(std::size_t index) const {
        platform::FrameWindow window = WindowOf(plan_.ranges[index], shape_.bars, shape_.tempo,
                                                plan_.preRoll + kCheckedOverlap);
        window.keepFrom -= CheckedFrames(index);
        return window;
    }

    // The frames of the range before that range `index`'s synth renders and the writer
    // compares: kCheckedOverlap, or the whole range before where it is shorter.
    std::uint64_t CheckedFrames(std::size_t index) const {
        if (index == 0) {
            return 0;
        }
        const BarRange before = plan_.ranges[index - 1];
        return std::min(OfflineSynth::FrameAt(kCheckedOverlap),
                        BarFrame(shape_.tempo, before.end) - BarFrame(shape_.tempo, before.first));
    }

    // Sets the plan, which stays as it is from then on.
    void Publish(SplitPlan plan) {
        std::lock_guard lock(mutex_);
        plan_ = std::move(plan);
        outputs_.resize(plan_.ranges.size());
        planned_ = true;
        changed_.notify_all();
    }

    // The next range to render, once there is a plan; none when the render stops.
    std::optional<std::size_t> NextRange() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return Stopping() || planned_; });
        if (Stopping() || next_ >= plan_.ranges.size()) {
            return std::nullopt;
        }
        return next_++;
    }

    // A crew thread: the memory for range `index`'s overlap and ending, once the budget has
    // room for it (the range next in the file does not wait); false when the render stops.
    bool ReserveChecks(std::size_t index, const RangeFrames& frames) {
        const std::uint64_t endingFrames =
            frames.endingFrom == UINT64_MAX ? 0 : CheckedFrames(index + 1);
        const std::size_t samples = OfflineSynth::kChannels * (frames.ownFrom - frames.next);
        const std::size_t endingSamples = OfflineSynth::kChannels * endingFrames;
        const std::uint64_t bytes = (samples + endingSamples) * sizeof(float);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return Stopping() || index == front_ || waitingBytes_ + bytes <= kWaitingBudget;
        });
        if (Stopping()) {
            return false;
        }
        RangeOutput& output = outputs_[index];
        output.overlap.reserve(samples);
        output.ending.reserve(endingSamples);
        waitingBytes_ += HeldBytes(output.overlap) + HeldBytes(output.ending);
        return true;
    }

    // A crew thread: renders range `index` in `window`.
    void RenderRange(OfflineSynth& synth, std::size_t index, platform::FrameWindow window) {
        const BarRange range = plan_.ranges[index];
        const bool last = range.end >= shape_.bars;
        synth.Restart(window);
        std::atomic<int> stop{0};
        std::int64_t bar = 0;
        PlayThrough(
            synth, song_, stop,
            [&](int) {
                if (bar > range.first && bar <= range.end) {
                    BarDone();
                }
                if (bar >= range.end || StoppingNow()) {
                    stop = 1;
                }
                ++bar;
            },
            last);
        std::lock_guard lock(mutex_);
        if (last && !Stopping()) {
            ++barsDone_;
        }
        outputs_[index].done = true;
        changed_.notify_all();
    }

    // A crew thread, from its synth: the next `count` frames of range `index`, which go where
    // `frames` says. Its own samples wait while the budget is spent, unless the range is the
    // next to be written; they are dropped once the render stops.
    void Deliver(std::size_t index, RangeFrames& frames, const float* samples, std::size_t count) {
        const std::uint64_t from = frames.next;
        frames.next += count;
        const std::size_t checked =
            std::min<std::uint64_t>(count, frames.ownFrom - std::min(frames.ownFrom, from));
        const std::uint64_t endingFrom = std::max(frames.endingFrom, from);
        const std::size_t ending = std::min<std::uint64_t>(
            frames.next - std::min(frames.next, endingFrom), count - checked);
        if (checked > 0 || ending > 0) {
            std::lock_guard lock(mutex_);
            RangeOutput& output = outputs_[index];
            Append(output.overlap, samples, checked);
            Append(output.ending, samples + (count - ending) * OfflineSynth::kChannels, ending);
        }
        if (count > checked) {
            std::optional<std::vector<std::byte>> chunk =
                TakeChunk(index, (count - checked) * file_.EncodedFrameBytes());
            if (chunk) {
                file_.Encode(samples + checked * OfflineSynth::kChannels, count - checked,
                             chunk->data());
                std::lock_guard lock(mutex_);
                outputs_[index].chunks.push_back(std::move(*chunk));
                changed_.notify_all();
            }
        }
    }

    static void Append(std::vector<float>& to, const float* samples, std::size_t frames) {
        to.insert(to.end(), samples, samples + frames * OfflineSynth::kChannels);
    }

    // A crew thread: memory for `bytes` of range `index`'s own samples, counted in the budget,
    // once it has room (the range next in the file waits on its own samples alone); none when
    // the render stops.
    std::optional<std::vector<std::byte>> TakeChunk(std::size_t index, std::size_t bytes) {
        std::unique_lock lock(mutex_);
        RangeOutput& output = outputs_[index];
        changed_.wait(lock, [&] {
            return Stopping() || (index == front_ ? output.bytes < kFrontBytes
                                                  : waitingBytes_ + bytes <= kWaitingBudget);
        });
        if (Stopping()) {
            return std::nullopt;
        }
        std::vector<std::byte> chunk;
        if (!spareChunks_.empty()) {
            chunk = std::move(spareChunks_.back());
            spareChunks_.pop_back();
        }
        chunk.resize(bytes);
        output.bytes += HeldBytes(chunk);
        waitingBytes_ += HeldBytes(chunk);
        return chunk;
    }

    // The memory a waiting chunk or check holds, which the budget counts: a chunk used again
    // keeps the memory of a longer one.
    template <typename Sample> static std::uint64_t HeldBytes(const std::vector<Sample>& samples) {
        return samples.capacity() * sizeof(Sample);
    }

    // With mutex_ held: `chunk` is written; its memory is kept for the next one.
    void Recycle(std::vector<std::byte> chunk) {
        waitingBytes_ -= HeldBytes(chunk);
        spareChunks_.push_back(std::move(chunk));
    }

    // With mutex_ held: a check is done with; its memory goes.
    void Release(std::vector<float>& check) {
        waitingBytes_ -= HeldBytes(check);
        std::vector<float>().swap(check);
    }

    void BarDone() {
        std::lock_guard lock(mutex_);
        ++barsDone_;
        changed_.notify_all();
    }

    bool StoppingNow() {
        std::lock_guard lock(mutex_);
        return Stopping();
    }

    const Song& song_;
    const std::filesystem::path& soundFont_;
    const SongShape& shape_;
    const Planner planner_;
    const std::atomic<int>& cancel_;
    // Written by the calling thread alone; encodes on any.
    platform::AudioFileWriter& file_;

    // Whether a thread has taken on the plan.
    std::atomic<bool> planning_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_ until planned_, read by every thread after.
    SplitPlan plan_;
    bool planned_ = false;
    // Guarded by mutex_.
    std::vector<RangeOutput> outputs_;
    std::size_t next_ = 0;
    // The range being written.
    std::size_t front_ = 0;
    std::uint64_t waitingBytes_ = 0;
    // Chunks written, kept for their memory: the samples waiting take the same memory over and
    // over, whichever thread renders them.
    std::vector<std::vector<std::byte>> spareChunks_;
    std::int64_t barsDone_ = 0;
    std::int64_t told_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
};

} // namespace

std::vector<BarRange> RangesFor(std::int64_t bars, std::int32_t tempo, microseconds preRoll,
                                int workers, std::size_t frameBytes) {
    if (workers < 2 || bars < 2) {
        return {{0, std::max<std::int64_t>(bars, 0)}};
    }
    const auto barMicros = std::max<std::int64_t>(TimelineMicros(tempo, 1), 1);
    const auto barFrames = std::max<std::uint64_t>(BarFrame(tempo, 1), 1);
    const std::int64_t shortest =
        CeilDiv(std::max<std::int64_t>(microseconds(kShortestRange).count(),
                                       kRangeOverPreRoll * preRoll.count()),
                barMicros);
    // All but the range being written may be done and waiting at the end of a round.
    const std::uint64_t perRange = kWaitingBudget / static_cast<std::uint64_t>(workers - 1);
    const auto affordable = static_cast<std::int64_t>(std::max<std::uint64_t>(
        (perRange - std::min(perRange, kCheckBytes)) / (frameBytes * barFrames), 1));
    const std::int64_t length = std::max(std::min(CeilDiv(bars, workers), affordable), shortest);
    const std::int64_t most = bars / shortest;
    std::int64_t count = std::max<std::int64_t>(std::min(CeilDiv(bars, length), most), 1);
    // Whole rounds for the workers, so that none is left alone with the last ranges.
    if (count > workers) {
        const std::int64_t rounded = CeilDiv(count, workers) * workers;
        count = rounded <= most ? rounded : count / workers * workers;
    }
    return CutRanges(bars, count, CeilDiv((preRoll + kCheckedOverlap).count(), barMicros),
                     shortest);
}

platform::FrameWindow WindowOf(BarRange range, std::int64_t bars, std::int32_t tempo,
                               microseconds preRoll) {
    platform::FrameWindow window;
    window.keepFrom = BarFrame(tempo, range.first);
    const std::uint64_t settle = OfflineSynth::FrameAt(preRoll);
    window.renderFrom = window.keepFrom > settle ? window.keepFrom - settle : 0;
    if (range.end < bars) {
        window.end = BarFrame(tempo, range.end);
    }
    return window;
}

std::string RenderFailureMessage(const platform::MidiOutputError& error) {
    if (error.kind() != platform::MidiOutputError::Kind::NoSoundFont) {
        return OpenFailureMessage(error);
    }
    return SoundFontFailure(error.what()) +
           "サウンドフォントはﾌｧｲﾙメニューの「サウンド出力の設定」で選べます。";
}

bool RenderSong(const Song& song, const std::filesystem::path& soundFont,
                const std::filesystem::path& path, platform::BitDepth depth,
                const std::atomic<int>& cancel, const std::function<void(double share)>& onProgress,
                int sampleRate) {
    return RenderSong(song, soundFont, path, depth, cancel, onProgress,
                      {platform::UsableProcessorCount(), 0}, sampleRate) != RenderedAs::Nothing;
}

RenderedAs RenderSong(const Song& song, const std::filesystem::path& soundFont,
                      const std::filesystem::path& path, platform::BitDepth depth,
                      const std::atomic<int>& cancel,
                      const std::function<void(double share)>& onProgress, RenderSplit split,
                      int sampleRate) {
    auto file = std::make_unique<platform::AudioFileWriter>(path, sampleRate,
                                                            OfflineSynth::kChannels, depth);
    const SongShape shape = ShapeOf(song);
    const auto ranges = [&](microseconds preRoll) {
        return split.barsPerRange > 0
                   ? EvenRanges(shape.bars, CeilDiv(shape.bars, split.barsPerRange))
                   : RangesFor(shape.bars, shape.tempo, preRoll, split.workers,
                               file->EncodedFrameBytes());
    };
    const Planner planner = [&](microseconds ring) {
        SplitPlan plan;
        if (ring < kRingLimit) {
            plan.preRoll = ring + kSettleAfterRing;
            plan.ranges = ranges(plan.preRoll);
        }
        if (plan.ranges.size() < 2) {
            plan.ranges.clear();
        }
        return plan;
    };
    // The pre-roll is at least the settling after the ring: a song too short to split even so
    // is rendered in one pass without measuring how long its notes ring. The plan has no more
    // ranges than these.
    const auto mostRanges = static_cast<int>(ranges(kSettleAfterRing).size());
    SplitOutcome outcome = SplitOutcome::OnePass;
    std::optional<double> told;
    // Ranges are cut on the block and cycle grid of the default rate; other rates take one pass,
    // and so do 24-bit samples, whose last bits a split does not keep (see SongRender.h).
    if (sampleRate == OfflineSynth::kSampleRate && depth == platform::BitDepth::Pcm16 &&
        split.workers >= 2 && shape.bars >= 2 && mostRanges >= 2) {
        SplitRender render(song, soundFont, shape, planner, cancel, *file);
        outcome = render.Run(std::min(split.workers, mostRanges), onProgress);
        told = render.Told();
    }
    if (outcome == SplitOutcome::NotTheSameSound) {
        // A new file, the one begun given up.
        file.reset();
        file = std::make_unique<platform::AudioFileWriter>(path, sampleRate,
                                                           OfflineSynth::kChannels, depth);
    }
    RenderedAs rendered =
        outcome == SplitOutcome::Written ? RenderedAs::Split : RenderedAs::Nothing;
    if (outcome == SplitOutcome::OnePass || outcome == SplitOutcome::NotTheSameSound) {
        rendered = RenderInOnePass(song, soundFont, *file, cancel, onProgress, sampleRate, told)
                       ? RenderedAs::OnePass
                       : RenderedAs::Nothing;
    }
    // Checked last, so that a cancel during the ring-out leaves no file either.
    if (rendered == RenderedAs::Nothing || cancel != 0) {
        return RenderedAs::Nothing;
    }
    file->Commit();
    onProgress(1.0);
    return rendered;
}
