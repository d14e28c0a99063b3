// Playing a recorded run again and comparing it with what it recorded.
#include "session/RunVerdict.h"

#include "session/ReplayDriver.h"
#include "session/UnseenGame.h"

#include <utility>
#include <vector>

namespace mirelvon {

namespace {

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

// `what` is a label padded by the caller, so that the claimed and the replayed line stand under
// each other.
std::string ClaimLine(const char* what, const TReplayClaim& c) {
    if (c.Ending == TRunEnding::None) return std::string(what) + "not ended\n";
    return std::string(what) + ClaimText(c) + " (" + EndingText(c) + ")\n";
}

} // namespace

TReplayVerdict VerifyReplay(std::span<const std::uint8_t> bytes) {
    TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        TReplayVerdict verdict;
        verdict.Finding = "not played: " + reading.Error;
        verdict.Text = verdict.Finding + "\n";
        return verdict;
    }
    // Moved, not copied, into the overload that does the playing.
    return VerifyReplay(std::move(reading.Replay));
}

TReplayVerdict VerifyReplay(TReplay played) {
    TReplayVerdict verdict;
    // Declared before the session that is given them, so they are destroyed after it.
    TUnseenFrontEnd frontEnd;
    TFixedGlyphs glyphs;
    // The run's events are held once, by the session that plays them.
    TReplaySession run(frontEnd, glyphs, std::move(played));
    // `played` has been moved from; from here on the recorded run is read through the driver.
    const TReplay& replay = run.Driver().Replay();
    if (!run.Start()) {
        verdict.Finding = "not played: the game did not start";
        verdict.Text = verdict.Finding + "\n";
        return verdict;
    }
    TReplayDriver& driver = run.Driver();
    const TForm_Game& form = run.Session().Form();
    // Each stage's end is noted as it is fed: the stage it ended, its ticks.
    driver.StartRun();
    while (!driver.AllFed()) {
        driver.PlayUntil();
        const TReplayEvent& next = replay.Events[driver.Fed()];
        // A cleared stage's number has moved on to the next by then; the
        // run's last cleared stage is the one.
        const bool cleared = form.GameState == gsCleared || form.GameState == gsAllCleared;
        // Copied before FeedNext, which may take the game on to another stage, and kept only if
        // the event turns out to be a checkpoint.
        const TStageOutcome outcome{cleared ? form.RunLastStage : form.Stage, form.GameState,
                                    form.RunTicks};
        // A refused event ends the replay here; what was reached so far is still reported below.
        if (!driver.FeedNext()) break;
        if (next.Kind == TReplayEventKind::Checkpoint) verdict.Outcomes.push_back(outcome);
    }
    verdict.Ticks = form.RunTicks;
    verdict.Checkpoints = driver.Checkpoints();
    if (driver.Ended()) verdict.Replayed = driver.Replayed();
    // The first reason found stands: each test below runs only while `differs` is empty, so the
    // driver's own finding comes before a wrong result, a missing ending and the clock.
    std::string differs = driver.Differs();
    verdict.Text =
        ClaimLine("claimed:      ", replay.Claim) + ClaimLine("played again: ", verdict.Replayed);
    if (differs.empty() && !(verdict.Replayed == replay.Claim))
        differs = "differs: the result played again is not the one claimed";
    // Reached when claim and replay agree that there was no ending, which proves no result.
    if (differs.empty() && replay.Claim.Ending == TRunEnding::None)
        differs = "differs: the run never ended";
    // Comes last, so WatchOnly is set only for a run that agrees in everything else.
    if (differs.empty() && replay.Header.Interval <= 0) {
        verdict.WatchOnly = true;
        differs = "not verified: with Interval " + std::to_string(replay.Header.Interval) +
                  " its ticks took the player's clock, so it can be watched but not proven";
    }
    // A watch-only run has its reason in `differs` by now, so it too gets ReplayDiffers; callers
    // tell it apart by WatchOnly.
    verdict.Status = differs.empty() ? ReplayAgrees : ReplayDiffers;
    verdict.Finding = differs.empty() ? "verified" : differs;
    verdict.Text += verdict.Finding + "\n";
    return verdict;
}

bool ReplayHolds(std::span<const std::uint8_t> bytes) {
    // False for a watch-only run as well, since its status is ReplayDiffers.
    return VerifyReplay(bytes).Status == ReplayAgrees;
}

TVerifyAnswer VerifyArgument(const TRunArgument& argument) {
    TVerifyAnswer answer;
    std::vector<std::uint8_t> bytes;
    // On failure answer.Text holds what ReadRunArgument put there, and Status stays as
    // TVerifyAnswer sets it.
    if (!ReadRunArgument(argument, bytes, answer.Text)) {
        answer.ToErrorStream = true;
        return answer;
    }
    TReplayVerdict verdict = VerifyReplay(bytes);
    answer.Status = verdict.Status;
    answer.Text = std::move(verdict.Text);
    return answer;
}

} // namespace mirelvon
