// The settings file's content: defaults, range corrections, what a new file
// looks like, and a round trip that restores everything.
#include "records/SettingsText.h"
#include "SettingsUnderTest.h"
#include "records/MemorySettingsStore.h"
#include "records/Settings.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <string>

namespace mirelvon {
namespace {

class SettingsText : public ::testing::Test, public test::SettingsUnderTest {};

std::string DefaultFile() {
    std::string f = "[Head]\r\nName=Mirelvon File\r\nVersion=1.03\r\n\r\n"
                    "[Basic]\r\nLastStage=30\r\nGameTime=60\r\nLastName=AAA\r\nInterval=50\r\n";
    for (int n = 0; n < 5; ++n)
        f += "\r\n[Score" + std::to_string(n) +
             "]\r\nScore=0\r\nName=\r\nStartStage=1\r\nLastStage=1\r\nMode=0\r\n";
    return f;
}

TEST_F(SettingsText, ANewFileHoldsTheDefaultsInTableOrder) {
    EXPECT_EQ(WriteSettingsText(""), DefaultFile());
}

TEST_F(SettingsText, MissingOrUnreadableValuesGiveDefaultsAndSettingsAreCorrected) {
    const struct {
        const char* Basic; // the lines of section Basic
        std::int32_t LastStage, GameTime;
        std::string LastName;
        std::int32_t Interval;
    } cases[] = {
        {"", 30, 60, "AAA", 50},
        // LastStage: missing gives 30, out of range gives 50.
        {"LastStage=0", 50, 60, "AAA", 50},
        {"LastStage=101", 50, 60, "AAA", 50},
        {"LastStage=1", 1, 60, "AAA", 50},
        {"LastStage=100", 100, 60, "AAA", 50},
        {"LastStage=-3", 50, 60, "AAA", 50},
        {"LastStage=", 30, 60, "AAA", 50},            // empty: the default, in range
        {"LastStage=lots", 30, 60, "AAA", 50},        // not a number: the default
        {"LastStage=99999999999", 30, 60, "AAA", 50}, // beyond 32 bits
        {"GameTime=4", 30, 60, "AAA", 50},
        {"GameTime=181", 30, 60, "AAA", 50},
        {"GameTime=5", 30, 5, "AAA", 50},
        {"GameTime=180", 30, 180, "AAA", 50},
        // LastName: the default only when absent; cut to three places.
        {"LastName=", 30, 60, "", 50},
        {"LastName=ABCDE", 30, 60, "ABC", 50},
        {"LastName=AB ", 30, 60, "AB", 50},
        {"LastName=   ", 30, 60, "", 50},
        {"LastName=\"AB \"", 30, 60, "AB ", 50},
        {"LastName=\x82\x6c\x82\x72", 30, 60, "\x82\x6c\x82", 50},
        // Interval is used as read.
        {"Interval=0", 30, 60, "AAA", 0},
        {"Interval=-20", 30, 60, "AAA", -20},
        // Hex values.
        {"LastStage=$4B\nGameTime=x5a\nInterval=0X10", 75, 90, "AAA", 16},
        {"LastStage=0x64\nGameTime=$B5", 100, 60, "AAA", 50},
    };
    for (const auto& c : cases) {
        ResetSettingsToDefaults();
        LastStage = 7, GameTime = 7, LastName = "ZZZ", Interval = 7; // must all be overwritten
        ReadSettingsText(std::string("[Basic]\n") + c.Basic + "\n");
        EXPECT_EQ(LastStage, c.LastStage) << c.Basic;
        EXPECT_EQ(GameTime, c.GameTime) << c.Basic;
        EXPECT_EQ(LastName, c.LastName) << c.Basic;
        EXPECT_EQ(Interval, c.Interval) << c.Basic;
    }
}

TEST_F(SettingsText, RankingEntriesAreTakenAsRead) {
    ScoreRanks[4] = {9, "X", 9, 9, 9}; // must be overwritten by defaults
    ReadSettingsText("[score1]\nscore=$7FFFFFFF\nname= A&B \nstartstage=3\nlaststage=12\n"
                     "mode=7\n[Score0]\nScore=-5\nName=\nMode=x\n[Score3]\nName=''\n");
    EXPECT_EQ(ScoreRanks[0], (TScoreRank{-5, "", 1, 1, 0}));
    EXPECT_EQ(ScoreRanks[1], (TScoreRank{2147483647, "A&B", 3, 12, 7}));
    EXPECT_EQ(ScoreRanks[2], TScoreRank{});
    EXPECT_EQ(ScoreRanks[3], TScoreRank{});
    EXPECT_EQ(ScoreRanks[4], TScoreRank{});
}

TEST_F(SettingsText, ARoundTripRestoresEverything) {
    LastStage = 100;
    GameTime = 5;
    LastName = "\x82\x6c!";
    Interval = 0;
    ScoreRanks = {TScoreRank{2147483647, "ABC", 1, 30, 4}, TScoreRank{15234, "&&", 2, 12, 2},
                  TScoreRank{100, "\xB1\xB2\xB3", 100, 100, 7}, TScoreRank{0, "Z", 5, 5, 3},
                  TScoreRank{-2147483647 - 1, "", -1, 0, -9}};
    const auto lastName = LastName;
    const auto ranks = ScoreRanks;
    const std::string file = WriteSettingsText("");

    ResetSettingsToDefaults();
    ReadSettingsText(file);
    EXPECT_EQ(LastStage, 100);
    EXPECT_EQ(GameTime, 5);
    EXPECT_EQ(LastName, lastName);
    EXPECT_EQ(Interval, 0);
    EXPECT_EQ(ScoreRanks, ranks);
    // Writing what was read changes nothing.
    EXPECT_EQ(WriteSettingsText(file), file);
}

TEST_F(SettingsText, UnknownLinesAreKept) {
    const std::string before = "; written by hand\n"
                               "[Basic]\n"
                               "LastStage = 12 ; not a comment: the value is unreadable\n"
                               "Sound=off\n"
                               "\n"
                               "[Extra]\n"
                               "Key=Value\n";
    ReadSettingsText(before);
    EXPECT_EQ(LastStage, 30);
    LastStage = 40;
    const std::string after = WriteSettingsText(before);
    ReadSettingsText(after);
    EXPECT_EQ(LastStage, 40);
    // The hand-written lines stay where they were; the game's own keys go
    // into their section, and the sections it misses go to the end, with the
    // file's own line ends.
    const std::string kept = "; written by hand\n"
                             "[Basic]\n"
                             "LastStage=40\n"
                             "Sound=off\n"
                             "GameTime=60\n"
                             "LastName=AAA\n"
                             "Interval=50\n"
                             "\n"
                             "[Extra]\n"
                             "Key=Value\n"
                             "\n"
                             "[Head]\n"
                             "Name=Mirelvon File\n";
    EXPECT_EQ(after.substr(0, kept.size()), kept);
    EXPECT_EQ(after.find('\r'), std::string::npos);
}

// Whether the player's file ends its lines in CR LF, LF or a bare CR (as old
// editors and some transfer tools leave it), the game reads the player's
// values, and a save edits the file in place: one set of sections, the
// player's own lines kept. The same holds for the merge with a save that
// had to be kept aside.
TEST_F(SettingsText, AFileInAnyLineEndStyleIsReadAndSavedInPlace) {
    const std::string lines[] = {"; my notes",   "[Basic]",   "LastStage=12", "GameTime=90",
                                 "LastName=KEI", "Sound=off", "Interval=20",  "[Score0]",
                                 "Score=1500",   "Name=KEI",  "StartStage=2", "LastStage=12",
                                 "Mode=2",       "[Score1]",  "Score=700",    "Name=ANN"};
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        std::string file;
        for (const std::string& line : lines)
            file += line + eol;
        ResetSettingsToDefaults();
        ReadSettingsText(file);
        EXPECT_EQ(LastStage, 12);
        EXPECT_EQ(GameTime, 90);
        EXPECT_EQ(LastName, "KEI");
        EXPECT_EQ(Interval, 20);
        EXPECT_EQ(ScoreRanks[0], (TScoreRank{1500, "KEI", 2, 12, 2}));
        EXPECT_EQ(ScoreRanks[1], (TScoreRank{700, "ANN", 1, 1, 0}));

        LastName = "NEW";
        ScoreRanks[2] = {300, "NEW", 1, 3, 1};
        const std::string saved = WriteSettingsText(file);
        // The player's lines stand where they stood, with their own line ends.
        EXPECT_EQ(saved.rfind(std::string("; my notes") + eol + "[Basic]" + eol + "LastStage=12" +
                                  eol + "GameTime=90" + eol + "LastName=NEW" + eol + "Sound=off" +
                                  eol + "Interval=20" + eol,
                              0),
                  0u)
            << saved;
        for (const char* section : {"[Head]", "[Basic]", "[Score0]", "[Score2]", "[Score4]"})
            EXPECT_EQ(count(saved, section), 1) << section << " in " << saved;
        const TSettingsRecord back = ParseSettingsText(saved);
        EXPECT_EQ(back.LastName, "NEW");
        EXPECT_EQ(back.Ranking, ScoreRanks);
        EXPECT_EQ(WriteSettingsText(saved), saved);

        // A save kept aside (written as the game writes a new file) merged in.
        TSettingsRecord kept = ParseSettingsText(file);
        kept.Ranking[2] = {900, "OUT", 1, 9, 0};
        const std::string merged = MergeKeptFile(file, WriteSettingsText("", kept));
        for (const char* section : {"[Basic]", "[Score0]", "[Score2]", "[Score4]"})
            EXPECT_EQ(count(merged, section), 1) << section << " in " << merged;
        EXPECT_EQ(merged.rfind(std::string("; my notes") + eol + "[Basic]" + eol, 0), 0u);
        EXPECT_EQ(ParseSettingsText(merged).Ranking[0], (TScoreRank{1500, "KEI", 2, 12, 2}));
        EXPECT_EQ(ParseSettingsText(merged).Ranking[1], (TScoreRank{900, "OUT", 1, 9, 0}));
    }
}

// A NUL ends a value, as for the profile functions; a save writes no NUL back.
TEST_F(SettingsText, ANulEndsAValueAndIsNotWrittenBack) {
    static const char bytes[] = "[Basic]\r\nLastName=A\0BC\r\nInterval=1\0002\r\n"
                                "[Score0]\r\nScore=12\0003\r\nName=\0XYZ\r\n";
    const std::string file(bytes, sizeof bytes - 1);
    ReadSettingsText(file);
    EXPECT_EQ(LastName, "A");
    EXPECT_EQ(Interval, 1);
    EXPECT_EQ(ScoreRanks[0], (TScoreRank{12, "", 1, 1, 0}));
    const std::string saved = WriteSettingsText(file);
    EXPECT_EQ(saved.find('\0'), std::string::npos) << saved;
    EXPECT_NE(saved.find("LastName=A\r\nInterval=1\r\n"), std::string::npos) << saved;
}

// The merge of a save against what another copy of the game saved: entries
// are counted, not only compared, and a copy's entries are its own new ones
// only beyond what it read.
TEST_F(SettingsText, MergedRankingsCountEqualEntries) {
    const TScoreRank x{300, "XXX", 1, 4, 2}, y{200, "YYY", 1, 3, 1}, z{100, "ZZZ", 2, 2, 0},
        w{250, "WWW", 5, 9, 3}, none{};
    const struct {
        const char* What;
        TScoreRanks OnDisk, Held, Loaded, Want;
    } cases[] = {
        {"nothing new anywhere",
         {x, y, z, none, none},
         {x, y, z, none, none},
         {x, y, z, none, none},
         {x, y, z, none, none}},
        {"the other copy added w, this one nothing",
         {x, w, y, z, none},
         {x, y, z, none, none},
         {x, y, z, none, none},
         {x, w, y, z, none}},
        {"both added an equal run: two runs",
         {x, x, y, z, none},
         {x, x, y, z, none},
         {x, y, z, none, none},
         {x, x, x, y, z}},
        {"the file lost its ranking: what was read and is held comes back",
         {none, none, none, none, none},
         {x, y, none, none, none},
         {x, y, z, none, none},
         {x, y, none, none, none}},
        {"an entry this copy pushed out stays while there is room",
         {x, y, z, none, none},
         {w, x, y, none, none},
         {x, y, z, none, none},
         {x, w, y, z, none}},
        {"an equal score goes below the entries on the disk",
         {y, none, none, none, none},
         {TScoreRank{200, "NEW", 1, 1, 0}, none, none, none, none},
         {none, none, none, none, none},
         {y, TScoreRank{200, "NEW", 1, 1, 0}, none, none, none}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeRanking(c.OnDisk, c.Held, c.Loaded), c.Want) << c.What;
}

TEST_F(SettingsText, WritingARecordLeavesTheGlobalsAlone) {
    TSettingsRecord record;
    record.LastStage = 12;
    record.LastName = "BOB";
    record.Ranking[0] = {500, "BOB", 3, 4, 2};
    record.Window = {true, 2};
    ScoreRanks[0] = {7, "HLD", 1, 1, 0};
    const auto held = HeldSettings();
    const std::string file = WriteSettingsText("", record);
    EXPECT_EQ(ScoreRanks[0], (TScoreRank{7, "HLD", 1, 1, 0}));
    EXPECT_EQ(HeldSettings().LastStage, held.LastStage);
    const TSettingsRecord back = ParseSettingsText(file);
    EXPECT_EQ(back.LastStage, 12);
    EXPECT_EQ(back.LastName, "BOB");
    EXPECT_EQ(back.Ranking, record.Ranking);
    EXPECT_EQ(back.Window, record.Window);
}

TEST_F(SettingsText, AnImportedFileReplacesTheStoredOneWithBothRankingsMerged) {
    TMemorySettingsStore store;
    TSettingsRecord here;
    here.LastStage = 40;
    here.Ranking[0] = {900, "WEB", 1, 9, 0};
    here.Ranking[1] = {100, "OLD", 1, 1, 0};
    store.Text = WriteSettingsText("", here);
    const std::string file = "; from the desktop\r\n[Basic]\r\nLastStage=12\r\nGameTime=999\r\n"
                             "[Score0]\r\nScore=500\r\nName=DSK\r\n[Extra]\r\nKey=1\r\n";
    ScoreRanks[0] = {1, "HLD", 1, 1, 0};
    ASSERT_EQ(ImportSettingsText(store, file), TImportResult::Loaded);
    EXPECT_EQ(ScoreRanks[0], (TScoreRank{1, "HLD", 1, 1, 0})); // the game reads the store again
    const TSettingsRecord now = ParseSettingsText(store.Text);
    EXPECT_EQ(now.LastStage, 12);
    EXPECT_EQ(now.GameTime, 60); // the reader's rules for a bad value
    EXPECT_EQ(now.Ranking[0], (TScoreRank{900, "WEB", 1, 9, 0}));
    EXPECT_EQ(now.Ranking[1], (TScoreRank{500, "DSK", 1, 1, 0}));
    EXPECT_EQ(now.Ranking[2], (TScoreRank{100, "OLD", 1, 1, 0}));
    EXPECT_EQ(store.Text.rfind("; from the desktop", 0), 0u) << store.Text;
    EXPECT_NE(store.Text.find("[Extra]\r\nKey=1"), std::string::npos) << store.Text;

    // Anything without one of the file's sections changes nothing.
    const std::string before = store.Text;
    for (const char* junk : {"", "\x89PNG\r\n", "Dear Ann,\n[Heading]\n"}) {
        EXPECT_EQ(ImportSettingsText(store, junk), TImportResult::NotSettings) << junk;
        EXPECT_EQ(store.Text, before);
    }
    EXPECT_EQ(ImportSettingsText(store, "[WINDOW]\nScale=2\n"), TImportResult::Loaded);
}

} // namespace
} // namespace mirelvon
