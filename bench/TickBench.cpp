// The cost of a tick per pixel traced, at 1, 50 and 500 pixels a tick, beside
// a plain loop that reads and writes the same pixels (the floor), measured in
// the same run. Reported as "x_floor": tick time per pixel / floor time per pixel.
#include "TestSupport.h"
#include "game/Form_Game.h"
#include "records/MemorySettingsStore.h"
#include "records/Variables.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace mirelvon {
namespace {

using Clock = std::chrono::steady_clock;

// Reads then blackens pixels along a row, as the trace does, with no arithmetic.
double FloorNsPerPixel() {
    TPlayfield field(FieldWidth, FieldHeight);
    field.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
    std::uint64_t sum = 0;
    const int reps = 20000;
    const auto t0 = Clock::now();
    for (int r = 0; r < reps; ++r)
        for (std::int32_t x = 10; x < 510; ++x) {
            sum += field.PixelAt(x, 10 + (r & 7));
            field.SetPixel(x, 10 + (r & 7), clBlack);
        }
    benchmark::DoNotOptimize(sum);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    return ns / (static_cast<double>(reps) * 500.0);
}

const double& Floor() {
    static const double floor = FloorNsPerPixel();
    return floor;
}

void BM_FloorReadWrite(benchmark::State& state) {
    TPlayfield field(FieldWidth, FieldHeight);
    field.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
    const std::int32_t n = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::int32_t x = 11; x <= 10 + n; ++x) {
            sum += field.PixelAt(x, 10);
            field.SetPixel(x, 10, clBlack);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Tick(benchmark::State& state) {
    test::FakeClock clock;
    test::ScriptedRandom random;
    test::FixedPitchMeasurer measurer;
    TMemorySettingsStore store;
    TGameSettings settings;
    TForm_Game form(clock, random, measurer, store, settings);
    form.FormCreate();
    form.Canvas.FillRect(0, 0, FieldWidth, FieldHeight, clWhite);
    const std::int32_t speed = static_cast<std::int32_t>(state.range(0));
    // A slight slope so both coordinates go through the extended arithmetic.
    const TPoint velocity{speed, speed / 5};
    std::int64_t pixels = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        form.GameState = gsPlaying;
        form.RestTime = 1'000'000;
        form.CurPos = {10, 10};
        form.Speed = velocity;
        form.Tick();
        pixels += speed;
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    state.SetItemsProcessed(pixels);
    state.counters["ns_per_px"] = ns / static_cast<double>(pixels);
    state.counters["x_floor"] = ns / static_cast<double>(pixels) / Floor();
}

BENCHMARK(BM_FloorReadWrite)->Arg(500);
BENCHMARK(BM_Tick)->Arg(1)->Arg(50)->Arg(500);

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
