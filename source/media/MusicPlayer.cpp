/*
 * Wraps one platform::Tune that open builds from the caller's buffer, and forwards play, pause,
 * volume, seek and time calls to it. Each call does nothing, or returns a default, while no tune
 * exists. A failed open still installs a silent tune of the same kind so that the clock runs, but
 * module and stream stay null and the reason stays in failure. The offline flag outlives close, so
 * a later open builds its tune with the offline clock already set.
 */
#include "media/MusicPlayer.h"

#include <algorithm>

#include "platform/Tune.h"

namespace {

// What getVolume reports while no tune exists.
constexpr std::int32_t fullVolume = 255;

} // namespace

MusicPlayer::MusicPlayer() = default;

MusicPlayer::~MusicPlayer() = default;

bool MusicPlayer::open(const unsigned char* buffer, bool isStream, std::size_t size) {
    // Closing first also nulls module and stream, so a failed open never leaves them pointing at
    // the previous tune.
    close();
    this->isStream = isStream;
    const auto kind = isStream ? platform::TuneKind::Stream : platform::TuneKind::Module;
    platform::TuneSetup setup;
    setup.offline = offline;
    failure.clear();
    if (buffer == nullptr || size == 0) {
        failure = "the tune is empty";
    } else {
        tune = platform::Tune::open({buffer, size}, kind, setup, failure);
    }
    if (!tune) {
        // The demo still needs a clock that runs from play on.
        tune = platform::Tune::silence(kind, setup);
        return false;
    }
    (isStream ? stream : module) = tune.get();
    return true;
}

void MusicPlayer::play() {
    if (tune) {
        tune->play();
    }
}

void MusicPlayer::pause() {
    if (tune) {
        tune->pause();
    }
}

void MusicPlayer::resume() {
    if (tune) {
        tune->resume();
    }
}

void MusicPlayer::changeVolume(bool up, std::int32_t amount) {
    if (tune) {
        // Widened to 64 bits so that negating any int32 amount, the minimum included, cannot
        // overflow. For example, volume 250 up by 10 passes 260 to setVolume unclamped here.
        const std::int64_t delta = up ? std::int64_t{amount} : -std::int64_t{amount};
        tune->setVolume(tune->volume() + delta);
    }
}

void MusicPlayer::setTime(std::int32_t milliseconds) {
    // Modules always play from their beginning.
    if (isStream && tune) {
        // Negative times clamp to 0 before the unsigned cast, so -500 starts the stream from its
        // beginning instead of wrapping.
        tune->seek(static_cast<std::uint32_t>(std::max(milliseconds, std::int32_t{0})));
    }
}

void MusicPlayer::seek(std::uint32_t milliseconds) {
    if (tune) {
        tune->seek(milliseconds);
    }
}

std::uint32_t MusicPlayer::getTime() {
    return tune ? tune->time() : 0;
}

void MusicPlayer::close() {
    tune.reset();
    module = nullptr;
    stream = nullptr;
}

std::int32_t MusicPlayer::getVolume() const {
    return tune ? tune->volume() : fullVolume;
}

bool MusicPlayer::hasAudioDevice() const {
    return tune && tune->hasOutput();
}

void MusicPlayer::useOfflineClock() {
    offline = true;
    if (tune) {
        tune->useOfflineClock();
    }
}

void MusicPlayer::setOfflineTime(std::uint32_t milliseconds) {
    if (tune) {
        tune->setOfflineTime(milliseconds);
    }
}

std::int32_t MusicPlayer::mixRate() const {
    return tune ? tune->rate() : 0;
}

std::size_t MusicPlayer::readPcm(std::int16_t* out, std::size_t frames) {
    return tune ? tune->readPcm(out, frames) : 0;
}
