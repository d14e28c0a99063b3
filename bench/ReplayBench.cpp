// Checking a recorded run against the plain tick loop, measured in the same
// run: a run of 30 attempts of 60 seconds (36,000 ticks of 50 ms, an arrow
// every half second) recorded once, then verified (read, played again on the
// front end without a window, every checkpoint and the claim compared),
// against the same keys and ticks driven through the same session with no
// reading and no comparing. Reported: ms per check, ns per tick, x_ticks
// (check / plain loop), x_played (the run's playing time / check time) and
// the replay's bytes per minute of play.
//
// Then the worst a replay from outside may ask for: runs recorded through a
// session at the bounds of ReplayFormat.h (the most ticks, the most events,
// the most stage outcomes, and all three at once), each verified, with the
// time it took and the peak of the heap while it ran (every allocation of
// this program counted, the file's own bytes included).
#include "CountedHeap.h"
#include "platform/headless/Headless.h"
#include "records/Variables.h"
#include "session/ReplayFormat.h"
#include "session/RunVerdict.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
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
    void RunRecorded(const TRunEnd&, const Bytes& replay, const TScoreRanks&) override {
        Replay = replay;
    }
    Bytes Replay;
};

// Thirty attempts at stage 1, each stood out to the end of its time with
// the dot stepping 10 pixels forward and back; then given up.
const Bytes& LongRun() {
    static const Bytes bytes = [] {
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
    form.Rules = {replay.Header.LastStage, replay.Header.GameTime, replay.Header.Interval};
    form.Mode = replay.Header.Mode;
    form.Stage = replay.Header.StartStage;
    s.Key(vkReturn);
    for (const TReplayEvent& e : replay.Events) {
        while (form.RunTicks < e.Tick && form.GameState == gsPlaying) {
            game.Clock.Now = form.StartPhase != TStartPhase::None
                                 ? std::max(game.Clock.Now, form.StartPhaseEnds)
                                 : form.LastTick + form.Rules.Interval + 1;
            s.Idle();
        }
        if (e.Kind == TReplayEventKind::Key) s.Key(e.Key);
    }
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
    TReplayVerdict verdict;
    const auto t0 = Clock::now();
    for (auto _ : state)
        verdict = VerifyReplay(bytes);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    if (verdict.Status != ReplayAgrees) {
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

// A one-stage run of `attempts` attempts at stage 1, recorded through the
// session as the player would play it: on each, the dot stopped and then
// `keys` arrow presses (Up and Down in turn, an even number: the dot stays)
// while "Ready" shows, the
// stage stood out until its time ends (GameTime / Interval ticks), Return
// to retry; then given up. Ticks run without frames, as a check runs them.
Bytes Attempts(int attempts, int keys, std::int32_t gameTime, std::int32_t interval) {
    Kept kept;
    headless::THeadlessGame game({38, nullptr, &kept});
    game.Start();
    TSession& s = game.Session();
    TForm_Game& form = s.Form();
    form.Rules = {1, gameTime, interval};
    s.Key(vkReturn);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) s.Key(vkReturn);
        s.Key(vkLeft);
        for (int k = 0; k < keys; ++k)
            s.Key(k % 2 == 0 ? vkUp : vkDown);
        while (form.GameState == gsPlaying) {
            game.Clock.Now = form.StartPhase != TStartPhase::None
                                 ? std::max(game.Clock.Now, form.StartPhaseEnds)
                                 : form.LastTick + form.Rules.Interval + 1;
            s.Idle();
        }
    }
    s.Key(vkEscape);
    if (s.State() == gsNameEntry) s.Key(vkReturn);
    return kept.Replay;
}

struct TWorst {
    const char* Name;
    int Attempts, Keys;
    std::int32_t GameTime, Interval;
};

// Each at a bound of ReplayFormat.h: ticks (attempts of 180 s at 1 ms),
// events (arrows on Ready), stage outcomes (attempts of 5 ticks), and all
// three at once.
constexpr std::int64_t TicksPerLongAttempt = 180'000;
constexpr std::int64_t TicksPerShortAttempt = 5;
const TWorst Worst[] = {
    {"ticks", static_cast<int>(ReplayMaxTicks / TicksPerLongAttempt), 0, 180, 1},
    {"events", 1, static_cast<int>(ReplayMaxEvents) - 4, 60, 1000},
    {"checkpoints", static_cast<int>(ReplayMaxCheckpoints), 0, 5, 1000},
    {"all", static_cast<int>(ReplayMaxCheckpoints),
     static_cast<int>((ReplayMaxEvents - 3 * ReplayMaxCheckpoints) / ReplayMaxCheckpoints / 2 * 2),
     static_cast<std::int32_t>(ReplayMaxTicks / ReplayMaxCheckpoints * 50 / 1000), 50},
};

void BM_VerifyWorst(benchmark::State& state) {
    const TWorst& w = Worst[state.range(0)];
    state.SetLabel(w.Name);
    const Bytes bytes = Attempts(w.Attempts, w.Keys, w.GameTime, w.Interval);
    // MIRELVON_WORST_DIR=DIR keeps each as DIR/worst-NAME.mrv, for a check
    // of the real program (/usr/bin/time -v mirelvon --verify FILE).
    if (const char* dir = std::getenv("MIRELVON_WORST_DIR")) {
        std::ofstream(std::string(dir) + "/worst-" + w.Name + ".mrv", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        state.SkipWithError(("the worst replay is refused: " + reading.Error).c_str());
        return;
    }
    std::size_t events = reading.Replay.Events.size(), checkpoints = 0;
    for (const TReplayEvent& e : reading.Replay.Events)
        checkpoints += e.Kind == TReplayEventKind::Checkpoint;
    TReplayVerdict verdict;
    std::size_t peak = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        HeapPeak = HeapInUse.load();
        verdict = VerifyReplay(bytes);
        peak = std::max(peak, HeapPeak.load() - HeapInUse.load() + bytes.size());
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                      static_cast<double>(state.iterations());
    if (verdict.Status != ReplayAgrees) {
        state.SkipWithError(verdict.Text.c_str());
        return;
    }
    state.counters["ticks"] = static_cast<double>(verdict.Ticks);
    state.counters["events"] = static_cast<double>(events);
    state.counters["checkpoints"] = static_cast<double>(checkpoints);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["s_per_check"] = ns / 1e9;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["ns_per_tick"] = ns / static_cast<double>(verdict.Ticks);
}

BENCHMARK(BM_PlainTickLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLongRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyWorst)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
