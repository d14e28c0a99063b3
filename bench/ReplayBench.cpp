// Checking a recorded run against the plain tick loop, measured in the same
// run: a run of 30 attempts of 60 seconds (36,000 ticks of 50 ms, an arrow
// every half second) recorded once, then verified (read, played again on the
// front end without a window, every checkpoint and the claim compared),
// against the same keys and ticks driven through the same session with no
// reading and no comparing. Reported: ms per check, ns per tick, x_ticks
// (check / plain loop), x_played (the run's playing time / check time) and
// the replay's bytes per minute of play.
#include "platform/headless/Headless.h"
#include "platform/headless/ReplayCheck.h"
#include "records/Variables.h"
#include "session/ReplayFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace mirelvon {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

class Kept final : public IRunEvents {
  public:
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {}
    void RunRecorded(const TRunEnd&, const Bytes& replay) override { Replay = replay; }
    Bytes Replay;
};

// Thirty attempts at stage 1, each stood out to the end of its time with
// the dot stepping 10 pixels forward and back; then given up.
const Bytes& LongRun() {
    static const Bytes bytes = [] {
        ResetSettingsToDefaults();
        Kept kept;
        headless::THeadlessGame game({38, nullptr, &kept});
        game.Start();
        TSession& s = game.Session();
        game.Press(vkReturn);
        const int wiggle[] = {vkRight, vkLeft, vkLeft, vkRight};
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (attempt > 0) game.Press(vkReturn);
            game.Press(vkLeft); // standing still
            for (int i = 0; s.State() == gsPlaying; ++i) {
                game.Press(wiggle[i % 4]);
                const std::int64_t until = s.Form().RunTicks + 10;
                while (s.State() == gsPlaying && s.Form().RunTicks < until)
                    game.Advance();
            }
        }
        game.Press(vkEscape);
        if (s.State() == gsNameEntry) game.Press(vkReturn);
        ResetSettingsToDefaults();
        return kept.Replay;
    }();
    return bytes;
}

// The same keys at the same ticks through a session, nothing compared.
std::int64_t PlainTicks(const TReplay& replay) {
    headless::THeadlessGame game({replay.Header.Seed});
    game.Start();
    TSession& s = game.Session();
    TForm_Game& form = s.Form();
    LastStage = replay.Header.LastStage;
    GameTime = replay.Header.GameTime;
    Interval = replay.Header.Interval;
    form.Mode = replay.Header.Mode;
    form.Stage = replay.Header.StartStage;
    s.Key(vkReturn);
    for (const TReplayEvent& e : replay.Events) {
        while (form.RunTicks < e.Tick && form.GameState == gsPlaying) {
            game.Clock.Now = form.StartPhase != TStartPhase::None
                                 ? std::max(game.Clock.Now, form.StartPhaseEnds)
                                 : form.LastTick + Interval + 1;
            s.Idle();
        }
        if (e.Kind == TReplayEventKind::Key) s.Key(e.Key);
    }
    ResetSettingsToDefaults();
    return form.RunTicks;
}

double PlainNsPerRun(const TReplay& replay, int reps) {
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r)
        benchmark::DoNotOptimize(PlainTicks(replay));
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / reps;
}

void BM_PlainTickLoop(benchmark::State& state) {
    const TReplay replay = ReadReplay(LongRun()).Replay;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainTicks(replay));
}

void BM_VerifyLongRun(benchmark::State& state) {
    const Bytes& bytes = LongRun();
    const TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        state.SkipWithError(reading.Error.c_str());
        return;
    }
    const double plain = PlainNsPerRun(reading.Replay, 5);
    headless::TReplayVerdict verdict;
    const auto t0 = Clock::now();
    for (auto _ : state)
        verdict = headless::VerifyReplay(bytes);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    if (verdict.Status != headless::ReplayAgrees) {
        state.SkipWithError(verdict.Text.c_str());
        return;
    }
    const double ticks = static_cast<double>(verdict.Ticks);
    const double playedMs = ticks * reading.Replay.Header.Interval;
    state.counters["ticks"] = ticks;
    state.counters["ms_per_check"] = ns / 1e6;
    state.counters["ns_per_tick"] = ns / ticks;
    state.counters["x_ticks"] = ns / plain;
    state.counters["x_played"] = playedMs * 1e6 / ns;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["bytes_per_min"] = static_cast<double>(bytes.size()) / (playedMs / 60000.0);
}

BENCHMARK(BM_PlainTickLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLongRun)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
