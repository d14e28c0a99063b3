// The game's sound effects, made in code when the game starts (no sound
// file ships), and the player that sounds each cue at the volume of
// [Window] Sound unless the player muted it. Volume 0 is the default: the
// game stays silent until the player asks for sound.
#pragma once

#include "records/WindowSettings.h"
#include "session/SoundCues.h"

#include <array>
#include <cstdint>
#include <vector>

namespace mirelvon {

// Each cue's samples at full volume (10).
class TSoundBank {
  public:
    TSoundBank();
    const std::vector<std::int16_t>& Samples(TSoundCue cue) const {
        return effects_[static_cast<std::size_t>(cue)];
    }
    // The samples at `volume` 0 to 10 (0: every sample silent).
    std::vector<std::int16_t> AtVolume(TSoundCue cue, std::int32_t volume) const;

  private:
    std::array<std::vector<std::int16_t>, SoundCueCount> effects_;
};

// Sounds the session's cues on the front end's speaker (none: nothing is
// made or played), at the volume kept in the settings it is given (the
// session's, which a save writes).
class TSoundPlayer final : public ICueSink {
  public:
    TSoundPlayer(TWindowSettings& remembered, ISoundOut* out);
    void Cue(const TCue& cue) override;
    // M: mutes, or sounds again at the volume kept; the first M while the
    // volume is 0 takes it to FirstVolume. Sounding again plays a move's
    // blip, so the player hears how loud.
    void ToggleMute();
    // The page's volume control, 0 to 10; it unmutes.
    void SetVolume(std::int32_t volume);
    // What is heard: 0 while muted.
    std::int32_t Volume() const;

    static constexpr std::int32_t FirstVolume = 6;

  private:
    TWindowSettings* remembered_;
    ISoundOut* out_;
    std::vector<TSoundBank> bank_; // one bank with a speaker, none without
};

} // namespace mirelvon
