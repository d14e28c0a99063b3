// Which keys the settings file holds, their defaults and the corrections of
// out-of-range settings.
#include "records/SettingsText.h"

#include "core/Version.h"
#include "records/IniFile.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace mirelvon {

namespace {
std::string RankSection(std::size_t n) {
    return "Score" + std::to_string(n);
}

TScoreRanks ReadRanking(const TIniDocument& ini) {
    TScoreRanks ranks;
    for (std::size_t n = 0; n < RankCount; ++n) {
        const std::string section = RankSection(n);
        TScoreRank& r = ranks[n];
        r.Score = ini.ReadInteger(section, "Score", 0);
        r.Name = ini.ReadString(section, "Name", "");
        r.StartStage = ini.ReadInteger(section, "StartStage", 1);
        r.LastStage = ini.ReadInteger(section, "LastStage", 1);
        r.Mode = ini.ReadInteger(section, "Mode", 0);
    }
    return ranks;
}

// Places an entry as a run's score is placed: before the first entry with a
// lower score, so an equal score goes below the entries it equals.
void Place(std::vector<TScoreRank>& list, const TScoreRank& entry) {
    const auto lower = std::find_if(list.begin(), list.end(),
                                    [&](const TScoreRank& r) { return r.Score < entry.Score; });
    list.insert(lower, entry);
}

// Takes one entry equal to `entry` out of `pool`; false when there is none.
bool TakeEqual(std::vector<TScoreRank>& pool, const TScoreRank& entry) {
    const auto it = std::find(pool.begin(), pool.end(), entry);
    if (it == pool.end()) return false;
    pool.erase(it);
    return true;
}
} // namespace

TScoreRanks ReadRankingText(std::string_view bytes) {
    return ReadRanking(TIniDocument(bytes));
}

TScoreRanks MergeRanking(const TScoreRanks& onDisk, const TScoreRanks& held,
                         const TScoreRanks& loaded) {
    std::vector<TScoreRank> merged(onDisk.begin(), onDisk.end());
    std::vector<TScoreRank> loadedLeft(loaded.begin(), loaded.end());
    std::vector<TScoreRank> diskLeft(onDisk.begin(), onDisk.end());
    for (const TScoreRank& entry : held) {
        // An entry this copy read from the file is on the disk already,
        // unless the file lost it since.
        if (TakeEqual(loadedLeft, entry) && TakeEqual(diskLeft, entry)) continue;
        Place(merged, entry);
    }
    TScoreRanks out;
    std::copy_n(merged.begin(), RankCount, out.begin());
    return out;
}

namespace {
void WriteRanking(TIniDocument& ini, const TScoreRanks& ranks) {
    for (std::size_t n = 0; n < RankCount; ++n) {
        const std::string section = RankSection(n);
        const TScoreRank& r = ranks[n];
        ini.WriteInteger(section, "Score", r.Score);
        ini.WriteString(section, "Name", r.Name);
        ini.WriteInteger(section, "StartStage", r.StartStage);
        ini.WriteInteger(section, "LastStage", r.LastStage);
        ini.WriteInteger(section, "Mode", r.Mode);
    }
}
} // namespace

std::string MergeKeptFile(std::string_view stored, std::string_view kept) {
    TIniDocument ini(stored);
    const TIniDocument keptIni(kept);
    const TScoreRanks onDisk = ReadRanking(ini);
    const TScoreRanks merged = MergeRanking(onDisk, ReadRanking(keptIni), onDisk);
    if (merged != onDisk) WriteRanking(ini, merged);
    // The settings as the kept save wrote them, unread and uncorrected: a
    // later save writes its own over them anyway.
    bool changed = merged != onDisk;
    for (const char* key : {"LastStage", "GameTime", "LastName", "Interval"}) {
        const std::optional<std::string> value = keptIni.ReadValue("Basic", key);
        if (!value || ini.ReadValue("Basic", key) == value) continue;
        ini.WriteString("Basic", key, *value);
        changed = true;
    }
    const TWindowSettings window = ReadWindowSettings(keptIni);
    if (ReadWindowSettings(ini) != window) {
        WriteWindowSettings(ini, window);
        changed = true;
    }
    return changed ? ini.Text() : std::string(stored);
}

std::string RankingOnly(std::string_view stored) {
    TIniDocument ini;
    WriteRanking(ini, ReadRankingText(stored));
    return ini.Text();
}

TSettingsRecord ParseSettingsText(std::string_view bytes) {
    const TIniDocument ini(bytes);
    TSettingsRecord r;
    r.LastStage = ini.ReadInteger("Basic", "LastStage", 30);
    r.GameTime = ini.ReadInteger("Basic", "GameTime", 60);
    // The default applies only when the key is absent: a present but empty
    // name stays empty.
    r.LastName = ini.ReadString("Basic", "LastName", "AAA");
    r.Interval = ini.ReadInteger("Basic", "Interval", 50);
    r.Ranking = ReadRanking(ini);

    // A missing LastStage gave 30 above; one out of range becomes 50.
    if (r.LastStage < 1 || r.LastStage > 100) r.LastStage = 50;
    if (r.GameTime < 5 || r.GameTime > 180) r.GameTime = 60;
    // Three places of one byte each, as name entry edits them.
    if (r.LastName.size() > 3) r.LastName.resize(3);
    // Interval and the ranking are used as read; the game copes with odd values.

    r.Window = ReadWindowSettings(ini);
    return r;
}

void ReadSettingsText(std::string_view bytes, TGameSettings& game) {
    TSettingsRecord r = ParseSettingsText(bytes);
    game.Rules = {r.LastStage, r.GameTime, r.Interval};
    game.Records.LastName = std::move(r.LastName);
    game.Records.ScoreRanks = r.Ranking;
    game.Records.LoadedScoreRanks = r.Ranking;
    game.Records.WindowSettings = r.Window;
}

TSettingsRecord HeldSettings(const TGameSettings& game) {
    return {game.Rules.LastStage, game.Rules.GameTime,     game.Records.LastName,
            game.Rules.Interval,  game.Records.ScoreRanks, game.Records.WindowSettings};
}

std::string WriteSettingsText(std::string_view existing, const TSettingsRecord& record) {
    TIniDocument ini(existing);
    ini.WriteString("Head", "Name", "Mirelvon File");
    ini.WriteString("Head", "Version", GameVersion);
    ini.WriteInteger("Basic", "LastStage", record.LastStage);
    ini.WriteInteger("Basic", "GameTime", record.GameTime);
    ini.WriteString("Basic", "LastName", record.LastName);
    ini.WriteInteger("Basic", "Interval", record.Interval);
    WriteRanking(ini, record.Ranking);
    WriteWindowSettings(ini, record.Window);
    return ini.Text();
}

std::string WriteSettingsText(std::string_view existing, const TGameSettings& game) {
    return WriteSettingsText(existing, HeldSettings(game));
}

bool LooksLikeSettingsText(std::string_view bytes) {
    std::string lower(bytes.size(), ' ');
    std::transform(bytes.begin(), bytes.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    for (const char* section : {"[head]", "[basic]", "[score", "[window]"})
        if (lower.find(section) != std::string::npos) return true;
    return false;
}

} // namespace mirelvon
