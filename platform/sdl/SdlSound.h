// The game's sound through SDL's audio: the device is opened once, when the
// first sound is to be heard, so a game nobody asked to hear never touches
// the sound system. Without a device the game plays on silently and says so
// in one line on the error stream.
#pragma once

#include "session/SoundCues.h"

#include <SDL.h>

namespace mirelvon::platform {

class TSdlSound final : public ISoundOut {
  public:
    TSdlSound() = default;
    ~TSdlSound() override;
    TSdlSound(const TSdlSound&) = delete;
    TSdlSound& operator=(const TSdlSound&) = delete;

    void Play(const std::vector<std::int16_t>& samples) override;

  private:
    bool Open();

    SDL_AudioDeviceID device_ = 0;
    bool tried_ = false;
};

} // namespace mirelvon::platform
