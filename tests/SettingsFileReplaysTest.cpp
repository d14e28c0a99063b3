// The finished runs kept beside the settings file on a desktop's disk: one
// file each in "replays", the runs of the ranking and the last twenty kept,
// anything else in the folder left alone, and a folder that takes no file
// said once. Anyone who may write in the folder may plant files there:
// names the game does not make, runs that claim what they never played and
// files far larger than they look are never believed, deleted or read whole.
#include "SettingsFileSupport.h"
#include "game/Rules.h"
#include "platform/disk/ReplayFile.h"
#include "platform/disk/ReplayShelfDisk.h"
#include "session/ReplayFormat.h"
#include "session/RunVerdict.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ReplayCorpus.inc" // the committed replays, embedded by the build

namespace mirelvon::testing_support {
namespace {

std::vector<std::uint8_t> ReplayScoring(std::int32_t score, const std::string& name) {
    TReplay r;
    r.Header.RulesVersion = RulesVersion;
    r.Header.GameVersion = "1";
    r.Claim = {TRunEnding::GaveUp, score, 1, 2, mdMaze};
    r.HasName = !name.empty();
    r.Name = name;
    return WriteReplay(r);
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool PlaysAgain(std::span<const std::uint8_t> bytes) {
    return VerifyReplay(bytes).Status == ReplayAgrees;
}

// A committed run that plays again to its claim, kept under a name, and the
// ranking entry it earned.
struct TGenuineRun {
    std::vector<std::uint8_t> Bytes;
    TScoreRank Entry;
};
TGenuineRun GenuineRun() {
    for (const auto& file : CorpusFiles()) {
        TReplayReading r = ReadReplay(file.Bytes);
        if (!r.Ok || r.Replay.Claim.Ending == TRunEnding::None) continue;
        r.Replay.HasName = true;
        r.Replay.Name = "EVE";
        const TReplayClaim& c = r.Replay.Claim;
        return {WriteReplay(r.Replay), {c.Score, "EVE", c.StartStage, c.LastStage, c.Mode}};
    }
    return {};
}

class ReplayShelfOnDisk : public TSettingsFileFixture {
  protected:
    std::filesystem::path Folder() const { return exeDir_ / "replays"; }
    std::filesystem::path SettingsFile() const { return exeDir_ / SettingsFileName; }
};

TEST_F(ReplayShelfOnDisk, KeepsTheRankedRunsAndTheLastTwentyAndLeavesOtherFilesAlone) {
    TDiskReplayShelf shelf(Folder(), SettingsFile(), nullptr, nullptr);
    ScoreRanks[0] = {900, "ANN", 1, 2, mdMaze}; // the second run's
    for (std::int32_t i = 1; i <= 24; ++i) {
        // Runs this copy recorded are verified as they are kept.
        ASSERT_EQ(shelf.Keep(ReplayScoring(i == 2 ? 900 : i, i == 2 ? "ANN" : ""), ScoreRanks,
                             TRunCheck::Verified),
                  "")
            << i;
        if (i == 1) std::ofstream(shelf.Folder() / "notes.txt") << "mine";
    }
    const std::set<std::string> names = Names(shelf.Folder());
    EXPECT_EQ(names.size(), 1u + 1u + 20u) << "notes, the ranked run, the last twenty";
    EXPECT_TRUE(names.count("notes.txt"));
    EXPECT_TRUE(names.count("000002-Maze-1-2-900.mrv"));
    EXPECT_FALSE(names.count("000001-Maze-1-2-1.mrv"));
    EXPECT_TRUE(names.count("000005-Maze-1-2-5.mrv"));
    EXPECT_FALSE(names.count("000004-Maze-1-2-4.mrv"));
    EXPECT_TRUE(names.count("000024-Maze-1-2-24.mrv"));
}

TEST_F(ReplayShelfOnDisk, AFolderThatTakesNoFileIsSaidOnceAndTheGameGoesOn) {
    std::ofstream(exeDir_ / "replays") << "a file where the folder would be";
    std::vector<std::string> told;
    TDiskReplayShelf shelf(Folder(), SettingsFile(), nullptr,
                           [&](const std::string& m) { told.push_back(m); });
    shelf.RunRecorded({}, ReplayScoring(5, ""), ScoreRanks);
    shelf.RunRecorded({}, ReplayScoring(6, ""), ScoreRanks);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("could not be kept as a replay in "), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("its folder is no folder"), std::string::npos) << told[0];
}

// Names planted with numbers as high as a name can hold neither make every
// run reuse one name nor hide runs: each run takes a new name, the planted
// files stay as they were, and a run of ours numbered with 19 digits is
// listed.
TEST_F(ReplayShelfOnDisk, PlantedHighNumbersNeitherReuseANameNorHideRuns) {
    const std::string planted[] = {"999999999999999999-planted.mrv",
                                   "9999999999999999999-planted.mrv",
                                   "99999999999999999999999-planted.mrv"};
    for (const std::string& name : planted) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(Folder());
        std::filesystem::create_directory(Folder());
        WriteBytes(Folder() / name, "");
        TDiskReplayShelf shelf(Folder(), SettingsFile(), nullptr, nullptr);
        for (std::int32_t i = 1; i <= 3; ++i)
            ASSERT_EQ(shelf.Keep(ReplayScoring(i, ""), ScoreRanks), "") << i;
        const std::set<std::string> names = Names(Folder());
        EXPECT_EQ(names.size(), 4u);
        EXPECT_TRUE(names.count(name));
        EXPECT_EQ(shelf.KeptRuns(ScoreRanks).size(), 3u);
    }
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directory(Folder());
    const std::string nineteen = "1000000000000000000-Maze-1-2-5.mrv";
    WriteBytes(Folder() / nineteen, Text(ReplayScoring(5, "")));
    TDiskReplayShelf shelf(Folder(), SettingsFile(), nullptr, nullptr);
    const std::vector<TShelvedRun> runs = shelf.KeptRuns(ScoreRanks);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].File, nineteen);
    EXPECT_EQ(runs[0].Number, 1000000000000000000u);
}

