#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Tune;
}

// Plays the demo's one tune from memory; its position is the demo's only clock.
class MusicPlayer {
public:
    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The buffer stays the caller's and must outlive the player.
    bool open(const unsigned char* buffer, bool isStream, std::size_t size);
    void play();
    void pause();
    void resume();
    void changeVolume(bool up, std::int32_t amount);
    void setTime(std::int32_t milliseconds);
    // Moves the tune and its clock, a module as well as a stream: the player's own seek,
    // unlike setTime's start position, which modules ignore.
    void seek(std::uint32_t milliseconds);
    std::uint32_t getTime();
    void close();

    // Current volume, 0 (silent) to 255 (full); changeVolume holds it there.
    std::int32_t getVolume() const;
    // Why the last open failed (empty after a success).
    const std::string& openError() const { return failure; }
    // False when the tune plays silently for want of an audio device.
    bool hasAudioDevice() const;

    // Offline clock for capture: no audio device; getTime is what setOfflineTime
    // (or play, or a stream's setTime) last set. Call before open, or after to
    // drop the device.
    void useOfflineClock();
    bool usesOfflineClock() const { return offline; }
    void setOfflineTime(std::uint32_t milliseconds);
    // Frames a second of readPcm: 44100 for a stream, 32000 for a module, 0 before open.
    std::int32_t mixRate() const;
    // Offline only: the next `frames` frames of 16-bit stereo PCM at the current
    // volume, from where play or setTime put the tune; silence before play, while
    // paused and past a stream's end. Returns the frames written (0 when live or
    // before open).
    std::size_t readPcm(std::int16_t* out, std::size_t frames);

    // The sound layer's handles: the module or stream being played.
    platform::Tune* module = nullptr;
    platform::Tune* stream = nullptr;
    bool isStream = false;

private:
    // The tune when open succeeded, otherwise a silent stand-in that keeps the clock.
    std::unique_ptr<platform::Tune> tune;
    std::string failure;
    bool offline = false;
};
