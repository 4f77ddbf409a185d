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
// of a 16-bit sample, what the split render keeps to (the reverb's modulation differs in the
// last bits of a 24-bit one).
constexpr float kSameSound = 1.0f / 32768;
// A range is at least this long and twice its pre-roll, so that a split render costs at most
// half as much again as one pass and every synth has enough to do for its loading to pay.
constexpr std::chrono::seconds kShortestRange{30};
constexpr int kRangeOverPreRoll = 2;
// The rendered samples waiting to be written take at most this many bytes, however long the
// song and however many synths render it: the range next in the file is written as it is
// rendered, and the ranges after it wait here (each of their synths waits when it is full).
constexpr std::uint64_t kWaitingBudget = 160ull << 20;
constexpr std::uint64_t kFrameBytes = OfflineSynth::kChannels * sizeof(float);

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

// The last frames written of a range, to compare the next range's overlap with.
class FrameTail {
public:
    explicit FrameTail(std::size_t frames) : samples_(frames * OfflineSynth::kChannels) {}

    void Add(const float* samples, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            samples_[next_] = samples[i];
            next_ = next_ + 1 == samples_.size() ? 0 : next_ + 1;
        }
        filled_ = std::min(filled_ + count, samples_.size());
    }
    // Whether the samples of `overlap` in order sound as the end of what was added: every one
    // within kSameSound.
    bool Matches(const std::deque<std::vector<float>>& overlap) const {
        std::size_t count = 0;
        for (const std::vector<float>& chunk : overlap) {
            count += chunk.size();
        }
        if (count > filled_) {
            return false;
        }
        std::size_t at = (next_ + samples_.size() - count) % samples_.size();
        for (const std::vector<float>& chunk : overlap) {
            for (const float sample : chunk) {
                if (std::abs(sample - samples_[at]) > kSameSound) {
                    return false;
                }
                at = at + 1 == samples_.size() ? 0 : at + 1;
            }
        }
        return true;
    }

private:
    std::vector<float> samples_;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
};

// The ranges rendered on a crew of threads, each with a synth of its own, and written by the
// calling thread in order: the range next in the file as its synth renders it, the others'
// samples waiting within kWaitingBudget. The first thread to have its synth measures how long
// the song's notes ring, for the plan, while the others load theirs.
class SplitRender {
public:
    SplitRender(const Song& song, const std::filesystem::path& soundFont, const SongShape& shape,
                Planner planner, const std::atomic<int>& cancel)
        : song_(song), soundFont_(soundFont), shape_(shape), planner_(std::move(planner)),
          cancel_(cancel), tail_(static_cast<std::size_t>(OfflineSynth::FrameAt(kCheckedOverlap))) {
    }

