// Playing a recorded run again and comparing it with what it recorded.
#include "platform/headless/ReplayCheck.h"

#include "core/NumberFormat.h"
#include "platform/headless/Headless.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace mirelvon::headless {

namespace {

// How long a recorded pause lasts when the run is played again.
constexpr std::int64_t ReplayPauseMs = 60'000;

// The settings a run is played under are globals: a check leaves them as
// it found them.
class TKeptSettings {
  public:
    TKeptSettings()
        : exePath_(ExePath), lastStage_(LastStage), gameTime_(GameTime), lastName_(LastName),
          interval_(Interval), ranks_(ScoreRanks), loaded_(LoadedScoreRanks),
          window_(WindowSettings) {}
    ~TKeptSettings() {
        ExePath = exePath_;
        LastStage = lastStage_;
        GameTime = gameTime_;
        LastName = lastName_;
        Interval = interval_;
        ScoreRanks = ranks_;
        LoadedScoreRanks = loaded_;
        WindowSettings = window_;
    }
    // A copy would put the globals back a second time, at the end of its own life.
    TKeptSettings(const TKeptSettings&) = delete;
    TKeptSettings& operator=(const TKeptSettings&) = delete;

  private:
    std::string exePath_;
    std::int32_t lastStage_, gameTime_;
    std::string lastName_;
    std::int32_t interval_;
    std::array<TScoreRank, RankCount> ranks_, loaded_;
    TWindowSettings window_;
};

// Keeps its own copy of the run's end, which VerifyReplay reads after the loop; End means
// something only once Ended is true.
class TRunEndSeen final : public IRunEvents {
  public:
    bool Ended = false;
    TRunEnd End;
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd& run) override {
        Ended = true;
        End = run;
    }
    void RunSettled(const TRunEnd&) override {}
};

std::string OutcomeName(TGameState s) {
    switch (s) {
    case gsCleared:
        return "goal";
    case gsAllCleared:
        return "last stage clear";
    case gsFailed:
        return "failed";
    case gsPlaying:
        return "still playing";
    case gsTitle:
        return "the title";
    case gsNameEntry:
        return "name entry";
    case gsNone:
        break;
    }
    return "nothing";
}

// Eight digits with leading zeros, so sums line up and compare by eye: 0x1a2b gives "00001a2b".
std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

std::string EndingText(const TReplayClaim& c) {
    switch (c.Ending) {
    case TRunEnding::GaveUp:
        return "gave up";
    case TRunEnding::AllCleared:
        return "all cleared";
    case TRunEnding::None:
        break;
    }
    return "not ended";
}

std::string ClaimLine(const char* what, const TReplayClaim& c) {
    if (c.Ending == TRunEnding::None) return std::string(what) + "not ended\n";
    return std::string(what) + ClaimText(c) + " (" + EndingText(c) + ")\n";
}

} // namespace

