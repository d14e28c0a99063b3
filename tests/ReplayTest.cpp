// Recorded runs: a run played through the session, recorded and checked by
// playing it again on the front end without a window; the committed replays
// (tests/replays/), checked on every target with the same results; and the
// files --verify refuses or finds wrong.
//
// MIRELVON_WRITE_REPLAYS=DIR writes the committed replays afresh into DIR
// from the scripted runs below (after a raise of RulesVersion).
#include "SessionFixture.h"
#include "game/Rules.h"
#include "platform/headless/Headless.h"
#include "records/MemorySettingsStore.h"
#include "records/Variables.h"
#include "session/ReplayFormat.h"
#include "session/ReplayShelf.h"
#include "session/ReplayWatch.h"
#include "session/RunVerdict.h"
#include "session/SessionWatch.h"
#include "session/ShelfText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ReplayCorpus.inc" // the committed replays, embedded by the build

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;
using Bytes = std::vector<std::uint8_t>;

using Kept = KeptReplays;

// A scripted run: the settings it is played under and what the player does
// once the run has begun (keys and ticks through the game).
struct TScript {
    std::uint64_t Seed = 0;
    TMode Mode = mdNormal;
    std::int32_t StartStage = 1, LastStage = 30, GameTime = 60, Interval = 50;
    std::function<void(THeadlessGame&)> Play;
};

// Plays the script through a whole session and returns the replay it left.
Bytes Record(const TScript& s) {
    Kept kept;
    THeadlessGame game({s.Seed, nullptr, &kept});
    game.Start();
    game.Session().Form().Rules = {s.LastStage, s.GameTime, s.Interval};
    game.Session().Form().Mode = s.Mode;
    game.Session().Form().Stage = s.StartStage;
    game.Press(vkReturn);
    s.Play(game);
    // The run's end: past name entry, if it ranked.
    if (game.Session().State() == gsNameEntry) game.Press(vkReturn);
    return kept.Replays.empty() ? Bytes{} : kept.Replays.back();
}

void Keys(THeadlessGame& g, int key, int n) {
    for (int i = 0; i < n; ++i)
        g.Press(key);
}
void Ticks(THeadlessGame& g, int n) {
    const std::int64_t until = g.Session().Form().RunTicks + n;
    while (g.Session().State() == gsPlaying && g.Session().Form().RunTicks < until)
        g.Advance();
}
void ToOutcome(THeadlessGame& g) {
    g.AdvanceWhile(gsPlaying);
}

// Seed 38's first Normal stage lies open straight ahead at the dot's
// height: with five Right presses the dot reaches the goal in 90 ticks.
constexpr std::uint64_t StraightSeed = 38;
constexpr int StraightRights = 5;

// Wanders: arrows at some ticks until a wall or the time ends the stage.
void Wander(THeadlessGame& g) {
    const int pattern[] = {vkDown, vkRight, vkUp, vkRight, vkDown, vkLeft, vkUp};
    for (int i = 0; g.Session().State() == gsPlaying; ++i) {
        g.Press(pattern[i % 7]);
        Ticks(g, 7 + i % 5);
    }
}

struct TCorpusRun {
    const char* File;
    TScript Script;
};

std::vector<TCorpusRun> CorpusRuns() {
    return {
        {"normal-gave-up.mrv",
         {11, mdNormal, 3, 30, 60, 50,
          [](THeadlessGame& g) {
              Wander(g);
              g.Press(vkEscape);
          }}},
        {"cross-gave-up.mrv",
         {12, mdCross, 1, 30, 60, 50,
          [](THeadlessGame& g) {
              Wander(g);
              g.Press(vkEscape);
          }}},
        {"maze-retry.mrv",
         {13, mdMaze, 7, 30, 60, 50,
          [](THeadlessGame& g) {
              Wander(g);
              g.Press(vkReturn); // a retry of the same layout
              Wander(g);
              g.Press(vkEscape);
          }}},
        {"random-gave-up.mrv",
         {14, mdRandom, 30, 30, 60, 50,
          [](THeadlessGame& g) {
              Wander(g);
              g.Press(vkEscape);
          }}},
        // A failure, a retry and the goal, then the next stage given up.
        {"normal-retry-clear.mrv",
         {StraightSeed, mdNormal, 1, 2, 60, 50,
          [](THeadlessGame& g) {
              Keys(g, vkUp, 4);
              ToOutcome(g);
              g.Press(vkReturn);
              Keys(g, vkRight, StraightRights);
              ToOutcome(g);
              g.Press(vkReturn); // the next stage
              Wander(g);
              g.Press(vkEscape);
          }}},
        // The goal of the final stage reached on the tick the time runs out:
        // 90 ticks of 100 ms in 9 seconds.
        {"normal-goal-as-time-ends.mrv",
         {StraightSeed, mdNormal, 1, 1, 9, 100,
          [](THeadlessGame& g) {
              Keys(g, vkRight, StraightRights);
              ToOutcome(g);
              g.Press(vkReturn);
          }}},
    };
}

struct TExpected {
    const char* File;
    const char* Claim; // as --verify prints it
    std::int64_t Ticks;
    std::size_t Checkpoints;
};

// What the committed replays claim and how long they run, the same on
// every target.
const TExpected Expected[] = {
    {"cross-gave-up.mrv", "Cross 1-1 0 (gave up)", 113, 1},
    {"maze-retry.mrv", "Maze 7-7 0 (gave up)", 118, 2},
    {"normal-gave-up.mrv", "Normal 3-3 0 (gave up)", 173, 1},
    {"normal-goal-as-time-ends.mrv", "Normal 1-1 101 (all cleared)", 90, 1},
    {"normal-retry-clear.mrv", "Normal 1-1 655 (gave up)", 182, 3},
    {"random-gave-up.mrv", "Random 30-30 0 (gave up)", 11, 1},
};

// The committed replays' checkpoints by rules version: a change of the
// rules that leaves RulesVersion as it was cannot be hidden by writing the
// replays afresh.
std::uint32_t CheckpointPrint(const std::vector<TReplayEvent>& events, std::uint32_t h) {
    for (const TReplayEvent& e : events) {
        if (e.Kind != TReplayEventKind::Checkpoint) continue;
        const std::uint32_t words[] = {static_cast<std::uint32_t>(e.Tick),
                                       static_cast<std::uint32_t>(e.Outcome),
                                       static_cast<std::uint32_t>(e.Value), e.FieldSum};
        for (const std::uint32_t w : words)
            for (int i = 0; i < 4; ++i) {
                const std::uint8_t b = static_cast<std::uint8_t>(w >> (8 * i));
                h = Fnv1a(std::span<const std::uint8_t>(&b, 1), h);
            }
    }
    return h;
}
struct TRulesPrint {
    std::uint32_t Rules;
    std::uint32_t Checkpoints;
};
const TRulesPrint CorpusOfRules[] = {{1, 0xfced718cu}};

