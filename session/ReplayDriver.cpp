// Driving a recorded run through a session.
#include "session/ReplayDriver.h"

#include "core/NumberFormat.h"

#include <algorithm>
#include <cstdio>

namespace mirelvon {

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

namespace {

std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

} // namespace

// Gathers the Elapsed values in file order, so that NextTickAt can look up a tick's milliseconds
// by its number.
TReplayDriver::TReplayDriver(TSession& session, TSteppedClock& clock, const TReplay& replay)
    : session_(session), clock_(clock), replay_(replay) {
    for (const TReplayEvent& e : replay_.Events)
        if (e.Kind == TReplayEventKind::Elapsed) elapsed_.push_back(e.Value);
}

void TReplayDriver::StartRun() {
    if (started_) return;
    const TReplayHeader& h = replay_.Header;
    TForm_Game& form = session_.Form();
    // The rules, mode and stage go in before Return is sent, so they are in place when the session
    // handles the key.
    form.Rules = {h.LastStage, h.GameTime, h.Interval};
    form.Mode = h.Mode;
    form.Stage = h.StartStage;
    session_.Key(vkReturn);
    started_ = true;
}

std::optional<std::int64_t> TReplayDriver::NextTickAt() const {
    const TForm_Game& form = session_.Form();
    if (form.GameState != gsPlaying) return std::nullopt;
    // The pause is tested before the start message. Taking the later of the two times keeps the
    // clock from being set back when the end has already passed.
    if (form.Paused) return std::max(clock_.Now, pauseEnds_);
    if (form.StartPhase != TStartPhase::None) return std::max(clock_.Now, form.StartPhaseEnds);
    // A tick runs on the first reading past LastTick + Interval.
    const std::int32_t interval = form.Rules.Interval;
    // With LastTick 1000 and Interval 50 the next tick falls at 1051.
    std::int64_t step = std::int64_t{interval} + 1;
    if (interval <= 0) {
        // Each tick took what the clock said, in order; the file has them
        // all, or the run stops here.
        const std::size_t tick = static_cast<std::size_t>(form.RunTicks);
        // RunTicks counts the ticks already run, so it is also the index of the next one: after
        // three ticks, elapsed_[3] is wanted.
        if (tick >= elapsed_.size()) return std::nullopt;
        step = std::max(step, elapsed_[tick]);
    }
    return form.LastTick + step;
}

// Jumps the clock from one due moment to the next and lets the session act there. CheckNext or
// FeedNext then decides whether the place reached is the event's.
bool TReplayDriver::PlayUntil(std::int64_t until) {
    const TForm_Game& form = session_.Form();
    while (!AllFed() && !ended_ && !Astray() && Before(replay_.Events[next_])) {
        const std::optional<std::int64_t> at = NextTickAt();
        if (!at) break;
        // The clock is left alone when the next moment lies past `until`, so a later call goes on
        // from the same state.
        if (*at > until) return false;
        clock_.Now = *at;
        if (form.Paused)
            session_.Pause(); // the pause is over: the stage goes on where it stopped
        else
            session_.Idle();
    }
    return true;
}

bool TReplayDriver::Before(const TReplayEvent& e) const {
    const TForm_Game& form = session_.Form();
    if (form.Paused) return true;
    if (e.Kind == TReplayEventKind::Pause && form.GameState == gsPlaying &&
        form.StartPhase != TStartPhase::None)
        return true;
    // A run already past the event's tick also gives false; the loop in PlayUntil stops and
    // CheckNext reports the mismatch.
    return form.RunTicks < e.Tick;
}

void TReplayDriver::Follow(std::int64_t until) {
    const TForm_Game& form = session_.Form();
    std::int64_t latest = until;
    if (form.GameState == gsPlaying) {
        // A clock-timed tick would take whatever time passed: the clock
        // waits where the last one left it.
        if (form.StartPhase == TStartPhase::None && form.Rules.Interval <= 0) return;
        const std::optional<std::int64_t> at = NextTickAt();
        // Stops one millisecond short of the due moment, so that reaching it is left to PlayUntil:
        // a tick due at 1051 lets the clock go to 1050.
        if (at) latest = std::min(latest, *at - 1);
    }
    // An `until` earlier than the present leaves the clock where it is.
    clock_.Now = std::max(clock_.Now, latest);
}

std::string TReplayDriver::Where(const TReplayEvent& e) const {
    return "checkpoint " + std::to_string(checkpoints_ + 1) + " (tick " + std::to_string(e.Tick) +
           ")";
}

bool TReplayDriver::CheckNext() {
    if (AllFed() || Astray()) return false;
    const TReplayEvent& e = replay_.Events[next_];
    const TForm_Game& form = session_.Form();
    // The tick must match exactly: too few ticks run, too many, or a run that has ended all count
    // as a difference. Once differs_ is set, Astray holds and nothing more is fed.
    if (form.RunTicks != e.Tick || ended_) {
        differs_ =
            "differs before " + Where(e) + ": the run played again " +
            (ended_ ? std::string("had ended") : "stands at " + OutcomeName(form.GameState)) +
            " at tick " + std::to_string(form.RunTicks);
        return false;
    }
    return true;
}

bool TReplayDriver::FeedNext() {
    if (!CheckNext()) return false;
    const TReplayEvent& e = replay_.Events[next_];
    TForm_Game& form = session_.Form();
    if (e.Kind == TReplayEventKind::Key) {
        session_.Key(e.Key);
        // The recorder closes the run with the key that leaves it.
        if (!session_.Recorder().Recording()) {
            ended_ = true;
            // The claim worked out by this session's own recorder is kept, so a caller can compare
            // it with the one in the file.
            replayed_ = session_.Recorder().Replay().Claim;
        }
    } else if (e.Kind == TReplayEventKind::Checkpoint) {
        // The state, score and field are compared as they stand before any later event is fed; one
        // mismatch of the three is enough to stop the run.
        const std::uint32_t sum = FieldChecksum(form.Canvas);
        if (form.GameState != e.Outcome || form.Score != e.Value || sum != e.FieldSum) {
            differs_ = "differs at " + Where(e) + ": recorded " + OutcomeName(e.Outcome) +
                       ", score " + FormatN(std::int64_t{e.Value}) + ", field " + Hex(e.FieldSum) +
                       "; played again " + OutcomeName(form.GameState) + ", score " +
                       FormatN(std::int64_t{form.Score}) + ", field " + Hex(sum);
            return false;
        }
        ++checkpoints_;
    } else if (e.Kind == TReplayEventKind::Pause) {
        // The player's pause, as it came; it ends before the next event.
        session_.Pause();
        // The session may not have taken the pause in its present state; the recording says it
        // did, so that is a difference.
        if (!form.Paused) {
            differs_ = "differs before " + Where(e) + ": a pause where the run played again " +
                       "stands at " + OutcomeName(form.GameState);
            return false;
        }
        // NextTickAt gives this moment while the session is paused, and PlayUntil then calls Pause
        // a second time to go on.
        pauseEnds_ = clock_.Now + pauseMs_;
    }
    // An Elapsed event has no branch above: its value was gathered by the constructor, so it is
    // passed over once its tick is reached.
    ++next_;
    return true;
}

TSessionParts TReplaySession::Parts(IFrontEnd& frontEnd, const IGlyphSource& glyphs, IClock& clock,
                                    ISettingsStore& store, std::uint64_t seed,
                                    const TNumberSeparators& numbers, const TPictureLook& look) {
    TSessionParts parts;
    parts.FrontEnd = &frontEnd;
    parts.Clock = &clock;
    parts.Glyphs = &glyphs;
    parts.Store = &store;
    parts.Seeds = TRunSeeds(seed);
    parts.PlaysAgain = true;
    parts.Numbers = numbers;
    parts.Look = look;
    return parts;
}

// The members are built in the order they are declared, so the store and clock exist before the
// session that points to them. The seed is read from replay_, since the parameter has been moved
// from by then.
TReplaySession::TReplaySession(IFrontEnd& frontEnd, const IGlyphSource& glyphs, TReplay replay,
                               const TNumberSeparators& numbers, const TPictureLook& look)
    : replay_(std::move(replay)),
      session_(Parts(frontEnd, glyphs, clock_, store_, replay_.Header.Seed, numbers, look)),
      driver_(session_, clock_, replay_) {}

} // namespace mirelvon
