// Runs and challenges as links: base64url, good and damaged links of both
// kinds, and a challenge played through the session (its layouts, its
// settings for its run only, no ranking, nothing saved), and --seed with
// a challenge's link.
#include "session/ReplayLink.h"
#include "game/Rules.h"
#include "platform/headless/Headless.h"
#include "records/Variables.h"
#include "session/CommandLine.h"
#include "session/RunVerdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayCorpus.inc" // the committed replays, embedded by the build

namespace mirelvon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using headless::THeadlessGame;

TEST(ReplayLink, Base64UrlRoundTripsAndRefusesWhatNoLinkHolds) {
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(i));
    for (std::size_t n = 0; n <= 7; ++n) {
        const Bytes b(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
        const std::string text = Base64Url(b);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << text;
        Bytes back;
        ASSERT_TRUE(FromBase64Url(text, back)) << text;
        EXPECT_EQ(back, b);
    }
    EXPECT_EQ(Base64Url(Bytes{0xFB, 0xFF}), "-_8");
    Bytes out;
    for (const char* bad : {"A", "AAAAA", "AB+/", "AB=", "AB C", "AB\n", "A\x80", "AB"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(FromBase64Url(bad, out)); // "AB": bits beyond the byte are not zero
    }
}

// The padded form the page keeps its runs in shares the coder.
TEST(ReplayLink, PaddedBase64RoundTripsAndRefusesBrokenPadding) {
    const Bytes b{0xFB, 0xFF, 0x00, 0x41};
    for (std::size_t n = 0; n <= b.size(); ++n) {
        const Bytes part(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string text = Base64(part);
        EXPECT_EQ(text.size() % 4, 0u) << text;
        Bytes back;
        ASSERT_TRUE(FromBase64(text, back)) << text;
        EXPECT_EQ(back, part);
    }
    EXPECT_EQ(Base64(Bytes{0xFB, 0xFF}), "+/8=");
    Bytes out;
    for (const char* bad : {"+/8", "+/=8", "-_8=", "QQ==QQ=="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(FromBase64(bad, out));
    }
}

struct TRunLinkCase {
    std::string Link;
    bool Ok;
    bool Deflated;
    Bytes Payload;
    const char* Error; // a piece of the reason
};

TEST(ReplayLink, RunLinksGoodAndDamaged) {
    const Bytes replay = CorpusFiles()[0].Bytes;
    const Bytes shorter(replay.begin(), replay.begin() + 10);
    const std::string plain = RunLinkFragment(replay, {});
    const std::string packed = RunLinkFragment(replay, shorter);
    // Packing that does not make the link shorter is left out.
    EXPECT_EQ(RunLinkFragment(replay, replay), plain);
    EXPECT_EQ(plain.substr(0, 6), "#run=b");
    EXPECT_EQ(packed, "#run=z" + Base64Url(shorter));
    const TRunLinkCase cases[] = {
        {plain, true, false, replay, ""},
        {"https://example.org/games/mirelvon/index.html?seed=4" + packed, true, true, shorter, ""},
        {"  file:///C:/page/index.html" + plain + "\r\n", true, false, replay, ""},
        {"https://example.org/", false, false, {}, "not a run's link"},
        {"#challenge=AAAA", false, false, {}, "not a run's link"},
        {"#run=", false, false, {}, "cut short"},
        // Only the replay's own version byte tells of a newer game.
        {"#run=x" + Base64Url(replay), false, false, {}, "damaged: its run is marked neither"},
        {"#run=b", false, false, {}, "damaged"},
        {plain.substr(0, plain.size() - 1) + "*", false, false, {}, "damaged"},
        {plain + "A", false, false, {}, "damaged"},
        {std::string(LinkMaxChars + 1, 'A'), false, false, {}, "longer"},
    };
    for (const TRunLinkCase& c : cases) {
        SCOPED_TRACE(c.Link.substr(0, 60));
        const TRunLinkReading r = ReadRunLink(c.Link);
        EXPECT_EQ(r.Ok, c.Ok) << r.Error;
        EXPECT_EQ(LinkKind(c.Link) == TLinkKind::Run, c.Link.find("#run=") != std::string::npos);
        if (c.Ok) {
            EXPECT_EQ(r.Deflated, c.Deflated);
            EXPECT_EQ(r.Bytes, c.Payload);
        } else {
            EXPECT_NE(r.Error.find(c.Error), std::string::npos) << r.Error;
        }
    }
    EXPECT_EQ(LinkKind("runs/#1.mrv"), TLinkKind::None);
    EXPECT_EQ(LinkKind("42"), TLinkKind::None);
}

// The unpacker a front end lends is asked only for a packed run, is held to
// a replay's bound, and each of its failures is said in the player's words.
TEST(ReplayLink, APackedRunIsUnpackedByTheLentUnpackerWithinTheBound) {
    const Bytes replay = CorpusFiles()[0].Bytes;
    const Bytes packed{1, 2, 3};
    const std::string plainLink = RunLinkFragment(replay, {});
    const std::string packedLink = "#run=z" + Base64Url(packed);
    struct Case {
        const char* What;
        std::string Link;
        TUnpacking How;    // what the unpacker answers
        std::size_t Gives; // how many of the replay's bytes it leaves (repeated past its size)
        bool Ok;
        const char* Error; // the whole line the player reads
        int Calls;
    };
    const Case cases[] = {
        {"plain", plainLink, TUnpacking::Damaged, 0, true, "", 0},
        {"packed", packedLink, TUnpacking::Whole, replay.size(), true, "", 1},
        {"not a run's", "#challenge=AAAA", TUnpacking::Whole, 5, false,
         "it is not a run's link (no #run= in it)", 0},
        {"past the bound", packedLink, TUnpacking::Whole, ReplayMaxBytes + 1, false,
         "the run in the link unpacks to more than any replay", 1},
        {"too large", packedLink, TUnpacking::TooLarge, 7, false,
         "the run in the link unpacks to more than any replay", 1},
        {"cut short", packedLink, TUnpacking::CutShort, 7, false,
         "the link is damaged: the run in it is cut short", 1},
        {"past its end", packedLink, TUnpacking::PastTheEnd, 7, false,
         "the link is damaged: it goes on past the run's end", 1},
        {"damaged", packedLink, TUnpacking::Damaged, 7, false,
         "the link is damaged: the run in it cannot be unpacked", 1},
        {"no unpacker", packedLink, TUnpacking::Unavailable, 0, false,
         "the link could not be unpacked: this copy of the game has no way to", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        int calls = 0;
        const TRunUnpacker unpack = [&](std::span<const std::uint8_t> in, std::size_t most,
                                        Bytes& out) {
            ++calls;
            EXPECT_EQ(Bytes(in.begin(), in.end()), packed);
            EXPECT_EQ(most, ReplayMaxBytes);
            out.clear();
            for (std::size_t i = 0; i < c.Gives; ++i)
                out.push_back(replay[i % replay.size()]);
            return c.How;
        };
        Bytes got{9};
        std::string error;
        EXPECT_EQ(ReadRunLinkBytes(c.Link, unpack, got, error), c.Ok);
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(got, c.Ok ? replay : Bytes{});
    }
    // A front end with no unpacker at all reads plain links still.
    Bytes got;
    std::string error;
    EXPECT_TRUE(ReadRunLinkBytes(plainLink, nullptr, got, error)) << error;
    EXPECT_FALSE(ReadRunLinkBytes(packedLink, nullptr, got, error));
    EXPECT_EQ(error, UnpackingFault(TUnpacking::Unavailable));
}

// A challenge's 24 bytes with their check made good, for links this copy
// would not make.
std::string ChallengeOfBytes(Bytes b) {
    b.resize(20);
    const std::uint32_t sum = Fnv1a(b);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
    return "#challenge=" + Base64Url(b);
}

TEST(ReplayLink, ChallengeLinksGoodAndDamaged) {
    const TChallenge c{18446744073709551615ull, mdMaze, 7, 30, 180, -5};
    const std::string link = ChallengeLinkFragment(c);
    EXPECT_EQ(link.size(), 11u + 32u);
    Bytes bytes;
    ASSERT_TRUE(FromBase64Url(link.substr(11), bytes));
    const auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes b = bytes;
        b[at] = v;
        return ChallengeOfBytes(b);
    };
    const auto withInterval = [&](std::int32_t interval) {
        Bytes b = bytes;
        for (int i = 0; i < 4; ++i)
            b[8 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(interval) >> (8 * i));
        return ChallengeOfBytes(b);
    };
    std::string flipped = link;
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    const struct {
        std::string Link;
        const char* Error; // empty: it reads back as c
    } cases[] = {
        {link, ""},
        {"http://127.0.0.1:8000/index.html" + link + "\n", ""},
        {flipped, "check does not match"},
        {link.substr(0, link.size() - 4), "cut short"},
        {link + "AAAA", "cut short or too long"},
        {"#challenge=", "cut short"},
        {"#challenge=A*", "damaged"},
        {with(0, 2), "(a newer game made it)"},
        {with(1, static_cast<std::uint8_t>(RulesVersion + 1)), "for rules version"},
        {with(3, mdBitmap), "mode or stages"},
        {with(4, 31), "mode or stages"}, // after LastStage 30
        {with(4, 0), "mode or stages"},
        {with(5, 101), "mode or stages"},
        {with(6, 4), "mode or stages"}, // 4 seconds a stage
        {"#run=b" + link.substr(11), "not a challenge's link"},
        // A clock that never moves, or a tick of over a second, is no one's game.
        {withInterval(2147483647), "its Interval (2147483647 ms) is outside -1000 to 1000"},
        {withInterval(1001), "its Interval (1001 ms) is outside -1000 to 1000"},
        {withInterval(-1001), "its Interval (-1001 ms) is outside -1000 to 1000"},
        {withInterval(INT32_MIN), "is outside -1000 to 1000"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Link);
        const TChallengeReading r = ReadChallengeLink(k.Link);
        if (*k.Error == '\0') {
            EXPECT_TRUE(r.Ok) << r.Error;
            EXPECT_EQ(r.Challenge, c);
            EXPECT_EQ(LinkKind(k.Link), TLinkKind::Challenge);
        } else {
            EXPECT_FALSE(r.Ok);
            EXPECT_NE(r.Error.find(k.Error), std::string::npos) << r.Error;
        }
    }
    // The ends of the range, and zero (each tick's time from the clock), are played.
    for (const std::int32_t interval : {-1000, 0, 1000}) {
        const TChallengeReading r = ReadChallengeLink(withInterval(interval));
        EXPECT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Challenge.Interval, interval);
    }
    EXPECT_EQ(ChallengeText(c), "Maze, stages 7 to 30, 180 seconds a stage, seed "
                                "18446744073709551615");
}

// Seed 38's first Normal stage lies open straight ahead at the dot's
// height: with five Right presses the dot reaches the goal in 90 ticks.
constexpr std::uint64_t StraightSeed = 38;

class Kept final : public IRunEvents {
  public:
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd& run) override { Ends.push_back(run); }
    void RunSettled(const TRunEnd&) override {}
    void RunRecorded(const TRunEnd&, const Bytes& replay, const TScoreRanks&) override {
        Replays.push_back(replay);
    }
    std::vector<TRunEnd> Ends;
    std::vector<Bytes> Replays;
};

// The first layout of seed 38 with LastStage 1 in Normal, as --seed 38 with
// those settings draws it.
std::vector<TColor> SeededLayout() {
    THeadlessGame g({StraightSeed});
    g.Store.Text = "[Basic]\r\nLastStage=1\r\nGameTime=9\r\nInterval=100\r\n";
    g.Start();
    g.Press(vkReturn);
    std::vector<TColor> pixels = g.Session().Form().Snapshot.Pixels();
    return pixels;
}

TEST(Challenge, PlaysItsLayoutsUnderItsSettingsUnrankedAndSavesNothing) {
    const std::vector<TColor> seeded = SeededLayout();
    const TChallenge c{StraightSeed, mdNormal, 1, 1, 9, 100};
    Kept kept;
    THeadlessGame g({99, nullptr, &kept, nullptr, &c});
    g.Store.Text = "[Basic]\r\nLastStage=5\r\nGameTime=30\r\nInterval=50\r\n";
    ASSERT_TRUE(g.Start());
    TSession& s = g.Session();
    TForm_Game& form = s.Form();
    EXPECT_TRUE(s.ChallengePending());
    // The title holds the challenge's mode and stage: the arrows wait.
    g.Press(vkDown);
    g.Press(vkRight);
    EXPECT_EQ(form.Mode, mdNormal);
    EXPECT_EQ(form.Stage, 1);
    EXPECT_TRUE(s.SaveNow());
    EXPECT_EQ(g.Store.Saves, 0);

    g.Press(vkReturn);
    EXPECT_EQ(s.RunSeed(), StraightSeed);
    EXPECT_EQ(form.Snapshot.Pixels(), seeded);
    for (int i = 0; i < 5; ++i)
        g.Press(vkRight);
    ASSERT_TRUE(g.AdvanceWhile(gsPlaying));
    ASSERT_EQ(s.State(), gsAllCleared);
    EXPECT_EQ(form.RunTicks, 90); // 100 ms ticks, 9 seconds
    const std::int32_t score = form.Score;
    EXPECT_GT(score, 0);
    // A score that would top an empty ranking takes no place in it.
    g.Press(vkReturn);
    EXPECT_EQ(s.State(), gsTitle);
    ASSERT_EQ(kept.Ends.size(), 1u);
    EXPECT_EQ(kept.Ends[0].RankIndex, 5);
    EXPECT_EQ(s.Ranking()[0].Score, 0);
    EXPECT_EQ(g.Store.Saves, 0);

    // Its replay carries the challenge and verifies.
    ASSERT_EQ(kept.Replays.size(), 1u);
    const TReplayReading r = ReadReplay(kept.Replays[0]);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(ChallengeOf(r.Replay.Header), c);
    EXPECT_EQ(r.Replay.Claim.Score, score);
    EXPECT_EQ(VerifyReplay(kept.Replays[0]).Status, ReplayAgrees);

    // The player's own settings are back; the next run is an ordinary one.
    EXPECT_FALSE(s.ChallengePending());
    EXPECT_TRUE(form.Rules == (TRules{5, 30, 50}));
    EXPECT_TRUE(s.Settings().Rules == (TRules{5, 30, 50}));
    g.Press(vkDown);
    EXPECT_EQ(form.Mode, mdCross);
    EXPECT_EQ(s.Finish(), 0);
    EXPECT_EQ(g.Store.Saves, 1);
    EXPECT_NE(g.Store.Text.find("LastStage=5"), std::string::npos) << g.Store.Text;
    EXPECT_EQ(g.Store.Text.find("Score=" + std::to_string(score)), std::string::npos);
}

TEST(Challenge, LeftBeforeItsRunEndsWritesNothing) {
    const TChallenge c{StraightSeed, mdMaze, 2, 3, 60, 50};
    for (const bool play : {false, true}) {
        SCOPED_TRACE(play);
        THeadlessGame g({1, nullptr, nullptr, nullptr, &c});
        ASSERT_TRUE(g.Start());
        if (play) g.Press(vkReturn);
        EXPECT_EQ(g.Session().State(), play ? gsPlaying : gsTitle);
        g.Session().RequestClose();
        EXPECT_EQ(g.Session().Finish(), 0);
        EXPECT_EQ(g.Store.Saves, 0);
    }
}

TEST(Challenge, SeedTakesAChallengesLink) {
    const TChallenge c{5, mdRandom, 3, 10, 45, 40};
    const std::string link = "https://example.org/mirelvon/" + ChallengeLinkFragment(c);
    using Args = std::vector<std::string>;
    TOptions o = ParseOptions(Args{"--seed", link});
    EXPECT_EQ(o.Command, TCommand::Play);
    EXPECT_TRUE(o.HasChallenge);
    EXPECT_FALSE(o.HasSeed);
    EXPECT_EQ(o.Challenge, c);
    o = ParseOptions(Args{"--seed=" + link.substr(0, link.size() - 2)});
    EXPECT_EQ(o.Command, TCommand::Wrong);
    EXPECT_NE(o.Wrong.find("--seed: the challenge cannot be played: the link is damaged"),
              std::string::npos)
        << o.Wrong;
    TChallenge stuck = c;
    stuck.Interval = 2147483647;
    o = ParseOptions(Args{"--seed", ChallengeLinkFragment(stuck)});
    EXPECT_EQ(o.Command, TCommand::Wrong);
    EXPECT_NE(o.Wrong.find("--seed: the challenge cannot be played: its Interval (2147483647 ms) "
                           "is outside -1000 to 1000"),
              std::string::npos)
        << o.Wrong;
    // --verify and --replay keep a link as given: the front end reads it.
    o = ParseOptions(Args{"--verify", "https://example.org/#run=b" + Base64Url(Bytes{1, 2, 3})});
    EXPECT_EQ(o.Command, TCommand::Verify);
    EXPECT_EQ(LinkKind(o.File), TLinkKind::Run);
}

} // namespace
} // namespace mirelvon::test
