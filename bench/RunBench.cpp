// Whole runs through the front end without a window: the title's Return, the
// start messages, every tick with its frame painted, the failure, giving up
// and the ranking, for each layout mode. Beside them the floor, measured in
// the same run: one plain pass that reads and writes every pixel of a frame
// of the window's size. Reported as "x_floor": the time of one step of the
// game (a tick and its frame) / the floor's time for one whole frame.
#include "platform/headless/Headless.h"
#include "records/Variables.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace mirelvon {
namespace {

using Clock = std::chrono::steady_clock;

double FloorNsPerFrame(int reps) {
    const std::size_t pixels =
        static_cast<std::size_t>(FormClientWidth) * (HeadHeight + FieldHeight);
    std::vector<TColor> frame(pixels, clWhite);
    std::uint64_t sum = 0;
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r)
        for (std::size_t i = 0; i < pixels; ++i) {
            sum += frame[i];
            frame[i] = static_cast<TColor>(r);
        }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(frame.data());
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    return ns / reps;
}

const double& Floor() {
    static const double floor = FloorNsPerFrame(2000);
    return floor;
}

void BM_FloorFrame(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FloorNsPerFrame(1));
}

// Plays one run from the title back to the title; returns the steps taken.
std::int64_t PlayRun(headless::THeadlessGame& game) {
    TSession& s = game.Session();
    std::int64_t steps = 0;
    game.Press(vkReturn);
    while (s.State() != gsTitle) {
        switch (s.State()) {
        case gsPlaying:
            while (s.State() == gsPlaying && game.Advance())
                ++steps;
            break;
        case gsFailed:
            game.Press(vkEscape);
            break;
        default: // the next stage, the last one's Return, the name kept
            game.Press(vkReturn);
            break;
        }
    }
    return steps;
}

void BM_WholeRun(benchmark::State& state) {
    headless::THeadlessGame game({38});
    game.Start();
    for (int i = 0; i < state.range(0); ++i)
        game.Press(vkDown); // Normal, Cross, Maze, Random
    std::int64_t steps = 0;
    const auto t0 = Clock::now();
    for (auto _ : state)
        steps += PlayRun(game);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    state.SetItemsProcessed(steps);
    state.counters["steps_per_run"] =
        static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["ns_per_step"] = ns / static_cast<double>(steps);
    state.counters["x_floor"] = ns / static_cast<double>(steps) / Floor();
}

BENCHMARK(BM_FloorFrame);
BENCHMARK(BM_WholeRun)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
