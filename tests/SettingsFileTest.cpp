// The settings file on disk, on every system: where it lives, what happens
// when it cannot be read or written, files it must not touch, leftovers of
// killed saves, two copies of the game saving over one file, and folder
// names outside ASCII. The POSIX-only cases are in SettingsFilePosixTest.cpp.
#include "SettingsFileSupport.h"
#include "platform/disk/DiskSettingsStore.h"
#include "platform/disk/SettingsDisk.h"
#include "records/SettingsText.h"
#include "records/Variables.h"
#include "records/WindowSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace mirelvon {
namespace {

namespace fs = std::filesystem;

using testing_support::FromUtf8;
using testing_support::LockName;
using testing_support::Names;
using testing_support::ReadBytes;
using testing_support::Utf8;
using testing_support::WriteBytes;

unsigned long ProcessId() {
#ifdef _WIN32
    return static_cast<unsigned long>(::_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Sets (or, with nothing, removes) an environment variable for the test and
// puts it back as it was.
class TScopedEnv {
  public:
    TScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~TScopedEnv() { Set(old_); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
        // Through the wide environment, which _wgetenv reads; "" removes it.
        const fs::path name = FromUtf8(name_), text = value ? FromUtf8(*value) : fs::path();
        ::_wputenv_s(name.c_str(), text.c_str());
#else
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
#endif
    }
    std::string name_;
    std::optional<std::string> old_;
};

class SettingsFile : public testing_support::TSettingsFileFixture {};

TEST_F(SettingsFile, NoFileGivesTheDefaultsAndASaveCreatesItBesideTheProgram) {
    SetSomething(3);
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 30);
    EXPECT_EQ(ScoreRanks[0], TScoreRank{});

    SaveSettings(place_);
    EXPECT_EQ(ReadBytes(ExeFile()), WriteSettingsText(""));
    // No temporary file left; the lock between copies of the game stays.
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
    EXPECT_FALSE(fs::exists(place_.UserDir));
}

TEST_F(SettingsFile, SaveAndLoadRestoreEverythingAndKeepForeignLines) {
    WriteBytes(ExeFile(), "; mine\n[Basic]\nSound=off\n[Extra]\nA=1\n");
    SetSomething(4);
    const auto lastName = LastName;
    const auto ranks = ScoreRanks;
    SaveSettings(place_);

    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 14);
    EXPECT_EQ(GameTime, 24);
    EXPECT_EQ(LastName, lastName);
    EXPECT_EQ(Interval, 34);
    EXPECT_EQ(ScoreRanks, ranks);
    const std::string text = ReadBytes(ExeFile());
    EXPECT_EQ(text.rfind("; mine\n[Basic]\nSound=off\nLastStage=14\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n[Extra]\nA=1\n"), std::string::npos) << text;
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
}

TEST(SettingsPlace, TheUsersFolderFollowsTheSystemsRule) {
#ifdef _WIN32
    {
        TScopedEnv appData("APPDATA", "C:\\Users\\player\\AppData\\Roaming");
        EXPECT_EQ(DefaultUserSettingsDir(),
                  fs::path(L"C:\\Users\\player\\AppData\\Roaming\\Mirelvon"));
    }
    {
        TScopedEnv appData("APPDATA", std::nullopt);
        EXPECT_EQ(DefaultUserSettingsDir(), fs::path());
    }
#else
    TScopedEnv home("HOME", "/home/player");
    {
        TScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(DefaultUserSettingsDir(), fs::path("/cfg/mirelvon"));
    }
    {
        TScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg"); // to be ignored
        EXPECT_EQ(DefaultUserSettingsDir(), fs::path("/home/player/.config/mirelvon"));
    }
    {
        TScopedEnv xdg("XDG_CONFIG_HOME", "");
        EXPECT_EQ(DefaultUserSettingsDir(), fs::path("/home/player/.config/mirelvon"));
        TScopedEnv noHome("HOME", std::nullopt);
        EXPECT_EQ(DefaultUserSettingsDir(), fs::path());
    }
#endif
}

// Which file a copy reads and saves, by what is where. A copy that is not
// installed keeps its file beside itself whenever it can make one there,
// even when another copy left a file in the user's folder; the user's
// folder serves when the program's folder takes no file (a folder under a
// regular file stops even root) or the game is installed.
TEST_F(SettingsFile, ACopyKeepsItsFileBesideItselfWheneverItCan) {
    struct TCase {
        const char* Name;
        bool Installed, ExeWritable, ExeFile, UserFile;
        bool SavesBeside; // else in the user's folder
    };
    const TCase cases[] = {
        {"portable, user's file there", false, true, false, true, true},
        {"portable, nothing anywhere", false, true, false, false, true},
        {"portable, both files there", false, true, true, true, true},
        {"portable, folder takes no file", false, false, false, true, false},
        {"installed, user's file there", true, true, false, true, false},
        {"installed, nothing anywhere", true, true, false, false, false},
        {"installed, a file beside it", true, true, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetSettingsToDefaults();
        std::error_code ec;
        fs::remove_all(root_ / "blocker", ec);
        fs::remove_all(exeDir_, ec);
        fs::remove_all(place_.UserDir, ec);
        fs::create_directories(place_.UserDir);
        place_.Installed = c.Installed;
        if (c.ExeWritable) {
            place_.ExeDir = exeDir_;
            fs::create_directory(exeDir_);
        } else {
            WriteBytes(root_ / "blocker", "x");
            place_.ExeDir = root_ / "blocker" / "game";
        }
        const fs::path beside = place_.ExeDir / SettingsFileName;
        if (c.ExeFile) WriteBytes(beside, "[Basic]\nLastStage=11\n");
        const std::string userBytes = "[Basic]\nLastStage=22\n";
        if (c.UserFile) WriteBytes(UserFile(), userBytes);

        const fs::path want = c.SavesBeside ? beside : UserFile();
        EXPECT_EQ(TDiskSettingsStore(place_).Where(), Utf8(want));
        EXPECT_EQ(LoadSettings(place_), "");
        EXPECT_EQ(LastStage, c.SavesBeside ? (c.ExeFile ? 11 : 30) : (c.UserFile ? 22 : 30));
        GameTime = 99;
        SaveSettings(place_);
        EXPECT_NE(ReadBytes(want).find("GameTime=99"), std::string::npos);
        if (c.SavesBeside && c.UserFile) {
            EXPECT_EQ(ReadBytes(UserFile()), userBytes);
        }
        if (!c.SavesBeside && c.ExeWritable) {
            EXPECT_FALSE(fs::exists(beside));
        }
        // And the next start reads what was saved.
        ResetSettingsToDefaults();
        EXPECT_EQ(LoadSettings(place_), "");
        EXPECT_EQ(GameTime, 99);
    }
}

// A folder that cannot be written: one whose parent is a regular file stops
// even root, which permission bits do not.
TEST_F(SettingsFile, AnUnwritableProgramFolderFallsBackToTheUsersFolder) {
    WriteBytes(root_ / "blocker", "x");
    place_.ExeDir = root_ / "blocker" / "game";
    SetSomething(5);
    const auto ranks = ScoreRanks;
    SaveSettings(place_); // makes the user's folder
    EXPECT_EQ(Names(place_.UserDir), (std::set<std::string>{SettingsFileName, LockName}));

    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(ScoreRanks, ranks);
}

TEST_F(SettingsFile, AnUnwritablePlaceRaisesAnErrorInWordsNamingTheFile) {
    WriteBytes(root_ / "blocker", "x");
    place_.ExeDir = root_ / "blocker" / "game";
    place_.UserDir.clear();
    ExpectSaveRefused(place_.ExeDir / SettingsFileName, "could not be written: ");
    try {
        SaveSettings(place_);
    } catch (const ESettingsWriteError& e) {
        // The system's words, not a number.
        EXPECT_EQ(std::string(e.what()).find("system error"), std::string::npos) << e.what();
    }
    // With a user folder that cannot be made either, the error names that file.
    place_.UserDir = root_ / "blocker" / "config";
    ExpectSaveRefused(UserFile(), "its folder could not be made");
}

// An installed game's folder belongs to the system; as root it could be
// written, but a new file still goes to the user's folder.
TEST_F(SettingsFile, AnInstalledGameMakesItsFileInTheUsersFolderWhileOneBesideItWins) {
    place_.Installed = true;
    SetSomething(8);
    const auto ranks = ScoreRanks;
    SaveSettings(place_);
    EXPECT_TRUE(fs::is_empty(exeDir_));
    EXPECT_EQ(Names(place_.UserDir), (std::set<std::string>{SettingsFileName, LockName}));
    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(ScoreRanks, ranks);

    // A portable copy's file beside the program is read and saved there.
    WriteBytes(ExeFile(), "[Basic]\nLastStage=12\n");
    const std::string userBytes = ReadBytes(UserFile());
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 12);
    GameTime = 77;
    SaveSettings(place_);
    EXPECT_NE(ReadBytes(ExeFile()).find("GameTime=77"), std::string::npos);
    EXPECT_EQ(ReadBytes(UserFile()), userBytes);

    // No user's folder to be made: the error names the file there, and
    // nothing is written beside the program.
    fs::remove(ExeFile());
    fs::remove(exeDir_ / LockName);
    WriteBytes(root_ / "blocker", "x");
    place_.UserDir = root_ / "blocker" / "config";
    ExpectSaveRefused(UserFile(), "its folder could not be made");
    EXPECT_TRUE(fs::is_empty(exeDir_));
}

TEST_F(SettingsFile, AFileThatCannotBeReadIsReportedAndNeverOverwritten) {
    fs::create_directory(ExeFile()); // unreadable as a file, even for root
    SetSomething(7);
    const std::string message = LoadSettings(place_);
    EXPECT_NE(message.find(Utf8(ExeFile())), std::string::npos) << message;
    EXPECT_NE(message.find("it is a folder"), std::string::npos) << message;
    EXPECT_EQ(LastStage, 30);
    EXPECT_EQ(ScoreRanks[0], TScoreRank{});
    // It is not read from the user's folder either: the file beside the
    // program is there, it only cannot be read.
    ExpectSaveRefused(ExeFile(), "left as it was");
    EXPECT_TRUE(fs::is_directory(ExeFile()));
    EXPECT_FALSE(fs::exists(place_.UserDir));
}

// Above 64 MiB a file is no settings file: it is not read into memory, and a
// save leaves it alone. (The file is sparse where the system allows it.)
TEST_F(SettingsFile, AFileAbove64MiBIsUnreadableAndLeftAlone) {
    constexpr std::uintmax_t limit = 64ull * 1024 * 1024;
    WriteBytes(ExeFile(), "[Basic]\r\nLastStage=77\r\n");
    fs::resize_file(ExeFile(), limit);
    EXPECT_EQ(LoadSettings(place_), "") << "exactly 64 MiB is still read";
    EXPECT_EQ(LastStage, 77);

    fs::resize_file(ExeFile(), limit + 1);
    SetSomething(2);
    const std::string message = LoadSettings(place_);
    EXPECT_NE(message.find(Utf8(ExeFile())), std::string::npos) << message;
    EXPECT_NE(message.find("larger than 64 MiB"), std::string::npos) << message;
    EXPECT_EQ(LastStage, 30);
    ExpectSaveRefused(ExeFile(), "left as it was");
    EXPECT_EQ(fs::file_size(ExeFile()), limit + 1);
    EXPECT_EQ(Names(exeDir_), std::set<std::string>{SettingsFileName});
}

// The game never writes a file it would refuse to read: a save that would
// take the file past 64 MiB leaves out the lines the game does not use, says
// so, and keeps the settings and the ranking.
TEST_F(SettingsFile, ASaveNeverGrowsTheFilePastWhatTheGameReads) {
    constexpr std::uintmax_t limit = 64ull * 1024 * 1024;
    std::string big = "[Basic]\r\nLastStage=12\r\n[Score0]\r\nScore=500\r\nName=OLD\r\n; ";
    big.append(static_cast<std::size_t>(limit) - 100 - big.size(), 'x');
    big += "\r\n";
    WriteBytes(ExeFile(), big);
    ASSERT_EQ(LoadSettings(place_), "");
    ASSERT_EQ(ScoreRanks[0].Name, "OLD");
    ScoreRanks[1] = {400, "NEW", 1, 2, 0};
    try {
        SaveSettings(place_);
        ADD_FAILURE() << "no message";
    } catch (const ESettingsKeptWithNotice& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(Utf8(ExeFile())), std::string::npos) << message;
        EXPECT_NE(message.find("64 MiB"), std::string::npos) << message;
    }
    EXPECT_LE(fs::file_size(ExeFile()), limit);
    ResetSettingsToDefaults();
    ASSERT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 12);
    EXPECT_EQ(ScoreRanks[0].Name, "OLD");
    EXPECT_EQ(ScoreRanks[1].Name, "NEW");
    EXPECT_EQ(RefusedSave(), ""); // nothing more to say the next time
}

