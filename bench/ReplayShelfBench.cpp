// Listing the desktop's replays folder when it holds what anyone who may
// write there could plant: 300 sparse 64 MiB files named as runs (a few KB on
// the disk), and 100,000 small runs. The floor, measured in the same run, is
// a plain listing of the same folder that looks at each name itself;
// x_floor is a list's time over it. "Fresh" is a shelf's first list
// (each run's first and last bytes read), "Known" a list by a shelf that has
// listed the folder before, as at every run's end and every press of 1 to 5.
#include "game/Rules.h"
#include "platform/disk/ReplayShelfDisk.h"
#include "session/ReplayFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace mirelvon {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string MazeRun(std::int32_t score) {
    TReplay r;
    r.Header.RulesVersion = RulesVersion;
    r.Header.GameVersion = "1";
    r.Claim = {TRunEnding::GaveUp, score, 1, 2, mdMaze};
    const std::vector<std::uint8_t> bytes = WriteReplay(r);
    return std::string(bytes.begin(), bytes.end());
}

// A folder of `count` runs, each cut or stretched to `size` bytes (0: as
// written).
struct TBenchFolder {
    fs::path Dir;
    TBenchFolder(int count, std::uint64_t size) {
        std::random_device seed;
        Dir = fs::temp_directory_path() / ("mirelvon-bench-" + std::to_string(seed()));
        fs::create_directories(Dir / "replays");
        for (int i = 1; i <= count; ++i) {
            const fs::path p = Folder() / ShelfFileName(static_cast<std::uint64_t>(i),
                                                        {TRunEnding::GaveUp, i, 1, 2, mdMaze});
            std::ofstream(p, std::ios::binary) << MazeRun(i);
            if (size != 0) fs::resize_file(p, size);
        }
    }
    ~TBenchFolder() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    fs::path Folder() const { return Dir / "replays"; }
    fs::path Settings() const { return Dir / "Mirelvon.ini"; }
};

std::size_t PlainList(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::error_code ec;
        n += fs::symlink_status(e.path(), ec).type() == fs::file_type::regular ? 1 : 0;
    }
    return n;
}

// The median of several plain listings.
double FloorSeconds(const fs::path& folder) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(PlainList(folder));
        t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

const TBenchFolder& Sparse() {
    static const TBenchFolder folder(300, 64ull << 20);
    return folder;
}
const TBenchFolder& Many() {
    static const TBenchFolder folder(100000, 0);
    return folder;
}
const TBenchFolder& Of(int kind) {
    return kind == 0 ? Sparse() : Many();
}

void Report(benchmark::State& state, double seconds, double floor, std::size_t runs) {
    state.counters["x_floor"] = seconds / static_cast<double>(state.iterations()) / floor;
    state.counters["runs"] = static_cast<double>(runs);
}

void FloorList(benchmark::State& state) {
    const TBenchFolder& f = Of(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainList(f.Folder()));
}

void FreshList(benchmark::State& state) {
    const TBenchFolder& f = Of(static_cast<int>(state.range(0)));
    const double floor = FloorSeconds(f.Folder());
    double seconds = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        TDiskReplayShelf shelf(f.Folder(), f.Settings(), nullptr, nullptr);
        const auto t0 = Clock::now();
        runs = shelf.KeptRuns(TScoreRanks{}).size();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    Report(state, seconds, floor, runs);
}

void KnownList(benchmark::State& state) {
    const TBenchFolder& f = Of(static_cast<int>(state.range(0)));
    const double floor = FloorSeconds(f.Folder());
    TDiskReplayShelf shelf(f.Folder(), f.Settings(), nullptr, nullptr);
    shelf.KeptRuns(TScoreRanks{});
    double seconds = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        runs = shelf.KeptRuns(TScoreRanks{}).size();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    Report(state, seconds, floor, runs);
}

// Arg 0: 300 sparse 64 MiB files; 1: 100,000 small runs.
BENCHMARK(FloorList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FreshList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(KnownList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