TEST(ReplayCorpus, EveryCommittedReplayVerifiesWithItsClaim) {
    ASSERT_EQ(CorpusFiles().size(), std::size(Expected));
    std::uint32_t print = 0x811c9dc5u;
    for (std::size_t i = 0; i < std::size(Expected); ++i) {
        const TExpected& x = Expected[i];
        const auto& file = CorpusFiles()[i];
        SCOPED_TRACE(x.File);
        ASSERT_STREQ(file.Name, x.File);
        const TReplayVerdict v = VerifyReplay(file.Bytes);
        EXPECT_EQ(v.Status, ReplayAgrees) << v.Text;
        EXPECT_EQ(v.Text, std::string("claimed:      ") + x.Claim + "\nplayed again: " + x.Claim +
                              "\nverified\n");
        EXPECT_EQ(v.Ticks, x.Ticks);
        EXPECT_EQ(v.Checkpoints, x.Checkpoints);
        const TReplayReading r = ReadReplay(file.Bytes);
        ASSERT_TRUE(r.Ok) << r.Error;
        print = CheckpointPrint(r.Replay.Events, print);
    }
    bool known = false;
    for (const TRulesPrint& p : CorpusOfRules)
        if (p.Rules == RulesVersion) {
            known = true;
            EXPECT_EQ(print, p.Checkpoints)
                << "the replays' checkpoints changed under the same rules version: raise "
                   "RulesVersion and write the replays afresh (print 0x"
                << std::hex << print << ")";
        }
    EXPECT_TRUE(known) << "no checkpoint print for rules version " << RulesVersion;
}

const char* WriteDir() {
    const char* v = std::getenv("MIRELVON_WRITE_REPLAYS");
    return v != nullptr && *v != '\0' ? v : nullptr;
}

