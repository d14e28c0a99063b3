// Fuzzes the settings file with any bytes at all. Beyond "no crash, no
// sanitizer report", it checks what the game relies on: a file comes out
// byte for byte when nothing is written into it; after loading, the settings
// are in range; what a save writes reads back the same; loading from disk
// gives what loading from the bytes gives; names always show as valid UTF-8;
// a ranking merged with itself stays as it is.
#include "platform/disk/DiskSettingsStore.h"
#include "records/AnsiText.h"
#include "records/IniFile.h"
#include "records/Ranking.h"
#include "records/Settings.h"
#include "records/SettingsText.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using namespace mirelvon;
namespace fs = std::filesystem;

struct TSnapshot {
    std::int32_t LastStage, GameTime, Interval;
    std::string LastName;
    std::array<TScoreRank, RankCount> Ranks;
    TWindowSettings Window;
    bool operator==(const TSnapshot&) const = default;
};

TSnapshot Take(const TGameSettings& g) {
    return {g.Rules.LastStage,  g.Rules.GameTime,     g.Rules.Interval,
            g.Records.LastName, g.Records.ScoreRanks, g.Records.WindowSettings};
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "settings fuzzer: %s\n", what);
    std::abort();
}

// A name the file gives back as it was written: no blanks at either end and
// no enclosing quotes (those the reading rule drops).
bool Stable(const std::string& name) {
    return IniValueText(name) == name;
}

void CheckUtf8(const std::string& u) {
    for (std::size_t i = 0; i < u.size();) {
        const unsigned char c = static_cast<unsigned char>(u[i]);
        const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (len == 0 || i + len > u.size()) Fail("not UTF-8");
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(u[i + k]) & 0xC0) != 0x80) Fail("not UTF-8");
        i += len;
    }
}

fs::path scratchDir;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (fs::temp_directory_path() / "mirelvon-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) Fail("no scratch folder");
    scratchDir = tmpl;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(scratchDir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (TIniDocument(bytes).Text() != bytes)
        Fail("an unchanged file did not come out as it went in");
    CheckUtf8(AnsiToUtf8(std::string(bytes)));

    TGameSettings game;
    ReadSettingsText(bytes, game);
    if (game.Rules.LastStage < 1 || game.Rules.LastStage > 100) Fail("LastStage out of range");
    if (game.Rules.GameTime < 5 || game.Rules.GameTime > 180) Fail("GameTime out of range");
    if (game.Records.LastName.size() > 3) Fail("LastName longer than three");
    for (std::int32_t n = 1; n <= 5; ++n)
        CheckUtf8(AnsiToUtf8(
            FormatRankLine(n, game.Records.ScoreRanks[static_cast<std::size_t>(n - 1)])));
    const TSnapshot loaded = Take(game);
    // A copy that added nothing, saving over a file nobody changed, saves
    // the ranking it read, whatever that is.
    if (MergeRanking(loaded.Ranks, loaded.Ranks, game.Records.LoadedScoreRanks) != loaded.Ranks)
        Fail("merging a ranking with itself changed it");

    // Saving over the file and loading again restores everything.
    const std::string saved = WriteSettingsText(bytes, game);
    TGameSettings again;
    ReadSettingsText(saved, again);
    const TSnapshot reloaded = Take(again);
    bool allStable = Stable(loaded.LastName);
    if (reloaded.LastStage != loaded.LastStage || reloaded.GameTime != loaded.GameTime ||
        reloaded.Interval != loaded.Interval)
        Fail("a setting changed on the way through the file");
    if (Stable(loaded.LastName) && reloaded.LastName != loaded.LastName) Fail("LastName changed");
    if (!(reloaded.Window == loaded.Window))
        Fail("a window setting changed on the way through the file");
    if (loaded.Window.Scale < 0) Fail("a negative window scale");
    for (std::size_t n = 0; n < RankCount; ++n) {
        TScoreRank want = loaded.Ranks[n], got = reloaded.Ranks[n];
        allStable = allStable && Stable(want.Name);
        if (!Stable(want.Name)) want.Name = got.Name;
        if (!(want == got)) Fail("a ranking entry changed on the way through the file");
    }
    if (allStable && WriteSettingsText(saved, again) != saved)
        Fail("saving twice changed the file");

    // The loader on disk sees the same as the loader on bytes.
    const fs::path file = scratchDir / SettingsFileName;
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (std::fclose(f) != 0 || !wrote) Fail("scratch file not written");
    } else {
        Fail("scratch file not made");
    }
    TGameSettings fromDisk;
    if (!LoadSettings(TSettingsPlace{scratchDir, {}}, fromDisk).empty())
        Fail("a readable file was reported unreadable");
    if (!(Take(fromDisk) == loaded)) Fail("loading from disk differs from loading the bytes");
    return 0;
}