    // Calling thread: renders on `workers` threads and writes the ranges into `file` as they
    // come. Rethrows the first failure of a thread.
    SplitOutcome Run(int workers, platform::AudioFileWriter& file,
                     const std::function<void(double share)>& onProgress) {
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
            sameSound = WriteFront(file, lock);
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
    // The range next in the file waits when this much of its own samples is not written yet
    // (its overlap does not count: the writer takes that only with the first own samples).
    static constexpr std::uint64_t kFrontBytes = 4ull << 20;

    // What a range's synth has rendered and the writer has not taken yet.
    struct RangeOutput {
        // The range before it, as this synth rendered it (kCheckedOverlap).
        std::deque<std::vector<float>> overlap;
        std::deque<std::vector<float>> chunks;
        // The memory `chunks` hold.
        std::uint64_t bytes = 0;
        bool done = false;
    };

    // The threads, stopped and joined however Run ends.
    class Crew {
    public:
        // A thread the system cannot start fails the render; those started are joined first.
        Crew(SplitRender& render, int workers) : render_(render) {
            try {
                for (int i = 0; i < workers; ++i) {
                    threads_.emplace_back([this, plans = i == 0] { render_.Work(plans); });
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
    bool WriteFront(platform::AudioFileWriter& file, std::unique_lock<std::mutex>& lock) {
        RangeOutput& front = Front();
        if (front_ > 0 && (front.done || !front.chunks.empty()) && !front.overlap.empty()) {
            if (!tail_.Matches(front.overlap)) {
                return false;
            }
            while (!front.overlap.empty()) {
                Recycle(std::move(front.overlap.front()));
                front.overlap.pop_front();
            }
            changed_.notify_all();
        }
        while (!front.chunks.empty() && !failure_) {
            std::vector<float> chunk = std::move(front.chunks.front());
            front.chunks.pop_front();
            lock.unlock();
            file.Write(chunk.data(), chunk.size() / OfflineSynth::kChannels);
            tail_.Add(chunk.data(), chunk.size());
            lock.lock();
            front.bytes -= HeldBytes(chunk);
            Recycle(std::move(chunk));
            changed_.notify_all();
        }
        if (front.done && front.chunks.empty()) {
            ++front_;
            changed_.notify_all();
        }
        return true;
    }

    // A crew thread: makes the plan when it `plans`, then takes ranges until none is left or
    // the render stops.
    void Work(bool plans) {
        try {
            std::size_t index = 0;
            std::uint64_t overlapFrames = 0;
            OfflineSynth synth(soundFont_, [&](const float* block, std::size_t frames) {
                const std::size_t checked = std::min<std::size_t>(frames, overlapFrames);
                overlapFrames -= checked;
                Deliver(index, block, checked, frames);
            });
            if (plans) {
                Publish(planner_(synth.LongestRing(shape_.strikes, kRingLimit)));
            }
            while (const std::optional<std::size_t> next = NextRange()) {
                index = *next;
                const platform::FrameWindow window = CheckedWindowOf(plan_.ranges[index]);
                overlapFrames = BarFrame(shape_.tempo, plan_.ranges[index].first) - window.keepFrom;
                RenderRange(synth, index, window);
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

    // The window a range's synth renders: its own bars after its pre-roll and, before them,
    // kCheckedOverlap of the range before it.
    platform::FrameWindow CheckedWindowOf(BarRange range) const {
        platform::FrameWindow window =
            WindowOf(range, shape_.bars, shape_.tempo, plan_.preRoll + kCheckedOverlap);
        const std::uint64_t overlap = OfflineSynth::FrameAt(kCheckedOverlap);
        window.keepFrom -= std::min(overlap, window.keepFrom);
        return window;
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

    // A crew thread, from its synth: `frames` frames of range `index`, the first `checked` of
    // them the overlap with the range before. Waits while the budget is spent, unless the range
    // is the next to be written; drops the samples once the render stops.
    void Deliver(std::size_t index, const float* samples, std::size_t checked, std::size_t frames) {
        const std::size_t count = frames * OfflineSynth::kChannels;
        const std::uint64_t bytes = count * sizeof(float);
        std::unique_lock lock(mutex_);
        RangeOutput& output = outputs_[index];
        changed_.wait(lock, [&] {
            return Stopping() || (index == front_ ? output.bytes < kFrontBytes
                                                  : waitingBytes_ + bytes <= kWaitingBudget);
        });
        if (Stopping()) {
            return;
        }
        const std::size_t overlap = checked * OfflineSynth::kChannels;
        if (overlap > 0) {
            output.overlap.push_back(TakeChunk(samples, samples + overlap));
            waitingBytes_ += HeldBytes(output.overlap.back());
        }
        if (count > overlap) {
            output.chunks.push_back(TakeChunk(samples + overlap, samples + count));
            output.bytes += HeldBytes(output.chunks.back());
            waitingBytes_ += HeldBytes(output.chunks.back());
        }
        changed_.notify_all();
    }

    // With mutex_ held: a chunk of the samples from `from` to `to`, in the memory of one written.
    std::vector<float> TakeChunk(const float* from, const float* to) {
        std::vector<float> chunk;
        if (!spareChunks_.empty()) {
            chunk = std::move(spareChunks_.back());
            spareChunks_.pop_back();
        }
        chunk.assign(from, to);
        return chunk;
    }

    // The memory a waiting chunk holds, which the budget counts: a chunk used again keeps the
    // memory of a longer one.
    static std::uint64_t HeldBytes(const std::vector<float>& chunk) {
        return chunk.capacity() * sizeof(float);
    }

    // With mutex_ held: `chunk` is written or compared; its memory is kept for the next one.
    void Recycle(std::vector<float> chunk) {
        waitingBytes_ -= HeldBytes(chunk);
        spareChunks_.push_back(std::move(chunk));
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
    std::vector<std::vector<float>> spareChunks_;
    std::int64_t barsDone_ = 0;
    std::int64_t told_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    // Calling thread only.
    FrameTail tail_;
};

} // namespace

std::vector<BarRange> RangesFor(std::int64_t bars, std::int32_t tempo, microseconds preRoll,
                                int workers) {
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
    const auto affordable = static_cast<std::int64_t>(
        std::max<std::uint64_t>(kWaitingBudget / (kFrameBytes * barFrames * (workers - 1)), 1));
    const std::int64_t length = std::max(std::min(CeilDiv(bars, workers), affordable), shortest);
    const std::int64_t most = bars / shortest;
    std::int64_t count = std::max<std::int64_t>(std::min(CeilDiv(bars, length), most), 1);
    // Whole rounds for the workers, so that none is left alone with the last ranges.
    if (count > workers) {
        const std::int64_t rounded = CeilDiv(count, workers) * workers;
        count = rounded <= most ? rounded : count / workers * workers;
    }
    return EvenRanges(bars, count);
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
                   : RangesFor(shape.bars, shape.tempo, preRoll, split.workers);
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
    // Ranges are cut on the block and cycle grid of the default rate; other rates take one pass.
    if (sampleRate == OfflineSynth::kSampleRate && split.workers >= 2 && shape.bars >= 2 &&
        mostRanges >= 2) {
        SplitRender render(song, soundFont, shape, planner, cancel);
        outcome = render.Run(std::min(split.workers, mostRanges), *file, onProgress);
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
