#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
    std::uint32_t getTime();
    void close();

    // The sound layer's handles: the module or stream being played.
    platform::Tune* module = nullptr;
    platform::Tune* stream = nullptr;
    std::int32_t channel = 0;
    bool isStream = false;

private:
    std::unique_ptr<platform::Tune> tune;
};
