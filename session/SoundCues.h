// The game's sounds as the session raises them: a cue for each moment a
// player hears (the "Go!", a wall hit, the time run out, the goal, the last
// five seconds ticking away, a move on the title or in name entry, a ranked
// result), stamped with the run's ticks so far. The session decides when a
// cue sounds and how loud; a front end only plays the samples it is handed.
#pragma once

#include <cstdint>
#include <vector>

namespace mirelvon {

enum class TSoundCue : std::uint8_t {
    Go,      // the stage starts: "Go!"
    Wall,    // the dot hit a wall, or left the field
    TimeOut, // the stage's time ran out
    Goal,    // the goal reached, the last stage's too
    Second,  // a whole second passed in the stage's last five
    Move,    // a choice moved on the title or a letter in name entry
    Ranked,  // the run's score took a place in the ranking
};
constexpr int SoundCueCount = 7;

// A cue with the ticks of the run when it came (on the title: the last
// run's ticks, or 0 before any).
struct TCue {
    TSoundCue Cue = TSoundCue::Go;
    std::int64_t Tick = 0;
    friend bool operator==(const TCue&, const TCue&) = default;
};

// Who hears the cues as they are raised: the session's own player, a watch
// passing its run's cues to the game's, a test.
class ICueSink {
  public:
    virtual ~ICueSink() = default;
    virtual void Cue(const TCue& cue) = 0;
};

// The samples every front end plays: mono, signed 16 bits, at this rate.
constexpr int SoundRate = 22050;

// A front end's speaker. Play starts `samples` at once; a sound still
// playing may be cut short by it.
class ISoundOut {
  public:
    virtual ~ISoundOut() = default;
    virtual void Play(const std::vector<std::int16_t>& samples) = 0;
};

} // namespace mirelvon
