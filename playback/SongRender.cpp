#include "playback/SongRender.h"

#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/OfflineSynth.h"
#include "playback/MidiPlayer.h"
#include "playback/SongPlayback.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <chrono>
#include <mutex>

namespace {

constexpr std::chrono::milliseconds kTailLimit{10000};

std::size_t RowCount(const Song& song) {
    std::lock_guard lock(SongDataMutex());
    return song.entries.size();
}

} // namespace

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
    using platform::OfflineSynth;
    platform::AudioFileWriter file(path, sampleRate, OfflineSynth::kChannels, depth);
    OfflineSynth synth(
        soundFont,
        [&file](const float* samples, std::size_t frames) { file.Write(samples, frames); },
        sampleRate);
    MidiPlayer player([&synth] { return synth.OpenOutput(); }, synth);
    TakeSongSettings(player, song);

    const double rows = static_cast<double>(std::max<std::size_t>(RowCount(song), 1));
    player.Open();
    PlaySongRows(player, song, 0, cancel, [&](int row) { onProgress(row / rows); });
    player.Close();
    synth.RenderUntilSilent(kTailLimit);
    // Checked last, so that a cancel during the ring-out leaves no file either.
    if (cancel != 0) {
        return false;
    }
    file.Commit();
    onProgress(1.0);
    return true;
}