// Only names the game makes, holding the claim they tell, are kept runs:
// anything else is not listed and outlives any number of runs kept.
TEST_F(ReplayShelfOnDisk, FilesNotNamedAsTheGameNamesRunsAreNeverListedOrDeleted) {
    std::filesystem::create_directory(Folder());
    const std::string strangers[] = {
        "7-short.mrv",             // a valid run under a name the game never gives
        "000001-Maze-1-2-99.mrv",  // the name tells another result than the file
        "000002-Maze-01-2-5.mrv",  // a spelling of the number the game never writes
        "000003-Maze-1-2-5.mrv.x", // another extension
    };
    for (const std::string& name : strangers)
        WriteBytes(Folder() / name, Text(ReplayScoring(5, "")));
    TDiskReplayShelf shelf(Folder(), SettingsFile(), nullptr, nullptr);
    for (std::int32_t i = 1; i <= 22; ++i)
        ASSERT_EQ(shelf.Keep(ReplayScoring(i, ""), ScoreRanks), "") << i;
    const std::set<std::string> names = Names(Folder());
    for (const std::string& name : strangers)
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_EQ(names.size(), std::size(strangers) + 20u);
    for (const TShelvedRun& run : shelf.KeptRuns(ScoreRanks))
        for (const std::string& name : strangers)
            EXPECT_NE(run.File, name);
}

