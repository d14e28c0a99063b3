// The recorder of runs.
#include "session/RunRecorder.h"

#include "core/Version.h"
#include "game/Rules.h"
#include "records/Variables.h"

namespace mirelvon {

// Starts from an empty replay, so the events, claim and name of the run before are gone; its bytes
// must be taken before this. resultOnly_ is left as it was and holds for later runs too.
void TRunRecorder::Begin(const TRunStart& run, const TRules& rules) {
    replay_ = TReplay{};
    TReplayHeader& h = replay_.Header;
    h.FormatVersion = ReplayFormatVersion;
    h.RulesVersion = RulesVersion;
    h.GameVersion = GameVersion;
    h.Mode = run.Mode;
    h.StartStage = run.StartStage;
    h.LastStage = rules.LastStage;
    h.GameTime = rules.GameTime;
    h.Interval = rules.Interval;
    h.Seed = run.Seed;
    recording_ = true;
}

void TRunRecorder::Key(std::int64_t tick, int key) {
    if (!recording_ || resultOnly_) return;
    TReplayEvent e;
    e.Kind = TReplayEventKind::Key;
    e.Tick = static_cast<std::int32_t>(tick);
    // One byte is kept, so a key code must lie in 0 to 255; 256 would be stored as 0.
    e.Key = static_cast<std::uint8_t>(key);
    replay_.Events.push_back(e);
}

void TRunRecorder::Checkpoint(std::int64_t tick, TGameState outcome, std::int32_t score,
                              const TPlayfield& field) {
    // Returning here also skips FieldChecksum, the costly part for a run played again.
    if (!recording_ || resultOnly_) return;
    TReplayEvent e;
    e.Kind = TReplayEventKind::Checkpoint;
    e.Tick = static_cast<std::int32_t>(tick);
    e.Outcome = outcome;
    e.Value = score;
    e.FieldSum = FieldChecksum(field);
    replay_.Events.push_back(e);
}

void TRunRecorder::Elapsed(std::int64_t tick, std::int64_t ms) {
    if (!recording_ || resultOnly_) return;
    TReplayEvent e;
    e.Kind = TReplayEventKind::Elapsed;
    e.Tick = static_cast<std::int32_t>(tick);
    // Value holds milliseconds here but the score in a checkpoint, so readers must look at Kind
    // first.
    e.Value = static_cast<std::int32_t>(ms);
    replay_.Events.push_back(e);
}

void TRunRecorder::Pause(std::int64_t tick) {
    if (!recording_ || resultOnly_) return;
    TReplayEvent e;
    e.Kind = TReplayEventKind::Pause;
    e.Tick = static_cast<std::int32_t>(tick);
    replay_.Events.push_back(e);
}

// Leaves resultOnly_ untested, so the claim is kept either way; a second call changes nothing.
void TRunRecorder::End(TRunEnding ending, const TRunEnd& run) {
    if (!recording_) return;
    recording_ = false;
    replay_.Claim = {ending, run.Score, run.Start.StartStage, run.LastStage, run.Start.Mode};
}

// Works with recording_ already false, because a name is entered after End.
void TRunRecorder::Name(const std::string& name) {
    replay_.HasName = true;
    replay_.Name = name;
}

} // namespace mirelvon
