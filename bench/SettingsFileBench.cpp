// The settings file near its 64 MiB cap, against a plain read of the same
// file in the same run: loading it (read, parse, settings and ranking taken)
// and saving it (read again under the lock, merge, write, flush). Two kinds
// of file: 63 MiB of blank lines, and 63 MiB of keys the game does not know
// in a section of their own. Read the ratio of Load to PlainRead; the
// peak_rss counter is the process's high-water mark after the benchmark.
#include "platform/disk/DiskSettingsStore.h"
#include "records/Settings.h"
#include "records/SettingsText.h"
#include "records/Variables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace mirelvon {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t FileSize = 63u * 1024 * 1024;

std::string BlankLines() {
    std::string text = "[Basic]\r\nLastStage=12\r\n";
    text.append(FileSize - text.size(), '\n');
    return text;
}

std::string ForeignKeys() {
    std::string text = "[Basic]\r\nLastStage=12\r\n[Notes]\r\n";
    for (std::size_t i = 0; text.size() < FileSize; ++i)
        text += "k" + std::to_string(i) + "=v\r\n";
    return text;
}

struct TBenchFile {
    fs::path Dir;
    TSettingsPlace Place;
    explicit TBenchFile(const std::string& bytes) {
        std::random_device seed;
        Dir = fs::temp_directory_path() / ("mirelvon-bench-" + std::to_string(seed()));
        fs::create_directories(Dir);
        Place = {Dir, {}};
        std::ofstream(Dir / SettingsFileName, std::ios::binary) << bytes;
    }
    ~TBenchFile() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    fs::path File() const { return Dir / SettingsFileName; }
};

void PeakRss(benchmark::State& state) {
#ifndef _WIN32
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
#else
    (void)state;
#endif
}

const std::string& Content(int kind) {
    static const std::string blank = BlankLines();
    static const std::string keys = ForeignKeys();
    return kind == 0 ? blank : keys;
}

void PlainRead(benchmark::State& state) {
    const TBenchFile file(Content(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.File().string().c_str(), "rb");
        std::string bytes(static_cast<std::size_t>(fs::file_size(file.File())), '\0');
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.File())));
    PeakRss(state);
}

void Load(benchmark::State& state) {
    const TBenchFile file(Content(static_cast<int>(state.range(0))));
    TGameSettings game;
    for (auto _ : state) {
        const std::string message = LoadSettings(file.Place, game);
        if (!message.empty() || game.Rules.LastStage != 12) state.SkipWithError("not read");
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.File())));
    PeakRss(state);
}

void Save(benchmark::State& state) {
    const TBenchFile file(Content(static_cast<int>(state.range(0))));
    TGameSettings game;
    LoadSettings(file.Place, game);
    for (auto _ : state) {
        std::int32_t& gameTime = game.Rules.GameTime;
        if (++gameTime > 180) gameTime = 5;
        SaveSettings(file.Place, game);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fs::file_size(file.File())));
    PeakRss(state);
}

// 0: blank lines, 1: foreign keys.
BENCHMARK(PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace mirelvon

BENCHMARK_MAIN();
