// How long each layout takes to build at stages 1, 30 and 100, as a multiple
// of one plain fill of the 540 x 280 raster measured in the same run: absolute
// times on shared machines drift, ratios less so. "x_fill" compares the CPU
// time of this thread, which other programs on the machine hardly disturb;
// "x_fill_wall" compares elapsed time.
#include "core/GameRandom.h"
#include "core/Playfield.h"
#include "stages/Builders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <time.h>

namespace {

using namespace mirelvon;
using Clock = std::chrono::steady_clock;

// One plain fill of the raster, measured at start-up.
double FillCpuSeconds = 0;
double FillWallSeconds = 0;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct TStamp {
    double Cpu = ThreadCpuSeconds();
    Clock::time_point Wall = Clock::now();
};

void FillOnce(TPlayfield& f) {
    f.FillRect(0, 0, f.Width(), f.Height(), clWhite);
    benchmark::DoNotOptimize(f.Pixels().data());
    benchmark::ClobberMemory();
}

// The floor: the median of several batches of plain fills, each long enough
// to dwarf the clocks' resolution.
void MeasureFill() {
    TPlayfield f(FieldWidth, FieldHeight);
    std::int64_t batch = 16;
    for (;;) {
        const auto t0 = Clock::now();
        for (std::int64_t i = 0; i < batch; ++i)
            FillOnce(f);
        if (Clock::now() - t0 > std::chrono::milliseconds(20)) break;
        batch *= 2;
    }
    std::vector<double> cpu, wall;
    for (int round = 0; round < 9; ++round) {
        const TStamp t0;
        for (std::int64_t i = 0; i < batch; ++i)
            FillOnce(f);
        cpu.push_back((ThreadCpuSeconds() - t0.Cpu) / static_cast<double>(batch));
        wall.push_back(std::chrono::duration<double>(Clock::now() - t0.Wall).count() /
                       static_cast<double>(batch));
    }
    std::nth_element(cpu.begin(), cpu.begin() + 4, cpu.end());
    std::nth_element(wall.begin(), wall.begin() + 4, wall.end());
    FillCpuSeconds = cpu[4];
    FillWallSeconds = wall[4];
}

void ReportRatio(benchmark::State& state, const TStamp& start) {
    const double n = static_cast<double>(state.iterations());
    state.counters["x_fill"] = (ThreadCpuSeconds() - start.Cpu) / n / FillCpuSeconds;
    state.counters["x_fill_wall"] =
        std::chrono::duration<double>(Clock::now() - start.Wall).count() / n / FillWallSeconds;
}

void BM_Fill(benchmark::State& state) {
    TPlayfield f(FieldWidth, FieldHeight);
    const TStamp start;
    for (auto _ : state)
        FillOnce(f);
    ReportRatio(state, start);
}
BENCHMARK(BM_Fill);

void BM_Build(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    const auto stage = static_cast<std::int32_t>(state.range(1));
    state.SetLabel(ModeName(mode));
    TPlayfield f(FieldWidth, FieldHeight);
    TGameRandom random(20240601); // a new layout every iteration
    const TStamp start;
    for (auto _ : state) {
        const TPoint p = BuildLayout(f, random, stage, mode);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    ReportRatio(state, start);
}
BENCHMARK(BM_Build)
    ->ArgNames({"mode", "stage"})
    ->ArgsProduct({{mdNormal, mdCross, mdMaze}, {1, 30, 100}});

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MeasureFill();
    benchmark::AddCustomContext("fill_floor_cpu_us", std::to_string(FillCpuSeconds * 1e6));
    benchmark::AddCustomContext("fill_floor_wall_us", std::to_string(FillWallSeconds * 1e6));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
