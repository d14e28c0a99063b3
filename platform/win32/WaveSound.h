// The game's sound through waveOut: the device is opened once, when the
// first sound is to be heard. Without a device (a machine with no sound
// card, Wine with no driver) the game plays on silently.
#pragma once

#include "session/SoundCues.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <vector>

namespace mirelvon::platform {

class TWaveSound final : public ISoundOut {
  public:
    TWaveSound() = default;
    ~TWaveSound() override;
    TWaveSound(const TWaveSound&) = delete;
    TWaveSound& operator=(const TWaveSound&) = delete;

    void Play(const std::vector<std::int16_t>& samples) override;

  private:
    bool Open();
    // The sound still playing stopped and its buffer given back.
    void Stop();

    HWAVEOUT device_ = nullptr;
    bool tried_ = false;
    WAVEHDR header_{};
    bool prepared_ = false;
    std::vector<std::int16_t> playing_; // the buffer the device reads
};

} // namespace mirelvon::platform