TEST(ReplayCorpus, ScriptedRunsAreRecordedAndVerified) {
    for (const TCorpusRun& run : CorpusRuns()) {
        SCOPED_TRACE(run.File);
        const Bytes bytes = Record(run.Script);
        ASSERT_FALSE(bytes.empty());
        const TReplayVerdict v = VerifyReplay(bytes);
        EXPECT_EQ(v.Status, ReplayAgrees) << v.Text;
        if (const char* dir = WriteDir()) {
            std::printf("%s: %zu bytes, %lld ticks\n%s", run.File, bytes.size(),
                        static_cast<long long>(v.Ticks), v.Text.c_str());
            std::ofstream out(std::string(dir) + "/" + run.File, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
    }
}

// What the session writes down of a run: the settings it was played
// under, every key with the ticks before it (those pressed during "Ready"
// among them), the outcome, the claim and the name once it is kept; and
// the file reads back to the same.
TEST(ReplayRecord, TheSessionKeepsTheRunItsResultAndItsName) {
    Kept kept;
    THeadlessGame game({StraightSeed, nullptr, &kept});
    game.Start();
    game.Session().Form().Rules = {1, 9, 100};
    game.Press(vkDown); // the title's keys are no part of the run: Cross
    game.Press(vkUp);
    game.Press(vkReturn);
    Keys(game, vkRight, StraightRights);
    ToOutcome(game);
    game.Press(vkReturn); // the ranking's first place: name entry
    game.Press(vkRight);
    game.Press(vkDown);
    game.Press(vkReturn); // "ABA"
    ASSERT_EQ(kept.Replays.size(), 1u);
    const TReplayReading r = ReadReplay(kept.Replays[0]);
    ASSERT_TRUE(r.Ok) << r.Error;
    const TReplay& replay = r.Replay;
    EXPECT_EQ(replay.Header.RulesVersion, RulesVersion);
    EXPECT_EQ(replay.Header.Mode, mdNormal);
    EXPECT_EQ(replay.Header.Seed, StraightSeed);
    EXPECT_EQ(replay.Header.LastStage, 1);
    EXPECT_EQ(replay.Header.GameTime, 9);
    EXPECT_EQ(replay.Header.Interval, 100);
    std::vector<std::string> events;
    for (const TReplayEvent& e : replay.Events)
        events.push_back(std::to_string(e.Tick) + (e.Kind == TReplayEventKind::Key
                                                       ? " key " + std::to_string(e.Key)
                                                       : " outcome " + std::to_string(e.Outcome) +
                                                             " " + std::to_string(e.Value)));
    const std::vector<std::string> want = {"0 key 39", "0 key 39",         "0 key 39", "0 key 39",
                                           "0 key 39", "90 outcome 5 101", "90 key 13"};
    EXPECT_EQ(events, want);
    EXPECT_EQ(replay.Claim, (TReplayClaim{TRunEnding::AllCleared, 101, 1, 1, mdNormal}));
    EXPECT_TRUE(replay.HasName);
    EXPECT_EQ(replay.Name, "ABA");
    EXPECT_EQ(WriteReplay(replay), kept.Replays[0]);
}

// The runs kept: each ranking entry's newest equal run that was played again
// to its result, and the last few. A newer run that claims the same result
// but was never checked, or failed its check, stands for nothing.
TEST(ReplayShelf, KeepsEachEntrysNewestVerifiedRunAndTheLastOnes) {
    const TReplayClaim bob = {TRunEnding::GaveUp, 500, 1, 3, mdCross};
    std::vector<TShelvedRun> runs;
    for (std::uint64_t n = 1; n <= 8; ++n) {
        const TReplayClaim other = {TRunEnding::GaveUp, static_cast<std::int32_t>(n), 1, 3,
                                    mdCross};
        const TRunCheck check = n == 2   ? TRunCheck::Unchecked
                                : n == 3 ? TRunCheck::Refused
                                         : TRunCheck::Verified;
        runs.push_back({ShelfFileName(n, n <= 3 ? bob : other), n, n <= 3 ? bob : other,
                        n <= 3 ? "BOB" : "", check});
    }
    std::array<TScoreRank, RankCount> ranking{};
    ranking[0] = {500, "BOB", 1, 3, mdCross};  // run 1, the newest of those verified
    ranking[1] = {500, "BOB", 1, 3, mdNormal}; // another mode finds none
    EXPECT_EQ(RunOfEntry(runs, ranking[0]), 0u);
    EXPECT_EQ(RunOfEntry(runs, ranking[1]), runs.size());
    auto dropped = [&] {
        std::vector<std::uint64_t> numbers;
        for (const std::string& f : RunsToDrop(runs, ranking, 3))
            numbers.push_back(ShelfNumber(f));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    EXPECT_EQ(dropped(), (std::vector<std::uint64_t>{2, 3, 4, 5}));

    // Checking plays the unchecked candidates newest first, only until the
    // entry has its run: run 2 verifies, run 1 is never played.
    runs[0].Check = TRunCheck::Unchecked;
    std::vector<std::uint64_t> played;
    CheckRunsOfRanking(runs, ranking, [&](const TShelvedRun& r) {
        played.push_back(r.Number);
        return r.Number == 2 ? TRunCheck::Verified : TRunCheck::Refused;
    });
    EXPECT_EQ(played, (std::vector<std::uint64_t>{2}));
    EXPECT_EQ(RunOfEntry(runs, ranking[0]), 1u);
    EXPECT_EQ(dropped(), (std::vector<std::uint64_t>{1, 3, 4, 5}));

    // A run that scored nothing and left no name is no entry's, though it
    // claims what one of the table's first blanks holds: the ranking lists
    // no such run, so neither does its place.
    const TScoreRank blank = {0, "", 1, 1, mdNormal};
    const TShelvedRun nothing = {ShelfFileName(9, {TRunEnding::GaveUp, 0, 1, 1, mdNormal}),
                                 9,
                                 {TRunEnding::GaveUp, 0, 1, 1, mdNormal},
                                 "",
                                 TRunCheck::Verified};
    EXPECT_FALSE(RunStandsFor(nothing, blank));
    EXPECT_EQ(RunOfEntry({nothing}, blank), 1u);
    ranking.fill(blank);
    EXPECT_EQ(RunsToDrop({nothing}, ranking, 0), std::vector<std::string>{nothing.File});
}

// The names the game gives its runs, and only those, are read back.
TEST(ReplayShelf, OnlyTheNamesTheGameGivesAreItsRuns) {
    const TReplayClaim claim = {TRunEnding::AllCleared, 12345, 1, 30, mdNormal};
    EXPECT_EQ(ShelfFileName(42, claim), "000042-Normal-1-30-12345.mrv");
    struct TCase {
        const char* File;
        std::uint64_t Number; // 0: no run's name
    } const cases[] = {
        {"000042-Normal-1-30-12345.mrv", 42},
        {"1000000000000000000-Maze-1-2-5.mrv", 1000000000000000000u},
        {"12345678901234567890-Maze-1-2-5.mrv", 12345678901234567890u},
        {"000007-Cross-2-3--40.mrv", 7},
        {"7-short.mrv", 0},
        {"42-Normal-1-30-12345.mrv", 0},
        {"000042-Normal-01-30-12345.mrv", 0},
        {"000042-Normal-1-30-12345.mrv.mrv", 0},
        {"000042-Bitmap-1-30-12345.mrv", 0},
        {"000042-Normal-1-30-99999999999.mrv", 0},
        {"000000-Normal-1-30-12345.mrv", 0},
        {"123456789012345678901-Maze-1-2-5.mrv", 0}, // too large to count
        {"notes.txt", 0},
    };
    for (const TCase& c : cases) {
        std::uint64_t number = 0;
        TReplayClaim named;
        EXPECT_EQ(ParseShelfFileName(c.File, number, named), c.Number != 0) << c.File;
        if (c.Number != 0) {
            EXPECT_EQ(number, c.Number) << c.File;
            EXPECT_EQ(ShelfFileName(number, named), c.File);
        }
    }
    EXPECT_EQ(ShelfNumber("9999999999999999999-planted.mrv"), 9999999999999999999u);
}

// A replay that claims `claim` under `name`: a committed run's events, for
// the shelf reads only the claim and the name.
Bytes Claiming(const TReplayClaim& claim, const std::string& name) {
    TReplay r = ReadReplay(CorpusFiles().at(0).Bytes).Replay;
    r.Claim = claim;
    r.HasName = true;
    r.Name = name;
    return WriteReplay(r);
}

std::vector<std::uint64_t> Numbers(const std::vector<TKeptRun>& runs) {
    std::vector<std::uint64_t> numbers;
    for (const TKeptRun& r : runs)
        numbers.push_back(r.Number);
    return numbers;
}

// Keep pressed on the last screen of a run sent as a link, 22 runs kept of
// which the two oldest are the player's ranked ones: the watched run is a
// game with a ranking of its own, and the runs are trimmed by the
// player's, so those two stay and the oldest unranked one goes. When the
// storage is full the oldest unranked run goes first as well.
TEST(ShelfText, KeepDuringALinkedRunTrimsByThePlayersRanking) {
    TScoreRanks player{};
    player[0] = {900, "AYA", 1, 3, mdNormal};
    player[1] = {700, "BEN", 2, 4, mdCross};
    std::vector<TKeptRun> runs;
    for (std::uint64_t n = 1; n <= 22; ++n)
        runs.push_back({n, n == 1   ? Claiming({TRunEnding::AllCleared, 900, 1, 3, mdNormal}, "AYA")
                           : n == 2 ? Claiming({TRunEnding::GaveUp, 700, 2, 4, mdCross}, "BEN")
                                    : Claiming({TRunEnding::GaveUp, 10, 1, 1, mdNormal}, "CAT")});
    // As the browser's storage keeps them, and back.
    std::vector<TKeptRun> kept = ShelfRuns(ShelfText(runs));
    ASSERT_EQ(Numbers(kept), Numbers(runs));
    EXPECT_TRUE(kept.back().Bytes == runs.back().Bytes);

    const Bytes linked = CorpusFiles().at(4).Bytes;
    {
        headless::TSteppedClock real;
        headless::TFixedGlyphs glyphs;
        headless::THeadlessFrontEnd frontEnd;
        TReplayWatch w(frontEnd, real, glyphs, ReadReplay(linked).Replay);
        ASSERT_TRUE(w.Start());
        for (int turn = 0; turn < 100'000 && !w.AtEnd(); ++turn)
            real.Now += std::max<std::int64_t>(w.Step().WaitMs, 1);
        ASSERT_TRUE(w.AtEnd());
        EXPECT_NE(w.Session().Ranking(), player); // the watched run's own
        const TScoreRanks& ranking = player;

        // Runs 1 and 2 play again to their claims (as the player's own
        // runs do); the rest are never asked about, as no entry claims them.
        std::vector<std::uint64_t> asked;
        const TReplayChecker check = [&](const TKeptRun& run) {
            asked.push_back(run.Number);
            return run.Number <= 2 ? TRunCheck::Verified : TRunCheck::Refused;
        };
        EXPECT_EQ(KeepRun(kept, linked, ranking, check), 23u);
        EXPECT_EQ(asked, (std::vector<std::uint64_t>{1, 2}));
        std::vector<std::uint64_t> want{1, 2};
        for (std::uint64_t n = 4; n <= 23; ++n)
            want.push_back(n);
        EXPECT_EQ(Numbers(kept), want);
        EXPECT_EQ(kept.at(FirstToGo(kept, ranking, check)).Number, 4u);
        // A run that claims entry 1's result but does not play to it stands
        // for nothing: it is given up first, and the genuine one stays.
        kept.insert(kept.begin() + 2,
                    {3, Claiming({TRunEnding::AllCleared, 900, 1, 3, mdNormal}, "AYA")});
        EXPECT_EQ(kept.at(FirstToGo(kept, ranking,
                                    [](const TKeptRun& run) {
                                        return run.Number != 3 ? TRunCheck::Verified
                                                               : TRunCheck::Refused;
                                    }))
                      .Number,
                  3u);
    }
}

// "Your runs" lists every run kept, each name as the ranking shows it: a
// NUL, a tab or DEL in a name cuts no text and no line, Shift-JIS shows as
// its characters. An entry finds its run by the shelf's one rule: the
// newest of its equals, never a run that did not end, and an equal entry
// below it finds the same run, not an older one.
TEST(ShelfText, YourRunsListsEveryRunItsNameAsTheRankingShowsIt) {
    using namespace std::string_literals;
    const std::string a = "\x82\xA0"; // Shift-JIS for U+3042
    const std::string shownA = "\xE3\x81\x82";
    const std::string unknown = "\xEF\xBF\xBD";
    TScoreRanks ranking{};
    ranking[0] = {900, a, 1, 3, mdNormal};
    ranking[1] = {500, "A\0B"s, 1, 1, mdNormal};
    ranking[2] = ranking[0];
    const TReplayClaim cleared{TRunEnding::AllCleared, 900, 1, 3, mdNormal};
    const std::vector<TKeptRun> runs = {
        {1, Claiming(cleared, a)},
        {2, Claiming(cleared, a)},
        {3, Claiming({TRunEnding::None, 500, 1, 1, mdNormal}, "A\0B"s)},
        {4, Claiming({TRunEnding::GaveUp, 20, 1, 1, mdNormal}, "C\tD\x7F")},
        {5, {'n', 'o', 't'}}, // no replay: not listed
    };
    // Runs 1 and 2 play again to their claims; run 3 would too, but it did
    // not end, so no entry takes it.
    const std::string text = RunsListing(runs, ranking, [](const TKeptRun& run) {
        return run.Number <= 3 ? TRunCheck::Verified : TRunCheck::Refused;
    });
    EXPECT_EQ(text.find('\0'), std::string::npos);
    std::vector<std::vector<std::string>> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::vector<std::string> fields(1);
        for (std::size_t i = at; i < end; ++i)
            if (text[i] == '\t')
                fields.emplace_back();
            else
                fields.back() += text[i];
        lines.push_back(fields);
        at = end + 1;
    }
    const std::vector<std::vector<std::string>> want = {{"2", "1", shownA},
                                                        {"4", "0", "C" + unknown + "D" + unknown},
                                                        {"3", "0", "A" + unknown + "B"},
                                                        {"1", "0", shownA}};
    ASSERT_EQ(lines.size(), want.size()) << text;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 7u) << text;
        EXPECT_EQ(lines[i][0], want[i][0]);
        EXPECT_EQ(lines[i][1], want[i][1]) << "run " << want[i][0];
        EXPECT_EQ(lines[i][3], want[i][2]) << "run " << want[i][0];
    }
    EXPECT_EQ(lines[0][2], ClaimText(cleared));
    // Downloaded, a run is named as the desktop names it.
    EXPECT_EQ(lines[0][6], "000002-Normal-1-3-900.mrv");
}

// Watching a committed replay: the session plays it at its pace to its last
// outcome screen, which stays, and nothing is written; a held key makes it
// go faster, not differently.
TEST(ReplayWatch, PlaysToTheLastOutcomeScreenAndWritesNothing) {
    const TReplay replay = ReadReplay(CorpusFiles().at(4).Bytes).Replay; // normal-retry-clear
    const auto watch = [&](std::int64_t speed) {
        headless::TSteppedClock real;
        headless::TFixedGlyphs glyphs;
        headless::THeadlessFrontEnd frontEnd;
        TReplayWatch w(frontEnd, real, glyphs, replay);
        EXPECT_TRUE(w.Start());
        if (speed > 1) w.KeyDown();
        TSession& session = w.Session();
        std::int64_t realMs = 0;
        for (int turn = 0; turn < 100'000; ++turn) {
            const TSession::TStep step = w.Step();
            EXPECT_FALSE(step.Quit);
            const std::int64_t wait = step.WaitMs;
            if (wait < 0) break;
            real.Now += std::max<std::int64_t>(wait, 1);
            realMs += std::max<std::int64_t>(wait, 1);
        }
        EXPECT_TRUE(w.AtEnd());
        // The last checkpoint: stage 2 failed with the score of stage 1's goal.
        EXPECT_EQ(session.State(), gsFailed);
        EXPECT_EQ(session.Form().Stage, 2);
        EXPECT_EQ(session.Form().Score, 655);
        EXPECT_NE(session.Form().Lbl_Message.Caption.find("Failed"), std::string::npos)
            << session.Form().Lbl_Message.Caption << "|" << session.Form().Lbl_Mode.Caption;
        EXPECT_EQ(FieldChecksum(session.Form().Canvas),
                  replay.Events[replay.Events.size() - 2].FieldSum);
        EXPECT_EQ(w.Run().Store().Saves, 0);
        return realMs;
    };
    const std::int64_t atItsPace = watch(1);
    // 182 ticks of 50 ms, three stage starts' messages, and the title and
    // the two outcome screens before the last held.
    EXPECT_GE(atItsPace, 182 * 50 + 3 * 1500 + 3 * WatchHoldMs);
    EXPECT_LT(watch(FastForward), atItsPace / 4);
}

// A run timed by the clock is watched tick for tick as it was played (each
// tick's milliseconds from the file, whatever the real clock does), under
// its own rules in a game of its own.
TEST(ReplayWatch, AClockTimedRunPlaysAsRecordedUnderItsOwnRules) {
    const Bytes bytes =
        Record({StraightSeed, mdNormal, 1, 1, 60, 0, [](THeadlessGame& g) {
                    Keys(g, vkRight, StraightRights);
                    // Ticks of 20, 31 and 42 ms in turn.
                    for (int n = 0; n < 10'000 && g.Session().State() == gsPlaying; ++n) {
                        g.Clock.Now += 20 + 11 * (n % 3);
                        g.Session().Step();
                    }
                    g.Press(vkReturn);
                }});
    const TReplayReading r = ReadReplay(bytes);
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(VerifyReplay(bytes).Checkpoints, 1u);
    {
        headless::TSteppedClock real;
        headless::TFixedGlyphs glyphs;
        headless::THeadlessFrontEnd frontEnd;
        TReplayWatch w(frontEnd, real, glyphs, r.Replay);
        ASSERT_TRUE(w.Start());
        for (int turn = 0; turn < 100'000 && !w.AtEnd(); ++turn) {
            const TSession::TStep step = w.Step();
            ASSERT_FALSE(step.Quit);
            // A loop that wakes between the ticks, never on one.
            real.Now += std::max<std::int64_t>(step.WaitMs, 0) / 2 + 3;
        }
        EXPECT_TRUE(w.AtEnd());
        EXPECT_FALSE(w.Run().Driver().Astray()) << w.Run().Driver().Differs();
        EXPECT_EQ(w.Run().Driver().Checkpoints(), 1u);
        EXPECT_EQ(w.Session().State(), gsAllCleared);
        EXPECT_TRUE(w.Session().Form().Rules == (TRules{1, 60, 0}));
        EXPECT_TRUE(w.Session().Settings().Rules == TRules{}); // none of the player's
    }
}

// Watches a run on the front end without a window, its loop woken when
// the watch asks, until it waits for nothing but a key; false if it never
// came to rest.
bool WatchToRest(TReplayWatch& w, headless::TSteppedClock& real) {
    for (int turn = 0; turn < 100'000; ++turn) {
        const TSession::TStep step = w.Step();
        if (step.Quit) return false;
        if (step.WaitMs < 0) return true;
        real.Now += std::max<std::int64_t>(step.WaitMs, 1);
    }
    return false;
}

// Watching and verifying agree. Three Up presses while "Ready" shows, then
// the stage failed and given up: with its checkpoint and without one (a
// replay need not hold any) it verifies, and the watch plays to the failed
// screen at the tick --verify reached, stopping before the last key. With
// the Esc moved on ten ticks it differs, and the watch stops where the run
// stands and says why.
TEST(ReplayWatch, WatchingPlaysWhatVerifyingPlayedAndSaysWhereItCannotGoOn) {
    const Bytes recorded = Record({StraightSeed, mdNormal, 1, 1, 60, 50, [](THeadlessGame& g) {
                                       Keys(g, vkUp, 3);
                                       ToOutcome(g);
                                       g.Press(vkEscape);
                                   }});
    const TReplay withCheckpoint = ReadReplay(recorded).Replay;
    TReplay without = withCheckpoint;
    std::erase_if(without.Events,
                  [](const TReplayEvent& e) { return e.Kind == TReplayEventKind::Checkpoint; });
    ASSERT_EQ(without.Events.size(), 4u);
    const std::int64_t failedAt = without.Events.back().Tick;
    ASSERT_GT(failedAt, 0);
    TReplay late = without;
    late.Events.back().Tick += 10;
    struct Case {
        const char* What;
        const TReplay& Replay;
        int Status;
    };
    const Case cases[] = {{"with its checkpoint", withCheckpoint, ReplayAgrees},
                          {"without a checkpoint", without, ReplayAgrees},
                          {"its Esc ten ticks late", late, ReplayDiffers}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TReplayVerdict v = VerifyReplay(WriteReplay(c.Replay));
        EXPECT_EQ(v.Status, c.Status) << v.Text;
        EXPECT_EQ(v.Ticks, failedAt);
        headless::TSteppedClock real;
        headless::TFixedGlyphs glyphs;
        headless::THeadlessFrontEnd frontEnd;
        TReplayWatch w(frontEnd, real, glyphs, c.Replay);
        ASSERT_TRUE(w.Start());
        EXPECT_TRUE(WatchToRest(w, real));
        EXPECT_TRUE(w.AtEnd());
        EXPECT_EQ(w.Session().State(), gsFailed);
        EXPECT_EQ(w.Session().Form().RunTicks, failedAt);
        EXPECT_EQ(w.Stopped(), c.Status == ReplayDiffers);
        const bool told =
            std::any_of(frontEnd.Log.begin(), frontEnd.Log.end(), [](const std::string& line) {
                return line.starts_with(
                    "error: The run cannot be watched further: it differs before");
            });
        EXPECT_EQ(told, w.Stopped());
        EXPECT_EQ(w.Session().Form().Lbl_Message.Caption.find("cannot be") != std::string::npos,
                  w.Stopped());
    }
}

// The runs kept in memory, as the desktop's folder keeps them.
class TMemoryShelf final : public IRunEvents, public IKeptRuns {
  public:
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {}
    void RunRecorded(const TRunEnd&, const Bytes& replay, const TScoreRanks&) override {
        Runs.push_back(replay);
    }
    std::vector<TShelvedRun> KeptRuns(const TScoreRanks&) override {
        std::vector<TShelvedRun> runs;
        for (std::size_t i = 0; i < Runs.size(); ++i) {
            const TReplay r = ReadReplay(Runs[i]).Replay;
            // Runs the game recorded here are verified as they are kept.
            runs.push_back({std::to_string(i), i + 1, r.Claim, r.Name, TRunCheck::Verified});
        }
        return runs;
    }
    bool ReadKeptRun(const std::string& file, Bytes& bytes) override {
        bytes = Runs.at(std::stoul(file));
        ++Reads;
        return true;
    }
    std::vector<Bytes> Runs;
    int Reads = 0;
};

std::int64_t RedPixels(const TFrame& f) {
    return std::count(f.Pixels.begin(), f.Pixels.end(), clRed);
}

// A ranked run watched from the title: 1 plays it in the game's window and
// the title comes back as it was, Esc at once or by itself at the run's end,
// with the game's settings and ranking as they were; a save meanwhile (or
// the window closed) writes the game's, not the watched run's. The number
// keys do nothing elsewhere, and an entry whose run is not kept does nothing.
TEST(TitleWatch, ARankedRunIsWatchedAndTheTitleComesBackAsItWas) {
    TMemoryShelf shelf;
    THeadlessGame game({StraightSeed, nullptr, &shelf, &shelf});
    TSession& session = game.Session();
    TForm_Game& form = session.Form();
    game.FrontEnd.KeepPicture = true;
    // Settings the watching session's own start would replace with defaults.
    game.Store.Text = "[Basic]\r\nLastStage=1\r\nGameTime=45\r\nInterval=40\r\n"
                      "[Window]\r\nScale=2\r\n";
    ASSERT_TRUE(game.Start());

    game.Press(vkReturn);
    game.AdvanceWhile(gsPlaying, 100); // through the start messages
    for (int i = 0; i < StraightRights; ++i)
        game.Press(vkRight);
    // A number key in a stage is no key of the game's.
    const TPoint speed = form.Speed;
    EXPECT_FALSE(session.KeyDown(vkRankingEntry1, false, false));
    EXPECT_EQ(form.Speed.X, speed.X);
    ToOutcome(game);
    ASSERT_EQ(session.State(), gsAllCleared);
    EXPECT_FALSE(session.KeyDown(vkRankingEntry1 + 1, false, false));
    EXPECT_EQ(session.State(), gsAllCleared);
    game.Press(vkReturn);
    ASSERT_EQ(session.State(), gsNameEntry);
    game.Press(vkDown);
    game.Press(vkReturn);
    ASSERT_EQ(session.State(), gsTitle);
    ASSERT_EQ(shelf.Runs.size(), 1u);
    ASSERT_FALSE(session.Ranking()[0].Name.empty());
    // A named entry whose run is not kept (another copy's, say).
    form.Settings.Records.ScoreRanks[1] = {50, "ZED", 1, 1, mdNormal};
    game.Advance();

    ASSERT_TRUE(session.SaveNow());
    const std::string saved = game.Store.Text;
    const TFrame title = game.FrontEnd.Shown;
    const TScoreRanks ranking = session.Ranking();
    const std::string lastName = session.Settings().Records.LastName;
    const auto backOnTheTitle = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_FALSE(session.Watching());
        game.Advance();
        EXPECT_EQ(session.State(), gsTitle);
        EXPECT_TRUE(game.FrontEnd.Shown.Pixels == title.Pixels);
        EXPECT_EQ(session.Ranking(), ranking);
        EXPECT_EQ(session.Settings().Records.LastName, lastName);
        EXPECT_TRUE(session.Settings().Rules == (TRules{1, 45, 40}));
        EXPECT_TRUE(form.Rules == (TRules{1, 45, 40}));
        ASSERT_TRUE(session.SaveNow());
        EXPECT_EQ(game.Store.Text, saved);
    };

    for (const int entry : {2, 3}) {
        EXPECT_TRUE(session.KeyDown(vkRankingEntry1 + entry - 1, false, false));
        EXPECT_FALSE(session.Watching()) << entry;
    }
    EXPECT_EQ(shelf.Reads, 0);
    backOnTheTitle("no run kept");

    // Watched to its end, a save in the middle.
    EXPECT_TRUE(session.KeyDown(vkRankingEntry1, false, false));
    ASSERT_TRUE(session.Watching());
    bool sawTheStage = false;
    bool savedMeanwhile = false;
    for (int i = 0; i < 10'000 && session.Watching(); ++i) {
        game.Advance();
        sawTheStage = sawTheStage || RedPixels(game.FrontEnd.Shown) > 1000;
        if (sawTheStage && !savedMeanwhile) {
            savedMeanwhile = true;
            ASSERT_TRUE(session.SaveNow());
            EXPECT_EQ(game.Store.Text, saved);
            EXPECT_EQ(session.Ranking(), ranking);
        }
    }
    EXPECT_TRUE(sawTheStage);
    backOnTheTitle("the run's end");

    // Esc as soon as the stage shows; a key held meanwhile goes faster.
    EXPECT_TRUE(session.KeyDown(vkRankingEntry1, false, false));
    ASSERT_TRUE(session.Watching());
    EXPECT_TRUE(session.KeyDown('A', false, false));
    for (int i = 0; i < 1'000 && RedPixels(game.FrontEnd.Shown) < 1000; ++i)
        game.Advance();
    session.KeyUp('A');
    EXPECT_GT(RedPixels(game.FrontEnd.Shown), 1000);
    EXPECT_TRUE(session.KeyDown(vkEscape, false, false));
    // Esc still held: its auto-repeats leave the title as it is, and the
    // game goes on; a fresh Esc after it is let go would leave.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(session.KeyDown(vkEscape, false, true));
    EXPECT_FALSE(session.Closing());
    session.KeyUp(vkEscape);
    backOnTheTitle("Esc");

    // The window closed while watching: the way out saves the game's.
    EXPECT_TRUE(session.KeyDown(vkRankingEntry1, false, false));
    game.Advance();
    ASSERT_TRUE(session.Watching());
    session.RequestClose();
    EXPECT_FALSE(game.Advance());
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_EQ(game.Store.Text, saved);
}

// Settings touched while a run is watched, in every way a watch begins: the
// saved file is the one the same touch saves with nothing watched (the
// player's own settings plus that change), and ranked runs' replays stay.
TEST(Watching, WhatThePlayerTouchesMeanwhileIsSavedAsWithoutAWatch) {
    enum class TWay { None, TitleEntry, Opened };
    struct TRow {
        const char* What;
        std::function<void(TSession&)> Touch;
        const char* Line; // what the saved file must hold after it ("": no change)
    };
    const std::vector<TRow> rows = {
        {"F11", [](TSession& s) { s.WindowKey(TWindowKey::Fullscreen); }, "Fullscreen=1"},
        {"+", [](TSession& s) { s.WindowKey(TWindowKey::Larger); }, "Scale=3"},
        {"the palette", [](TSession& s) { s.SetPalette(PaletteColourBlind); }, "Palette=1"},
        {"a save", [](TSession& s) { EXPECT_TRUE(s.SaveNow()); }, ""},
        {"the window closed", [](TSession& s) { s.RequestClose(); }, ""},
    };
    // A game with settings of its own and a ranked run kept; `way` watches
    // that run, `row` touches, and the game ends: the file it saved.
    const auto play = [](TWay way, const TRow& row, bool& keptRankedRun) {
        TMemoryShelf shelf;
        THeadlessGame game({StraightSeed, nullptr, &shelf, &shelf});
        game.FrontEnd.Facts = {{1900, 1000}, 1};
        game.Store.Text = "[Basic]\r\nLastStage=1\r\nGameTime=45\r\nInterval=40\r\n"
                          "LastName=PLY\r\n[Window]\r\nScale=2\r\n[Notes]\r\nmine=1\r\n";
        TSession& session = game.Session();
        EXPECT_TRUE(game.Start());
        game.Press(vkReturn);
        game.AdvanceWhile(gsPlaying, 100);
        Keys(game, vkRight, StraightRights);
        ToOutcome(game);
        game.Press(vkReturn); // name entry
        game.Press(vkReturn); // the name as it stands
        EXPECT_EQ(session.State(), gsTitle);
        EXPECT_EQ(shelf.Runs.size(), 1u);
        if (way == TWay::TitleEntry) {
            EXPECT_TRUE(session.KeyDown(vkRankingEntry1, false, false));
        } else if (way == TWay::Opened) {
            EXPECT_TRUE(session.Watch(ReadReplay(shelf.Runs.at(0)).Replay, OpenedWatchStyle));
        }
        for (int i = 0; i < 40; ++i)
            game.Advance();
        EXPECT_EQ(session.Watching(), way != TWay::None);
        row.Touch(session);
        // Trimming the kept runs meanwhile goes by the player's ranking.
        std::vector<TShelvedRun> runs = shelf.KeptRuns(session.Ranking());
        const std::vector<std::string> drop = RunsToDrop(runs, session.Ranking(), 0);
        keptRankedRun = std::find(drop.begin(), drop.end(), "0") == drop.end();
        if (!session.Closing()) session.KeyDown(vkEscape, false, false);
        game.Advance();
        EXPECT_EQ(session.Finish(), 0);
        return game.Store.Text;
    };
    // A program started to watch the run (--replay), on the player's file:
    // the file it saves is the one a game that played nothing saves after
    // the same touch.
    const auto program = [](const Bytes* run, const TRow& row) {
        const TReplay replay = run ? ReadReplay(*run).Replay : TReplay{};
        THeadlessGame game(
            {StraightSeed, nullptr, nullptr, nullptr, nullptr, run ? &replay : nullptr});
        game.FrontEnd.Facts = {{1900, 1000}, 1};
        game.Store.Text = "[Basic]\r\nLastStage=1\r\nGameTime=45\r\nInterval=40\r\n"
                          "LastName=PLY\r\n[Window]\r\nScale=2\r\n[Notes]\r\nmine=1\r\n";
        TSession& session = game.Session();
        EXPECT_TRUE(game.Start());
        for (int i = 0; i < 40; ++i)
            game.Advance();
        EXPECT_EQ(session.Watching(), run != nullptr);
        row.Touch(session);
        if (!session.Closing()) session.KeyDown(vkEscape, false, false);
        game.Advance();
        // Esc ends a program started to watch, as it ends a game on its title.
        EXPECT_TRUE(session.Closing());
        EXPECT_EQ(session.Finish(), 0);
        return game.Store.Text;
    };
    const Bytes linked = CorpusFiles().at(4).Bytes;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        EXPECT_EQ(program(&linked, row), program(nullptr, row)) << "started to watch";
        bool kept = false;
        const std::string unwatched = play(TWay::None, row, kept);
        EXPECT_TRUE(kept);
        EXPECT_NE(unwatched.find("mine=1"), std::string::npos) << unwatched;
        EXPECT_NE(unwatched.find("LastName=PLY"), std::string::npos) << unwatched;
        if (*row.Line) {
            EXPECT_NE(unwatched.find(row.Line), std::string::npos) << unwatched;
        }
        for (const TWay way : {TWay::TitleEntry, TWay::Opened}) {
            SCOPED_TRACE(way == TWay::TitleEntry ? "watched from the title" : "opened");
            kept = false;
            EXPECT_EQ(play(way, row, kept), unwatched);
            EXPECT_TRUE(kept);
        }
    }
}