// Plays the recorded events into a headless session, moving the clock by hand to each event's
// tick, and stops at the first difference. Only then is the result compared with the claim.
TReplayVerdict VerifyReplay(std::span<const std::uint8_t> bytes) {
    TReplayVerdict verdict;
    const TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        verdict.Text = "not played: " + reading.Error + "\n";
        return verdict;
    }
    const TReplay& replay = reading.Replay;
    const TReplayHeader& h = replay.Header;

    // Declared before the game, so it is destroyed after it: the globals are put back once the
    // session is gone, on the early return below too.
    TKeptSettings kept;
    TRunEndSeen seen;
    // The options are filled by position: seed, no controllers, then the listener for the run's
    // end, which must outlive the game.
    THeadlessGame game({h.Seed, nullptr, &seen});
    TSession& session = game.Session();
    TForm_Game& form = session.Form();
    if (!game.Start()) {
        verdict.Text = "not played: the game did not start\n";
        return verdict;
    }
    ScoreRanks.fill(TScoreRank{}); // every finished run ranks; the name is no part of it
    // The header's values must be in place before the Return key below sets the run going.
    LastStage = h.LastStage;
    GameTime = h.GameTime;
    Interval = h.Interval;
    form.Mode = h.Mode;
    form.Stage = h.StartStage;
    session.Key(vkReturn);

    // With Interval <= 0 each tick took what the clock said, in order.
    std::vector<std::int64_t> elapsed;
    for (const TReplayEvent& e : replay.Events)
        if (e.Kind == TReplayEventKind::Elapsed) elapsed.push_back(e.Value);

    std::string differs;
    std::size_t checkpoint = 0;
    TRunEnding ending = TRunEnding::None;
    // The count holds the checkpoints already passed, so the one at hand is one more: after two,
    // the text says "checkpoint 3".
    const auto where = [&](const TReplayEvent& e) {
        return "checkpoint " + std::to_string(checkpoint + 1) + " (tick " + std::to_string(e.Tick) +
               ")";
    };
    for (const TReplayEvent& e : replay.Events) {
        // The ticks up to the event's stamp; none runs while the run waits
        // for a key on an outcome screen.
        while (form.RunTicks < e.Tick && !seen.Ended) {
            if (form.GameState != gsPlaying) break;
            if (form.StartPhase != TStartPhase::None) {
                // Jumps straight to the end of the start message; max keeps the clock from going
                // backwards.
                game.Clock.Now = std::max(game.Clock.Now, form.StartPhaseEnds);
            } else {
                // One past the interval, so Interval 50 puts the clock 51 ms after the last tick.
                // Widening to 64 bits first keeps the largest Interval from overflowing.
                std::int64_t step = std::int64_t{Interval} + 1;
                const std::size_t next = static_cast<std::size_t>(form.RunTicks);
                if (Interval <= 0) {
                    // Each tick's milliseconds are in the file, or it stops here.
                    if (next >= elapsed.size()) break;
                    // The ticks already run index the recorded times. With Interval 0 and a
                    // recorded 17, the step is max(1, 17) = 17.
                    step = std::max(step, elapsed[next]);
                }
                game.Clock.Now = form.LastTick + step;
            }
            session.Idle();
        }
        // Catches a run that stopped short of the stamp, is already past it, or ended too early.
        // Events must therefore come in tick order.
        if (form.RunTicks != e.Tick || seen.Ended) {
            differs = "differs before " + where(e) + ": the run played again " +
                      (seen.Ended ? std::string("had ended")
                                  : "stands at " + OutcomeName(form.GameState)) +
                      " at tick " + std::to_string(form.RunTicks);
            break;
        }
        if (e.Kind == TReplayEventKind::Key) {
            // Read before the key goes in, because the key may end the run and change the state:
            // from the failed screen it is a run given up, otherwise all cleared.
            const TGameState before = form.GameState;
            session.Key(e.Key);
            if (seen.Ended && ending == TRunEnding::None)
                ending = before == gsFailed ? TRunEnding::GaveUp : TRunEnding::AllCleared;
        } else if (e.Kind == TReplayEventKind::Pause) {
            // The player's pause, played again as it came: after the start
            // messages, and long, so that a pause that changed the run would
            // show at the next checkpoint.
            while (form.GameState == gsPlaying && form.StartPhase != TStartPhase::None) {
                game.Clock.Now = std::max(game.Clock.Now, form.StartPhaseEnds);
                session.Idle();
            }
            session.Pause();
            game.Clock.Now += ReplayPauseMs;
            session.Idle();
            // The same call starts and lifts a pause, so it is made again only if the form is
            // still paused; otherwise it could start a new one.
            if (form.Paused) session.Pause();
        } else if (e.Kind == TReplayEventKind::Checkpoint) {
            const std::uint32_t sum = FieldChecksum(form.Canvas);
            // State, score and field must all match; the count goes up only afterwards, so a
            // checkpoint that differs is not counted.
            if (form.GameState != e.Outcome || form.Score != e.Value || sum != e.FieldSum) {
                differs = "differs at " + where(e) + ": recorded " + OutcomeName(e.Outcome) +
                          ", score " + FormatN(e.Value) + ", field " + Hex(e.FieldSum) +
                          "; played again " + OutcomeName(form.GameState) + ", score " +
                          FormatN(std::int64_t{form.Score}) + ", field " + Hex(sum);
                break;
            }
            ++checkpoint;
        }
    }
    // Filled in after a difference too, so the verdict shows how far the run came.
    verdict.Ticks = form.RunTicks;
    verdict.Checkpoints = checkpoint;
    if (seen.Ended) {
        const TRunEnd& end = seen.End;
        verdict.Replayed = {ending, end.Score, end.Start.StartStage, end.LastStage, end.Start.Mode};
    }
    verdict.Text =
        ClaimLine("claimed:      ", replay.Claim) + ClaimLine("played again: ", verdict.Replayed);
    // Each test below runs only while no difference is known, so the earliest reason is the one
    // reported.
    if (differs.empty() && !(verdict.Replayed == replay.Claim))
        differs = "differs: the result played again is not the one claimed";
    // Needed because a claim and a replay that both have no ending can compare equal.
    if (differs.empty() && replay.Claim.Ending == TRunEnding::None)
        differs = "differs: the run never ended";
    // Comes last, so a real difference is named first; even a run that matched throughout gets
    // ReplayDiffers here.
    if (differs.empty() && h.Interval <= 0)
        differs = "not verified: with Interval " + std::to_string(h.Interval) +
                  " its ticks took the player's clock, so it can be watched but not proven";
    verdict.Status = differs.empty() ? ReplayAgrees : ReplayDiffers;
    verdict.Text += differs.empty() ? "verified\n" : differs + "\n";
    return verdict;
}

} // namespace mirelvon::headless
