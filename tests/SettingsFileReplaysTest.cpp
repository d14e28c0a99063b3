// The finished runs kept beside the settings file on a desktop's disk: one
// file each in "replays", the runs of the ranking and the last twenty kept,
// anything else in the folder left alone, and a folder that takes no file
// said once.
#include "SettingsFileSupport.h"
#include "game/Rules.h"
#include "platform/disk/ReplayFile.h"
#include "platform/disk/ReplayShelfDisk.h"
#include "session/ReplayFormat.h"

#include <gtest/gtest.h>

#include <fstream>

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

class ReplayShelfOnDisk : public TSettingsFileFixture {};

TEST_F(ReplayShelfOnDisk, KeepsTheRankedRunsAndTheLastTwentyAndLeavesOtherFilesAlone) {
    TDiskReplayShelf shelf(place_.ExeDir / "replays", nullptr);
    ScoreRanks[0] = {900, "ANN", 1, 2, mdMaze}; // the second run's
    for (std::int32_t i = 1; i <= 24; ++i) {
        ASSERT_EQ(shelf.Keep(ReplayScoring(i == 2 ? 900 : i, i == 2 ? "ANN" : "")), "") << i;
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
    TDiskReplayShelf shelf(exeDir_ / "replays", [&](const std::string& m) { told.push_back(m); });
    shelf.RunRecorded({}, ReplayScoring(5, ""));
    shelf.RunRecorded({}, ReplayScoring(6, ""));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("could not be kept as a replay in "), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("its folder could not be made"), std::string::npos) << told[0];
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