// A file the player made read-only is not replaced behind their back. The
// permission bits decide, so this holds for root too.
TEST_F(SettingsFile, AReadOnlyFileIsNotReplaced) {
    const std::string before = "[Basic]\r\nLastStage=12\r\n";
    WriteBytes(ExeFile(), before);
    fs::permissions(ExeFile(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 12);
    SetSomething(3);
    ExpectSaveRefused(ExeFile(), "is read-only");
    EXPECT_EQ(ReadBytes(ExeFile()), before);
    EXPECT_EQ(fs::status(ExeFile()).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(fs::exists(UserFile())); // nor is the save taken elsewhere

    fs::permissions(ExeFile(), fs::perms::owner_write, fs::perm_options::add);
    SaveSettings(place_);
    EXPECT_NE(ReadBytes(ExeFile()).find("LastStage=13"), std::string::npos);
}

// Saves that were killed leave their temporary files behind; the next save
// removes those, and only those.
TEST_F(SettingsFile, TheNextSaveRemovesTheTemporaryFilesOfKilledSaves) {
    WriteBytes(ExeFile(), "[Basic]\r\nLastStage=12\r\n");
    const std::string ini = SettingsFileName;
    // Process ids no running process has (above any the systems hand out),
    // and this process's own, whose saves are all done.
    const std::set<std::string> left = {ini + ".4000000000-0.tmp", ini + ".4000000001-17.tmp",
                                        ini + "." + std::to_string(ProcessId()) + "-99.tmp"};
    const std::set<std::string> foreign = {ini + ".4000000000-0.tmp.bak",
                                           ini + ".4000000000.tmp",
                                           ini + ".x-1.tmp",
                                           ini + ".-1.tmp",
                                           ini + ".1-.tmp",
                                           ini + ".1-2-3.tmp",
                                           "Other.ini.4000000000-0.tmp",
                                           ini + ".12345678901-0.tmp"};
    for (const std::string& name : left)
        WriteBytes(exeDir_ / FromUtf8(name), std::string(1000, 'x'));
    for (const std::string& name : foreign)
        WriteBytes(exeDir_ / FromUtf8(name), "mine");

    EXPECT_EQ(LoadSettings(place_), "");
    SaveSettings(place_);
    std::set<std::string> want = foreign;
    want.insert({ini, LockName});
    EXPECT_EQ(Names(exeDir_), want);
    EXPECT_EQ(LastStage, 12);
}

// Two copies of the game on one file, each with the ranking it read at
// start-up and what it added since: two games, each with its own settings.
struct TCopy {
    TGameSettings Game;
    std::string Load(const TSettingsPlace& place) { return mirelvon::LoadSettings(place, Game); }
    void Save(const TSettingsPlace& place) { mirelvon::SaveSettings(place, Game); }
    // A run's score placed as the game places it (below equal scores).
    void Insert(std::int32_t score, const std::string& name) {
        TScoreRanks& Ranks = Game.Records.ScoreRanks;
        for (std::size_t i = 0; i < RankCount; ++i)
            if (Ranks[i].Score < score) {
                for (std::size_t k = RankCount - 1; k > i; --k)
                    Ranks[k] = Ranks[k - 1];
                Ranks[i] = {score, name, 1, 3, 2};
                return;
            }
    }
};

TEST_F(SettingsFile, TwoCopiesSavingInEitherOrderLoseNoRankingEntry) {
    std::string start = "[Basic]\r\nLastStage=30\r\n";
    const std::pair<std::int32_t, const char*> old[] = {{900, "OLD"}, {500, "MID"}, {100, "LOW"}};
    for (std::size_t n = 0; n < 3; ++n)
        start += "[Score" + std::to_string(n) + "]\r\nScore=" + std::to_string(old[n].first) +
                 "\r\nName=" + old[n].second + "\r\nStartStage=1\r\nLastStage=3\r\nMode=2\r\n";

    for (const bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A saves first" : "B saves first");
        WriteBytes(ExeFile(), start);
        TCopy a, b;
        ASSERT_EQ(a.Load(place_), "");
        ASSERT_EQ(b.Load(place_), "");
        // A: one run above everything and one equal to MID; B: one run equal
        // to MID too, one between, and the same run as A's best.
        a.Insert(1000, "AAA");
        a.Insert(500, "AEQ");
        a.Game.Rules.LastStage = 41;
        b.Insert(500, "BEQ");
        b.Insert(700, "BBB");
        b.Insert(1000, "AAA");
        b.Game.Rules.LastStage = 42;

        TCopy& first = aFirst ? a : b;
        TCopy& second = aFirst ? b : a;
        first.Save(place_);
        second.Save(place_);
        // The second save again changes nothing.
        second.Save(place_);

        ResetSettingsToDefaults();
        ASSERT_EQ(LoadSettings(place_), "");
        const std::string firstEq = aFirst ? "AEQ" : "BEQ";
        const std::string secondEq = aFirst ? "BEQ" : "AEQ";
        // Two runs of 1000 by AAA: one in each copy, so two entries. An equal
        // score goes below the entries on the disk before it.
        const std::vector<std::pair<std::int32_t, std::string>> want = {
            {1000, "AAA"}, {1000, "AAA"}, {900, "OLD"}, {700, "BBB"}, {500, "MID"}};
        for (std::size_t n = 0; n < RankCount; ++n) {
            EXPECT_EQ(ScoreRanks[n].Score, want[n].first) << n;
            EXPECT_EQ(ScoreRanks[n].Name, want[n].second) << n;
        }
        EXPECT_EQ(LastStage, aFirst ? 42 : 41) << "the copy that saves last sets the settings";

        // With room for them, the equal scores keep the order of the saves.
        fs::remove(ExeFile());
        WriteBytes(ExeFile(), start);
        ASSERT_EQ(a.Load(place_), "");
        ASSERT_EQ(b.Load(place_), "");
        a.Insert(500, "AEQ");
        b.Insert(500, "BEQ");
        first.Save(place_);
        second.Save(place_);
        ResetSettingsToDefaults();
        ASSERT_EQ(LoadSettings(place_), "");
        EXPECT_EQ(ScoreRanks[1].Name, "MID");
        EXPECT_EQ(ScoreRanks[2].Name, firstEq);
        EXPECT_EQ(ScoreRanks[3].Name, secondEq);
        EXPECT_EQ(ScoreRanks[4].Name, "LOW");
    }
}

// The lock held elsewhere all the wait long (here by this process, through a
// lock of its own on the lock file): the file is not written; the run waits
// in a pending file named in the message, which the next save merges and
// removes.
TEST_F(SettingsFile, ALockHeldAllTheWaitLongKeepsTheRunInAPendingFile) {
    const std::string start = "[Basic]\r\nLastStage=3\r\n";
    WriteBytes(ExeFile(), start);
    ASSERT_EQ(LoadSettings(place_), "");
    ScoreRanks[0] = {900, "AAA", 1, 4, 0};
    LastStage = 42; // the settings are kept aside too, as the message says
    LastName = "PND";
    WindowSettings = {true, 3};
    const std::string pending =
        std::string(SettingsFileName) + "." + std::to_string(ProcessId()) + ".pending";
    {
        const TSettingsLock other(exeDir_ / LockName, ExeFile(), std::chrono::milliseconds(0));
        ASSERT_TRUE(other.Held());
        try {
            SaveSettings(place_, std::chrono::milliseconds(200));
            ADD_FAILURE() << "no message";
        } catch (const ESettingsKeptWithNotice& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(Utf8(exeDir_ / FromUtf8(pending))), std::string::npos)
                << message;
            EXPECT_NE(message.find("process " + std::to_string(ProcessId())), std::string::npos)
                << message;
        }
        EXPECT_EQ(ReadBytes(ExeFile()), start);
        EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName, pending}));
    }
    ResetSettingsToDefaults();
    ASSERT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(ScoreRanks[0].Name, "AAA"); // seen at once
    EXPECT_EQ(LastStage, 42);
    EXPECT_EQ(LastName, "PND");
    EXPECT_EQ(WindowSettings, (TWindowSettings{true, 3}));
    SaveSettings(place_);
    EXPECT_EQ(Names(exeDir_), (std::set<std::string>{SettingsFileName, LockName}));
    const std::string saved = ReadBytes(ExeFile());
    EXPECT_EQ(ReadRankingText(saved)[0].Name, "AAA");
    EXPECT_NE(saved.find("LastStage=42"), std::string::npos) << saved;
}