// A watch, from the title or opened as a program started to watch, shows
// the run in the player's picture (the colour-blind palette and its ring,
// the window at the player's scale and fullscreen), says in the header that
// it is a watch, and its last screen offers only the key that acts.
TEST(Watching, KeepsThePlayersPictureAndSaysItIsAWatch) {
    const std::string file = "[Basic]\r\nLastStage=1\r\n[Window]\r\nScale=2\r\nFullscreen=1\r\n"
                             "Palette=1\r\n";
    const auto count = [](const TFrame& f, TColor c) {
        return std::count(f.Pixels.begin(), f.Pixels.end(), c);
    };
    // The player's run, ranked and kept.
    TMemoryShelf shelf;
    std::string ranked;
    {
        THeadlessGame game({StraightSeed, nullptr, &shelf, &shelf});
        game.FrontEnd.KeepPicture = true;
        game.Store.Text = file;
        ASSERT_TRUE(game.Start());
        game.Press(vkReturn);
        game.AdvanceWhile(gsPlaying, 100);
        Keys(game, vkRight, StraightRights);
        ToOutcome(game);
        game.Press(vkReturn);
        game.Press(vkReturn);
        ASSERT_EQ(shelf.Runs.size(), 1u);
        // The player's own game is never marked.
        EXPECT_EQ(game.Session().Look().HeaderMark, "");
        ASSERT_TRUE(game.Session().SaveNow());
        ranked = game.Store.Text;
    }
    const TReplay replay = ReadReplay(shelf.Runs[0]).Replay;
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened" : "from the title");
        THeadlessGame game(
            {StraightSeed, nullptr, &shelf, &shelf, nullptr, opened ? &replay : nullptr});
        game.FrontEnd.KeepPicture = true;
        game.Store.Text = ranked;
        ASSERT_TRUE(game.Start());
        TSession& session = game.Session();
        if (!opened) {
            EXPECT_TRUE(session.KeyDown(vkRankingEntry1, false, false));
        }
        ASSERT_TRUE(session.Watching());
        const auto& log = game.FrontEnd.Log;
        EXPECT_NE(std::find(log.begin(), log.end(), "scale 2"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "fullscreen"), log.end());
        // The run's picture says it is a watch (the painter's word: the
        // headless glyphs draw nothing).
        EXPECT_EQ(session.Watched()->Look().HeaderMark, WatchMark);
        bool ring = false, safeWalls = false, redWalls = false;
        for (int i = 0; i < 10'000 && session.Watching() && !session.WatchAtEnd(); ++i) {
            game.Advance();
            const TFrame& f = game.FrontEnd.Shown;
            ring = ring || count(f, clSafeMark) > 0;
            redWalls = redWalls || count(f, clRed) > 0;
            safeWalls = safeWalls || count(f, clSafeWall) > 1000;
        }
        EXPECT_TRUE(ring);
        EXPECT_TRUE(safeWalls);
        EXPECT_FALSE(redWalls);
        ASSERT_TRUE(session.Watching());
        // Its last screen: the outcome and its score, then only Esc.
        game.Advance();
        const std::string& message = session.Watched()->Form().Lbl_Message.Caption;
        EXPECT_NE(message.find("Last Stage Clear!"), std::string::npos) << message;
        EXPECT_EQ(message.find("Return"), std::string::npos) << message;
        EXPECT_NE(message.find(WatchEndKeys), std::string::npos) << message;
        // Return goes nowhere; Esc leaves the watch.
        game.Press(vkReturn);
        EXPECT_TRUE(session.Watching());
        EXPECT_EQ(session.Watched()->State(), gsAllCleared);
        EXPECT_TRUE(session.KeyDown(vkEscape, false, false));
        game.Advance();
        EXPECT_FALSE(session.Watching());
        if (!opened) {
            EXPECT_EQ(session.State(), gsTitle);
        }
    }
}

