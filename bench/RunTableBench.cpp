// A table of 1,000 typical runs checked with one worker and with a worker
// for every core, in the same run: runs per second for each, the ratio
// (the one-worker rate is the floor), and the peak of the heap while the
// table is made (every allocation counted, the inputs' bytes left out).
// A typical run: Normal from stage 1, arrows now and then until a wall or
// the time ends the stage, a retry, and a give-up after the third failure;
// each of its own seed.
#include "CountedHeap.h"
#include "SessionFixture.h"
#include "platform/headless/Headless.h"
#include "session/RunTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace mirelvon {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t TableRuns = 1000;

Bytes TypicalRun(std::uint64_t seed) {
    test::KeptReplays kept;
    headless::THeadlessGame game({seed, nullptr, &kept});
    game.Start();
    TSession& s = game.Session();
    game.Press(vkReturn);
    const int arrows[] = {vkDown, vkRight, vkUp, vkRight, vkDown, vkLeft, vkUp};
    for (int failures = 0, attempt = 0; s.State() == gsPlaying; ++attempt) {
        for (int i = 0; s.State() == gsPlaying; ++i) {
            game.Press(arrows[(i + attempt) % 7]);
            const std::int64_t until = s.Form().RunTicks + 6 + i % 5;
            while (s.State() == gsPlaying && s.Form().RunTicks < until)
                game.Advance();
        }
        // A retry after a failure, the next stage after a goal; the third
        // failure is given up.
        if (s.State() == gsFailed && ++failures == 3)
            game.Press(vkEscape);
        else
            game.Press(vkReturn);
    }
    if (s.State() == gsNameEntry) game.Press(vkReturn);
    return kept.Replays.empty() ? Bytes{} : kept.Replays.back();
}

class TRunsInMemory final : public IRunInputs {
  public:
    std::vector<Bytes> Runs;
    std::size_t Count() const override { return Runs.size(); }
    std::string Shown(std::size_t i) const override { return "run-" + std::to_string(i) + ".mrv"; }
    bool Read(std::size_t i, Bytes& bytes, std::string&) const override {
        bytes = Runs[i];
        return true;
    }
};

const TRunsInMemory& Typical() {
    static const TRunsInMemory runs = [] {
        TRunsInMemory r;
        for (std::uint64_t seed = 1; r.Runs.size() < TableRuns; ++seed)
            r.Runs.push_back(TypicalRun(seed));
        return r;
    }();
    return runs;
}

struct TTimed {
    double RunsPerSecond = 0;
    double PeakMB = 0;
    std::size_t Verified = 0;
};

TTimed CheckTable(unsigned workers) {
    const TRunsInMemory& runs = Typical();
    TCheckOptions options;
    options.Workers = workers;
    HeapPeak = HeapInUse.load();
    const std::size_t before = HeapInUse.load();
    const auto t0 = std::chrono::steady_clock::now();
    const TRunTable table = CheckRuns(runs, options);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    TTimed timed;
    timed.RunsPerSecond = static_cast<double>(runs.Count()) / s;
    timed.PeakMB = static_cast<double>(HeapPeak.load() - before) / 1e6;
    timed.Verified = table.Counts.Verified;
    return timed;
}

void BM_TableOfTypicalRuns(benchmark::State& state) {
    Typical();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    TTimed one, all;
    // Each table is made from a thread of its own, so that neither works in
    // the heap the typical runs were recorded in (the calling thread's),
    // which would slow the one-worker table alone.
    const auto fresh = [](unsigned workers) {
        TTimed timed;
        std::thread([&] { timed = CheckTable(workers); }).join();
        return timed;
    };
    for (auto _ : state) {
        one = fresh(1);
        all = fresh(cores);
    }
    if (one.Verified != TableRuns || all.Verified != TableRuns) {
        state.SkipWithError("a typical run did not verify");
        return;
    }
    state.counters["runs"] = static_cast<double>(TableRuns);
    state.counters["workers"] = cores;
    state.counters["runs_per_s_1"] = one.RunsPerSecond;
    state.counters["runs_per_s_all"] = all.RunsPerSecond;
    state.counters["x_all"] = all.RunsPerSecond / one.RunsPerSecond;
    state.counters["peak_MB_1"] = one.PeakMB;
    state.counters["peak_MB_all"] = all.PeakMB;
}

BENCHMARK(BM_TableOfTypicalRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