TEST_F(SettingsFile, FolderNamesOutsideAsciiWork) {
    place_.ExeDir = root_ / fs::path(u8"ゲーム フォルダ");
    place_.UserDir = root_ / fs::path(u8"設定") / fs::path(u8"Mirelvön");
    fs::create_directory(place_.ExeDir);
    SetSomething(6);
    const auto ranks = ScoreRanks;
    SaveSettings(place_);
    EXPECT_EQ(Names(place_.ExeDir), (std::set<std::string>{SettingsFileName, LockName}));
    ResetSettingsToDefaults();
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(ScoreRanks, ranks);

    // The messages show the name as it is.
    fs::remove(place_.ExeDir / SettingsFileName);
    fs::create_directory(place_.ExeDir / SettingsFileName);
    const std::string message = LoadSettings(place_);
    EXPECT_NE(message.find(Utf8(place_.ExeDir / SettingsFileName)), std::string::npos) << message;

    // And the user's folder, made by a save when the program's folder
    // cannot be written.
    WriteBytes(root_ / "blocker", "x");
    place_.ExeDir = root_ / "blocker" / fs::path(u8"ゲーム");
    SaveSettings(place_);
    EXPECT_EQ(Names(place_.UserDir), (std::set<std::string>{SettingsFileName, LockName}));
}

