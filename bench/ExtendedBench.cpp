// Extended against the machine's own long double, in the same run: the dot's
// trace (one multiply and one RoundOff per pixel per axis) and each operation
// alone. The long double loops are the floor; read the ratio of the pairs.
#include "core/Extended.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace mirelvon {
namespace {

constexpr std::int32_t Steps = 540; // a move across the whole field

// The trace's step: a single-precision quotient widened to extended.
float Step() {
    return (Extended::FromInt(-5) / Extended::FromInt(6)).ToFloat();
}

void TraceLongDouble(benchmark::State& state) {
    const long double sx = Step();
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t i = 1; i <= Steps; ++i) {
            const long double v = static_cast<long double>(i) * sx;
            sum +=
                v >= 0 ? static_cast<std::int64_t>(v + 0.5L) : static_cast<std::int64_t>(v - 0.5L);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Steps);
}
BENCHMARK(TraceLongDouble);

void TraceExtended(benchmark::State& state) {
    const Extended sx = Extended::FromFloat(Step());
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::int32_t i = 1; i <= Steps; ++i)
            sum += RoundOff(Extended::FromInt(i) * sx);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Steps);
}
BENCHMARK(TraceExtended);

// Operands with full 64-bit significands, so no short cut applies.
std::vector<Extended> Operands() {
    std::vector<Extended> v;
    std::uint64_t s = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 256; ++i) {
        s = s * 6364136223846793005u + 1442695040888963407u;
        v.push_back(Extended::FromBits((s & 1) != 0, static_cast<std::uint16_t>(16383 + (s >> 58)),
                                       s | (std::uint64_t{1} << 63)));
    }
    return v;
}

long double ToLongDouble(Extended e) {
    // Through double: the loop's cost is the point here, not its last bits.
    return static_cast<long double>(e.ToDouble());
}

template <class Op> void BinaryExtended(benchmark::State& state, Op op) {
    const std::vector<Extended> v = Operands();
    for (auto _ : state)
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            benchmark::DoNotOptimize(op(v[i], v[i + 1]));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size() - 1));
}

template <class Op> void BinaryLongDouble(benchmark::State& state, Op op) {
    std::vector<long double> v;
    for (Extended e : Operands())
        v.push_back(ToLongDouble(e));
    for (auto _ : state)
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            benchmark::DoNotOptimize(op(v[i], v[i + 1]));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(v.size() - 1));
}

BENCHMARK_CAPTURE(BinaryLongDouble, Add, [](long double a, long double b) { return a + b; });
BENCHMARK_CAPTURE(BinaryExtended, Add, [](Extended a, Extended b) { return a + b; });
BENCHMARK_CAPTURE(BinaryLongDouble, Sub, [](long double a, long double b) { return a - b; });
BENCHMARK_CAPTURE(BinaryExtended, Sub, [](Extended a, Extended b) { return a - b; });
BENCHMARK_CAPTURE(BinaryLongDouble, Mul, [](long double a, long double b) { return a * b; });
BENCHMARK_CAPTURE(BinaryExtended, Mul, [](Extended a, Extended b) { return a * b; });
BENCHMARK_CAPTURE(BinaryLongDouble, Div, [](long double a, long double b) { return a / b; });
BENCHMARK_CAPTURE(BinaryExtended, Div, [](Extended a, Extended b) { return a / b; });

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