// Puts the checksum back after an edit, as a forger would.
void Reseal(Bytes& b) {
    const std::uint32_t sum = Fnv1a(std::span<const std::uint8_t>(b.data(), b.size() - 4));
    for (int i = 0; i < 4; ++i)
        b[b.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
}

// A replay of Normal 1-1 whose events are `events` repeated `times` over,
// sealed: the shape of the costly files a sender could make.
Bytes Repeated(const Bytes& events, std::size_t times) {
    TReplay r;
    r.Header.RulesVersion = RulesVersion;
    r.Header.LastStage = 1;
    Bytes b = WriteReplay(r);
    b.resize(b.size() - 5); // its end and checksum
    b.reserve(b.size() + events.size() * times + 5);
    for (std::size_t i = 0; i < times; ++i)
        b.insert(b.end(), events.begin(), events.end());
    b.insert(b.end(), {0, 0, 0, 0, 0});
    Reseal(b);
    return b;
}

// An attempt as the costly file has it: 37 Up presses, the stage failed
// five ticks on (a checkpoint), Return for the next attempt.
Bytes Attempt() {
    Bytes a;
    for (int i = 0; i < 37; ++i)
        a.insert(a.end(), {0x13, 0});
    a.insert(a.end(), {0x20, 5, gsFailed, 0, 1, 2, 3, 4, 0x10, 0});
    return a;
}

TEST(ReplayCheck, DamagedOrForeignFilesAreRefusedAndEditedOnesDiffer) {
    const Bytes good = CorpusFiles().at(4).Bytes; // normal-retry-clear.mrv, a claim of 655
    ASSERT_EQ(VerifyReplay(good).Status, ReplayAgrees);
    const std::string ini = "[Basic]\r\nLastStage=30\r\nInterval=50\r\n";
    struct Case {
        const char* What;
        std::function<Bytes()> Make;
        int Status;
        const char* Says;
    };
    const Case cases[] = {
        {"a flipped byte in its keys",
         [&] {
             Bytes b = good;
             b[45] ^= 0x04;
             return b;
         },
         2, "not played: damaged: its checksum does not match\n"},
        {"cut short", [&] { return Bytes(good.begin(), good.end() - 9); }, 2,
         "not played: cut short\n"},
        {"the settings file", [&] { return Bytes(ini.begin(), ini.end()); }, 2,
         "not played: not a replay\n"},
        {"a later rules version",
         [&] {
             Bytes b = good;
             b[10] = static_cast<std::uint8_t>(RulesVersion + 1);
             Reseal(b);
             return b;
         },
         2, "rules version 2, this copy plays rules version 1"},
        {"a later format",
         [&] {
             Bytes b = good;
             b[8] = 9;
             return b;
         },
         2, "replay format version 9, this copy plays format version 1"},
        {"too large",
         [&] {
             Bytes b = good;
             b.resize(ReplayMaxBytes + 1);
             return b;
         },
         2, "too large for a replay"},
        // What a replay may ask of the machine is bounded, and said by name.
        {"100,000 attempts of 37 keys (8.4 MB)", [] { return Repeated(Attempt(), 100'000); }, 2,
         "not played: too large for a replay (8400"},
        {"5,001 attempts", [] { return Repeated(Attempt(), 5'001); }, 2,
         "not played: too long: more than 5000 stage outcomes"},
        {"4,000,000 two-byte keys",
         [] {
             return Repeated({0x13, 0}, 4'000'000);
         },
         2, "not played: too long: more than 1000000 events"},
        {"an Interval of 2147483647 ms, a clock that never moves",
         [&] {
             TReplay edited = ReadReplay(good).Replay;
             edited.Header.Interval = 2147483647;
             return WriteReplay(edited);
         },
         2, "not played: its Interval (2147483647 ms) is outside -1000 to 1000\n"},
        {"an Interval of -1001 ms",
         [&] {
             TReplay edited = ReadReplay(good).Replay;
             edited.Header.Interval = -1001;
             return WriteReplay(edited);
         },
         2, "not played: its Interval (-1001 ms) is outside -1000 to 1000\n"},
        {"an edited score, resealed",
         [&] {
             const TReplayReading r = ReadReplay(good);
             TReplay edited = r.Replay;
             edited.Claim.Score = 9999;
             return WriteReplay(edited);
         },
         1, "differs: the result played again is not the one claimed"},
        {"an edited checkpoint, resealed",
         [&] {
             TReplay edited = ReadReplay(good).Replay;
             for (TReplayEvent& e : edited.Events)
                 if (e.Kind == TReplayEventKind::Checkpoint && e.Outcome == gsCleared) e.Value += 1;
             return WriteReplay(edited);
         },
         1, "differs at checkpoint 2 (tick 104): recorded goal, score 656"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TReplayVerdict v = VerifyReplay(c.Make());
        EXPECT_EQ(v.Status, c.Status);
        EXPECT_NE(v.Text.find(c.Says), std::string::npos) << v.Text;
    }
}

// A run recorded with real time in its ticks plays again exactly but is
// not taken as proof.
TEST(ReplayCheck, ARunTimedByTheClockPlaysAgainButIsNotVerified) {
    const Bytes bytes = Record({StraightSeed, mdNormal, 1, 1, 60, 0, [](THeadlessGame& g) {
                                    Keys(g, vkRight, StraightRights);
                                    ToOutcome(g);
                                    g.Press(vkReturn);
                                }});
    const TReplayReading r = ReadReplay(bytes);
    ASSERT_TRUE(r.Ok) << r.Error;
    std::size_t elapsed = 0;
    for (const TReplayEvent& e : r.Replay.Events)
        elapsed += e.Kind == TReplayEventKind::Elapsed;
    const TReplayVerdict v = VerifyReplay(bytes);
    EXPECT_EQ(static_cast<std::int64_t>(elapsed), v.Ticks);
    EXPECT_EQ(v.Checkpoints, 1u) << v.Text;
    EXPECT_EQ(v.Replayed, r.Replay.Claim);
    EXPECT_EQ(v.Status, ReplayDiffers);
    EXPECT_NE(v.Text.find("can be watched but not proven"), std::string::npos) << v.Text;

    // Without its milliseconds such a run cannot be played again.
    TReplay cut = r.Replay;
    std::erase_if(cut.Events,
                  [](const TReplayEvent& e) { return e.Kind == TReplayEventKind::Elapsed; });
    const TReplayVerdict without = VerifyReplay(WriteReplay(cut));
    EXPECT_EQ(without.Status, ReplayDiffers);
    EXPECT_NE(without.Text.find("differs before checkpoint 1"), std::string::npos) << without.Text;
}

} // namespace
} // namespace mirelvon::test