// A run planted under the game's next name, claiming the result of a
// ranking entry it never played (and so a newer equal of the entry's own
// run), stands for nothing: the entry finds its genuine run, the trimming
// keeps that one, and each run is played again once, not at every list.
TEST_F(ReplayShelfOnDisk, APlantedRunThatClaimsAnEntrysResultStandsForNothing) {
    const TGenuineRun genuine = GenuineRun();
    ASSERT_FALSE(genuine.Bytes.empty());
    ScoreRanks[0] = genuine.Entry;
    TDiskReplayShelf shelf(Folder(), SettingsFile(), PlaysAgain, nullptr);
    ASSERT_EQ(shelf.Keep(genuine.Bytes, ScoreRanks), "");
    const TReplayClaim claim = ReadReplay(genuine.Bytes).Replay.Claim;
    // The claim and name of the genuine run with no key pressed at all.
    TReplay forged;
    forged.Header.RulesVersion = RulesVersion;
    forged.Header.Mode = claim.Mode;
    forged.Header.StartStage = claim.StartStage;
    forged.Header.LastStage = claim.LastStage;
    forged.Claim = claim;
    forged.HasName = true;
    forged.Name = "EVE";
    ASSERT_FALSE(PlaysAgain(WriteReplay(forged)));
    const std::string forgedName = ShelfFileName(2, claim);
    WriteBytes(Folder() / forgedName, Text(WriteReplay(forged)));

    std::vector<TShelvedRun> runs = shelf.KeptRuns(ScoreRanks);
    ASSERT_EQ(runs.size(), 2u);
    const std::size_t found = RunOfEntry(runs, genuine.Entry);
    ASSERT_LT(found, runs.size());
    EXPECT_EQ(runs[found].File, ShelfFileName(1, claim));
    const int checks = shelf.Checks();
    EXPECT_EQ(checks, 2) << "the forged run, then the genuine one";
    shelf.KeptRuns(ScoreRanks);
    EXPECT_EQ(shelf.Checks(), checks) << "a list checks nothing twice";

    for (std::int32_t i = 1; i <= 20; ++i)
        ASSERT_EQ(shelf.Keep(ReplayScoring(i, ""), ScoreRanks, TRunCheck::Verified), "") << i;
    const std::set<std::string> names = Names(Folder());
    EXPECT_TRUE(names.count(ShelfFileName(1, claim)));
    EXPECT_FALSE(names.count(forgedName));

    // With the genuine run gone, the forged one finds no entry.
    std::filesystem::remove(Folder() / ShelfFileName(1, claim));
    WriteBytes(Folder() / forgedName, Text(WriteReplay(forged)));
    runs = shelf.KeptRuns(ScoreRanks);
    EXPECT_EQ(RunOfEntry(runs, genuine.Entry), runs.size());
}

// Files named as replays that are far larger than a replay may be (sparse:
// they cost the disk nothing) are passed over by their size, unread; a run
// is listed by its first and last bytes, never read whole.
TEST_F(ReplayShelfOnDisk, ListingReadsOnlyTheEndsOfRunsAndNothingOfLargeFiles) {
    std::filesystem::create_directory(Folder());
    for (int i = 1; i <= 300; ++i) {
        const std::filesystem::path p =
            Folder() /
            ShelfFileName(static_cast<std::uint64_t>(i), {TRunEnding::GaveUp, i, 1, 2, mdMaze});
        WriteBytes(p, Text(ReplayScoring(i, "")));
        std::filesystem::resize_file(p, 64ull << 20);
    }
    const std::vector<std::uint8_t> big = ReplayScoring(7, "ANN");
    TDiskReplayShelf shelf(Folder(), SettingsFile(), nullptr, nullptr);
    EXPECT_TRUE(shelf.KeptRuns(ScoreRanks).empty());
    EXPECT_EQ(shelf.BytesRead(), 0u);
    ASSERT_EQ(shelf.Keep(big, ScoreRanks), "");
    const std::vector<TShelvedRun> runs = shelf.KeptRuns(ScoreRanks);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Claim, ReadReplay(big).Replay.Claim);
    EXPECT_EQ(runs[0].Name, "ANN");
    EXPECT_EQ(shelf.BytesRead(), 0u) << "a run just kept is known, not read";
    EXPECT_EQ(Names(Folder()).size(), 301u) << "large files are no runs to trim";
    TDiskReplayShelf fresh(Folder(), SettingsFile(), nullptr, nullptr);
    EXPECT_EQ(fresh.KeptRuns(ScoreRanks).size(), 1u);
    EXPECT_LE(fresh.BytesRead(), ReplayHeadBytes + ReplayTailBytes);
}

// A name in the replays folder (or one given to --verify) may be anything:
// a folder or a missing file is refused with words, and a good file read
// whole.
TEST_F(ReplayShelfOnDisk, AReplayFileIsReadOnlyWhenItIsAFile) {
    const std::vector<std::uint8_t> good = ReplayScoring(7, "BOB");
    std::ofstream(exeDir_ / "good.mrv", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()),
               static_cast<std::streamsize>(good.size()));
    std::filesystem::create_directory(exeDir_ / "folder.mrv");
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadReplayFile(exeDir_ / "good.mrv", bytes, error)) << error;
    EXPECT_EQ(bytes, good);
    EXPECT_FALSE(ReadReplayFile(exeDir_ / "folder.mrv", bytes, error));
    EXPECT_EQ(error, "it is a folder");
    EXPECT_FALSE(ReadReplayFile(exeDir_ / "missing.mrv", bytes, error));
    EXPECT_EQ(error, "there is no such file");
}

} // namespace
} // namespace mirelvon::testing_support