TEST_F(SettingsFile, GarbageAndHugeFilesGiveDefaultsWhereNothingCanBeReadAndLoseNothing) {
    std::mt19937 gen(7);
    std::string garbage(64 * 1024, '\0');
    for (char& c : garbage)
        c = static_cast<char>(gen());
    WriteBytes(ExeFile(), garbage);
    SetSomething(8);
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 30);
    EXPECT_EQ(LastName, "AAA");
    EXPECT_EQ(ScoreRanks[1], TScoreRank{});
    SaveSettings(place_);
    EXPECT_EQ(ReadBytes(ExeFile()).substr(0, garbage.size()), garbage);

    // Several megabytes of lines, with the game's keys at the very end.
    std::string big;
    for (int i = 0; big.size() < 4 * 1024 * 1024; ++i)
        big += (i % 1000 == 0 ? "[Junk" + std::to_string(i) + "]"
                              : "line " + std::to_string(i) + " = x") +
               "\r\n";
    big += "[Basic]\r\nLastStage=77\r\n[Score4]\r\nName=BIG\r\n";
    WriteBytes(ExeFile(), big);
    EXPECT_EQ(LoadSettings(place_), "");
    EXPECT_EQ(LastStage, 77);
    EXPECT_EQ(ScoreRanks[4].Name, "BIG");
    SaveSettings(place_);
    const std::string after = ReadBytes(ExeFile());
    EXPECT_EQ(after.substr(0, big.size() - 40), big.substr(0, big.size() - 40));
    EXPECT_LT(after.size(), big.size() + 1000);
}

} // namespace
} // namespace mirelvon
