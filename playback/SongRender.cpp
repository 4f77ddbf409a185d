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
#include <condition_variable>
#include <exception>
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
// The pre-roll: the longest ring of the song's notes and then this long. Besides the reverb's
// tail, FluidSynth's choice of voices for new notes remembers the notes before: measured with
// the General MIDI font, a dense groove's render with the notes before a point left out comes
// to the last bit of a 24-bit sample of the whole render within the ring and 6 s; 8 s leave a
// margin.
constexpr std::chrono::seconds kSettleAfterRing{8};
// A range is at least this long and twice its pre-roll, so that a split render costs at most
// half as much again as one pass and every synth has enough to do for its loading to pay.
constexpr std::chrono::seconds kShortestRange{30};
constexpr int kRangeOverPreRoll = 2;
// The rendered samples waiting to be written take at most this many bytes.
constexpr std::uint64_t kWaitingBudget = 256ull << 20;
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

// How many ranges of `ranges` may be rendered and waiting at once within the budget.
int RangesInFlight(const std::vector<BarRange>& ranges, std::int32_t tempo) {
    std::uint64_t longest = 1;
    for (const BarRange& range : ranges) {
        longest = std::max(longest, BarFrame(tempo, range.end) - BarFrame(tempo, range.first));
    }
    return static_cast<int>(std::max<std::uint64_t>(1, kWaitingBudget / (longest * kFrameBytes)));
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

bool RenderInOnePass(const Song& song, const std::filesystem::path& soundFont,
                     platform::AudioFileWriter& file, const std::atomic<int>& cancel,
                     const std::function<void(double share)>& onProgress, int sampleRate) {
    OfflineSynth synth(
        soundFont,
        [&file](const float* samples, std::size_t frames) { file.Write(samples, frames); },
        sampleRate);
    const double rows = static_cast<double>(std::max<std::size_t>(RowCount(song), 1));
    PlayThrough(
        synth, song, cancel, [&](int row) { onProgress(row / rows); }, true);
    return cancel == 0;
}

// How a song is split: its ranges, their pre-roll and how many of them may be rendered and
// waiting to be written at once; no ranges when it is to be rendered in one pass after all.
struct SplitPlan {
    std::vector<BarRange> ranges;
    microseconds preRoll{0};
    std::size_t inFlight = 1;
};
// Makes the plan once the longest ring of the song's notes is known.
using Planner = std::function<SplitPlan(microseconds ring)>;

// The ranges rendered on a crew of threads, each with a synth of its own, and handed back to
// the calling thread in order. The first thread to have its synth measures how long the song's
// notes ring, for the plan, while the others load theirs.
class SplitRender {
public:
    SplitRender(const Song& song, const std::filesystem::path& soundFont, const SongShape& shape,
                Planner planner, const std::atomic<int>& cancel)
        : song_(song), soundFont_(soundFont), shape_(shape), planner_(std::move(planner)),
          cancel_(cancel) {}

    // Calling thread: renders on `workers` threads and writes the ranges into `file` as they
    // are done. False when cancelled, none when the plan is one pass; rethrows the first
    // failure of a thread.
    std::optional<bool> Run(int workers, platform::AudioFileWriter& file,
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
            return std::nullopt;
        }
        std::int64_t told = 0;
        // All bars done is told once the file is in place.
        const auto news = [&] { return barsDone_ != told && barsDone_ < shape_.bars; };
        while (!failure_ && cancel_ == 0 && written_ < plan_.ranges.size()) {
            changed_.wait_for(lock, kCancelPoll,
                              [&] { return failure_ || done_[written_] || news(); });
            if (news() && !failure_ && cancel_ == 0) {
                told = barsDone_;
                lock.unlock();
                onProgress(static_cast<double>(told) / static_cast<double>(shape_.bars));
                lock.lock();
            }
            while (written_ < plan_.ranges.size() && done_[written_] && !failure_) {
                std::vector<float> samples = std::move(rendered_[written_]);
                lock.unlock();
                file.Write(samples.data(), samples.size() / OfflineSynth::kChannels);
                samples = {};
                lock.lock();
                ++written_;
                changed_.notify_all();
            }
        }
        lock.unlock();
        crew.Stop();
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return cancel_ == 0;
    }

private:
    static constexpr std::chrono::milliseconds kCancelPoll{50};

    // The threads, stopped and joined however Run ends.
    class Crew {
    public:
        Crew(SplitRender& render, int workers) : render_(render) {
            for (int i = 0; i < workers; ++i) {
                threads_.emplace_back([this, plans = i == 0] { render_.Work(plans); });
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

    // A crew thread: makes the plan when it `plans`, then takes ranges until none is left or
    // the render stops.
    void Work(bool plans) {
        try {
            std::vector<float> samples;
            OfflineSynth synth(soundFont_, [&samples](const float* block, std::size_t frames) {
                samples.insert(samples.end(), block, block + frames * OfflineSynth::kChannels);
            });
            if (plans) {
                Publish(planner_(synth.LongestRing(shape_.strikes, kRingLimit)));
            }
            while (const std::optional<std::size_t> index = NextRange()) {
                samples.clear();
                if (RenderRange(synth, *index, samples)) {
                    Finish(*index, std::move(samples));
                }
                samples = {};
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

    // Sets the plan, which stays as it is from then on.
    void Publish(SplitPlan plan) {
        std::lock_guard lock(mutex_);
        plan_ = std::move(plan);
        rendered_.resize(plan_.ranges.size());
        done_.assign(plan_.ranges.size(), false);
        planned_ = true;
        changed_.notify_all();
    }

    // The next range to render, once there is a plan and the budget lets it be taken; none
    // when the render stops.
    std::optional<std::size_t> NextRange() {
        std::unique_lock lock(mutex_);
        changed_.wait(
            lock, [&] { return Stopping() || (planned_ && next_ < written_ + plan_.inFlight); });
        if (Stopping() || next_ >= plan_.ranges.size()) {
            return std::nullopt;
        }
        return next_++;
    }

    // Renders range `index` into `samples`; false when the render stopped first.
    bool RenderRange(OfflineSynth& synth, std::size_t index, std::vector<float>& samples) {
        const BarRange range = plan_.ranges[index];
        const platform::FrameWindow window =
            WindowOf(range, shape_.bars, shape_.tempo, plan_.preRoll);
        const bool last = range.end >= shape_.bars;
        if (!last) {
            samples.reserve((window.end - window.keepFrom) * OfflineSynth::kChannels);
        }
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
        if (StoppingNow()) {
            return false;
        }
        if (last) {
            BarDone();
        }
        return true;
    }

    void BarDone() {
        std::lock_guard lock(mutex_);
        ++barsDone_;
        changed_.notify_all();
    }

    void Finish(std::size_t index, std::vector<float> samples) {
        std::lock_guard lock(mutex_);
        rendered_[index] = std::move(samples);
        done_[index] = true;
        changed_.notify_all();
    }

    // With mutex_ held.
    bool Stopping() const { return stopping_ || cancel_ != 0; }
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
    // Guarded by mutex_: each range's samples from when it is done until it is written.
    std::vector<std::vector<float>> rendered_;
    std::vector<bool> done_;
    std::size_t next_ = 0;
    std::size_t written_ = 0;
    std::int64_t barsDone_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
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
    const auto affordable = static_cast<std::int64_t>(
        std::max<std::uint64_t>(kWaitingBudget / (kFrameBytes * barFrames * workers), 1));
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
                      {platform::UsableProcessorCount(), 0}, sampleRate);
}

bool RenderSong(const Song& song, const std::filesystem::path& soundFont,
                const std::filesystem::path& path, platform::BitDepth depth,
                const std::atomic<int>& cancel, const std::function<void(double share)>& onProgress,
                RenderSplit split, int sampleRate) {
    platform::AudioFileWriter file(path, sampleRate, OfflineSynth::kChannels, depth);
    const SongShape shape = ShapeOf(song);
    const auto ranges = [&](microseconds preRoll) {
        return split.barsPerRange > 0
                   ? EvenRanges(shape.bars, CeilDiv(shape.bars, split.barsPerRange))
                   : RangesFor(shape.bars, shape.tempo, preRoll, split.workers);
    };
    const Planner planner = [&](microseconds ring) {
        SplitPlan plan;
        if (ring >= kRingLimit) {
            return plan;
        }
        plan.preRoll = ring + kSettleAfterRing;
        plan.ranges = ranges(plan.preRoll);
        plan.inFlight = static_cast<std::size_t>(RangesInFlight(plan.ranges, shape.tempo));
        if (std::min({static_cast<std::size_t>(split.workers), plan.inFlight, plan.ranges.size()}) <
            2) {
            plan.ranges.clear();
        }
        return plan;
    };
    // The pre-roll is at least the settling after the ring: a song too short to split even so
    // is rendered in one pass without measuring how long its notes ring. The plan has no more
    // ranges than these.
    const auto mostRanges = static_cast<int>(ranges(kSettleAfterRing).size());
    std::optional<bool> written;
    // Ranges are cut on the block and cycle grid of the default rate; other rates take one pass.
    if (sampleRate == OfflineSynth::kSampleRate && split.workers >= 2 && shape.bars >= 2 &&
        mostRanges >= 2) {
        SplitRender render(song, soundFont, shape, planner, cancel);
        written = render.Run(std::min(split.workers, mostRanges), file, onProgress);
    }
    if (!written) {
        written = RenderInOnePass(song, soundFont, file, cancel, onProgress, sampleRate);
    }
    // Checked last, so that a cancel during the ring-out leaves no file either.
    if (!*written || cancel != 0) {
        return false;
    }
    file.Commit();
    onProgress(1.0);
    return true;
}
