// The game's sound: each effect made in code within its loudness, the cues a
// run raises in order with their ticks (none while paused or under the key
// card), the volume and M, a watched run heard at its own pace only, and a
// game that plays, records and draws the same whether it is heard or not.
#include "SessionFixture.h"
#include "platform/headless/Headless.h"
#include "records/Variables.h"
#include "session/ReplayFormat.h"
#include "session/Session.h"
#include "session/SoundEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelvon::test {
namespace {

using headless::THeadlessGame;
using Samples = std::vector<std::int16_t>;

// Seed 38's first Normal stage lies open straight ahead of the dot.
constexpr std::uint64_t OpenSeed = 38;
constexpr std::int64_t StepMs = 7;

class Listener final : public ICueSink {
  public:
    void Cue(const TCue& cue) override { Heard.push_back(cue); }
    std::vector<TCue> Heard;
};

class Speaker final : public ISoundOut {
  public:
    void Play(const Samples& samples) override { Played.push_back(samples); }
    std::vector<Samples> Played;
};

double Rms(const Samples& s) {
    double sum = 0;
    for (const std::int16_t v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

int Peak(const Samples& s) {
    int peak = 0;
    for (const std::int16_t v : s)
        peak = std::max(peak, std::abs(int{v}));
    return peak;
}

TEST(SoundEffects, EachEffectIsShortAudibleAndBelowFullScale) {
    const TSoundBank bank;
    const struct {
        TSoundCue Cue;
        double MinMs, MaxMs;
        int MinPeak, MaxPeak;
        double MinRms, MaxRms;
    } cases[] = {
        {TSoundCue::Go, 150, 300, 9000, 13000, 3500, 9000},
        {TSoundCue::Wall, 120, 250, 8000, 30000, 2000, 10000},
        {TSoundCue::TimeOut, 400, 700, 11000, 15000, 3500, 9000},
        {TSoundCue::Goal, 250, 450, 8000, 11000, 3000, 8000},
        {TSoundCue::Second, 20, 60, 7000, 11000, 2000, 7000},
        {TSoundCue::Move, 15, 40, 5000, 7500, 1500, 5000},
        {TSoundCue::Ranked, 400, 700, 8000, 11000, 3000, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Cue));
        const Samples& s = bank.Samples(c.Cue);
        const double ms = 1000.0 * static_cast<double>(s.size()) / SoundRate;
        EXPECT_GE(ms, c.MinMs);
        EXPECT_LE(ms, c.MaxMs);
        EXPECT_GE(Peak(s), c.MinPeak);
        EXPECT_LE(Peak(s), c.MaxPeak);
        EXPECT_GE(Rms(s), c.MinRms);
        EXPECT_LE(Rms(s), c.MaxRms);
        // No click: it starts and ends near silence.
        EXPECT_LT(std::abs(int{s.front()}), 500);
        EXPECT_LT(std::abs(int{s.back()}), 1500);
        // Volume 0 is silence; half the volume half the loudness.
        const Samples none = bank.AtVolume(c.Cue, 0);
        EXPECT_EQ(none.size(), s.size());
        EXPECT_EQ(Peak(none), 0);
        EXPECT_NEAR(Rms(bank.AtVolume(c.Cue, 5)), Rms(s) / 2, 1.0);
        EXPECT_EQ(bank.AtVolume(c.Cue, 10), s);
    }
    // Each sounds its own.
    for (int a = 0; a < SoundCueCount; ++a)
        for (int b = a + 1; b < SoundCueCount; ++b)
            EXPECT_NE(bank.Samples(static_cast<TSoundCue>(a)),
                      bank.Samples(static_cast<TSoundCue>(b)));
}

// Which effect these samples at `volume` are (-1: none).
int CueOf(const Samples& samples, std::int32_t volume) {
    const TSoundBank bank;
    for (int c = 0; c < SoundCueCount; ++c)
        if (bank.AtVolume(static_cast<TSoundCue>(c), volume) == samples) return c;
    return -1;
}

class Sound : public ::testing::Test {
  protected:
    THeadlessGame& Make(const std::string& settings, bool heard) {
        headless::THeadlessOptions options{OpenSeed, nullptr, &kept};
        options.Cues = &listener;
        if (heard) options.Sound = &speaker;
        game = std::make_unique<THeadlessGame>(options);
        game->Store.Text = settings;
        EXPECT_TRUE(game->Start());
        return *game;
    }
    // One turn of the loop, the picture it shows noted.
    void Step() {
        game->Clock.Now += StepMs;
        game->Session().Step();
        const auto& p = game->Session().Frame().Pixels;
        std::uint64_t h = 1469598103934665603ull;
        for (const std::uint32_t b : p)
            h = (h ^ b) * 1099511628211ull;
        pictures.push_back(h);
    }
    void StepWhile(TGameState state) {
        for (int i = 0; i < 100'000 && game->Session().State() == state; ++i)
            Step();
    }
    void Press(int key) {
        game->Press(key);
        Step();
    }
    // Two runs: one cleared into the ranking and its name entered after
    // title moves (one under the key card); then one started under the key
    // card, into a wall, and a
    // retry left standing until the time runs out, with a pause on the way,
    // given up. Returns the ticks of the goal, of the wall and of the
    // retry's "Go!".
    struct TTicks {
        std::int64_t Goal, Wall, Retry;
    };
    TTicks Script() {
        TSession& s = game->Session();
        TForm_Game& f = s.Form();
        TTicks at{};
        Step();
        Press(vkDown);
        Press(vkUp);
        Press(vkF1);
        Press(vkDown); // under the card: nothing
        Press(vkF1);
        f.Rules.LastStage = 1;
        Press(vkReturn);
        for (int i = 0; i < 5; ++i)
            Press(vkRight);
        StepWhile(gsPlaying);
        EXPECT_EQ(s.State(), gsAllCleared);
        at.Goal = f.RunTicks;
        Press(vkReturn);
        EXPECT_EQ(s.State(), gsNameEntry);
        Press(vkDown);
        Press(vkRight);
        Press(vkReturn);
        EXPECT_EQ(s.State(), gsTitle);

        f.Rules.GameTime = 6;
        Press(vkReturn);
        // The key card over the start messages: its "Go!" passes unheard,
        // and the stage waits, paused.
        Press(vkF1);
        while (f.StartPhase != TStartPhase::None)
            Step();
        Press(vkEscape);
        EXPECT_TRUE(f.Paused);
        Press(vkP);
        for (int i = 0; i < 20; ++i) // up, fast, into the wall
            Press(vkUp);
        StepWhile(gsPlaying);
        EXPECT_EQ(s.State(), gsFailed);
        at.Wall = f.RunTicks;
        Press(vkReturn);
        Press(vkLeft); // standing still: only the time can end it
        while (f.StartPhase != TStartPhase::None)
            Step();
        at.Retry = f.RunTicks;
        while (f.RunTicks < at.Retry + 30)
            Step();
        const std::size_t beforePause = listener.Heard.size();
        Press(vkP);
        for (int i = 0; i < 1000; ++i) // 7 seconds, longer than the stage
            Step();
        EXPECT_EQ(listener.Heard.size(), beforePause) << "a cue while paused";
        Press(vkP);
        StepWhile(gsPlaying);
        EXPECT_EQ(s.State(), gsFailed);
        Press(vkEscape);
        EXPECT_EQ(s.State(), gsTitle); // a score of 0 takes no place
        return at;
    }

    Listener listener;
    Speaker speaker;
    KeptReplays kept;
    std::unique_ptr<THeadlessGame> game;
    std::vector<std::uint64_t> pictures;
};

TEST_F(Sound, ARunRaisesItsCuesInOrderWithTheirTicks) {
    Make("[Window]\r\nSound=6\r\n", true);
    const TTicks at = Script();
    using C = TSoundCue;
    const std::vector<TCue> expected = {
        {C::Move, 0},
        {C::Move, 0},
        {C::Go, 0},
        {C::Goal, at.Goal},
        {C::Ranked, at.Goal},
        {C::Move, at.Goal},
        {C::Move, at.Goal},
        {C::Wall, at.Wall},
        {C::Go, at.Wall},
        // From 6 seconds at 50 ms a tick: 5.0 left after 20 ticks.
        {C::Second, at.Retry + 20},
        {C::Second, at.Retry + 40},
        {C::Second, at.Retry + 60},
        {C::Second, at.Retry + 80},
        {C::Second, at.Retry + 100},
        {C::TimeOut, at.Retry + 120},
    };
    ASSERT_EQ(listener.Heard.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listener.Heard[i].Cue, expected[i].Cue) << i;
        EXPECT_EQ(listener.Heard[i].Tick, expected[i].Tick) << i;
    }
    EXPECT_GT(at.Wall, 0);
    EXPECT_EQ(at.Retry, at.Wall);
    // Each was played, at volume 6.
    ASSERT_EQ(speaker.Played.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(CueOf(speaker.Played[i], 6), static_cast<int>(expected[i].Cue)) << i;
}

TEST_F(Sound, HeardOrNotTheGameRecordsAndDrawsTheSame) {
    std::vector<std::vector<std::uint8_t>> replays[2];
    std::vector<std::uint64_t> shown[2];
    for (const bool heard : {false, true}) {
        SCOPED_TRACE(heard ? "heard" : "silent");
        kept.Replays.clear();
        pictures.clear();
        Make(heard ? "[Window]\r\nSound=10\r\n" : "", heard);
        Script();
        EXPECT_EQ(speaker.Played.empty(), !heard);
        replays[heard] = kept.Replays;
        shown[heard] = pictures;
    }
    ASSERT_EQ(replays[0].size(), 2u);
    EXPECT_EQ(replays[0], replays[1]);
    EXPECT_EQ(shown[0], shown[1]);
}

TEST_F(Sound, MMutesAndUnmutesAndADefaultFileStaysAsItWas) {
    THeadlessGame& g = Make("", true);
    TSession& s = g.Session();
    // A game nobody asked to hear: cues raised, nothing played, nothing saved.
    Press(vkDown);
    EXPECT_EQ(listener.Heard.size(), 1u);
    EXPECT_TRUE(speaker.Played.empty());
    ASSERT_TRUE(s.SaveNow());
    const std::string plain = g.Store.Text;
    EXPECT_EQ(plain.find("[Window]"), std::string::npos);
    const struct {
        std::int32_t Volume;
        const char* Window; // what a save writes of the sound
    } steps[] = {
        {6, "[Window]\r\nSound=6\r\n"},               // the first M of a silent game
        {0, "[Window]\r\nSound=6\r\nSoundOff=1\r\n"}, // muted, the volume kept
        {6, "[Window]\r\nSound=6\r\n"},
    };
    for (const auto& step : steps) {
        const std::size_t played = speaker.Played.size();
        const TMode mode = s.Form().Mode;
        EXPECT_TRUE(s.KeyDown(vkM, false, false));
        EXPECT_TRUE(s.KeyDown(vkM, false, true)); // held: once
        EXPECT_EQ(s.Volume(), step.Volume);
        EXPECT_EQ(s.Form().Mode, mode); // M is no key of the game
        // Sounding again says how loud with a move's blip.
        EXPECT_EQ(speaker.Played.size(), played + (step.Volume > 0 ? 1 : 0));
        Press(vkUp);
        EXPECT_EQ(speaker.Played.size(), played + (step.Volume > 0 ? 2 : 0));
        ASSERT_TRUE(s.SaveNow());
        EXPECT_EQ(g.Store.Text, plain + "\r\n" + step.Window);
    }
    s.SetVolume(0);
    ASSERT_TRUE(s.SaveNow());
    EXPECT_EQ(g.Store.Text, plain); // byte for byte
}

TEST_F(Sound, AWatchedRunIsHeardAtItsOwnPaceOnly) {
    Make("", false);
    Script();
    ASSERT_EQ(kept.Replays.size(), 2u);
    const TReplayReading reading = ReadReplay(kept.Replays[1]);
    ASSERT_TRUE(reading.Ok);
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "own pace");
        Make("[Window]\r\nSound=6\r\n", true);
        speaker.Played.clear();
        TSession& s = game->Session();
        ASSERT_TRUE(s.Watch(reading.Replay, TWatchStyle{0, -1}));
        if (fast) s.KeyDown(vkReturn, false, false); // held throughout
        for (int i = 0; i < 100'000 && !s.WatchAtEnd(); ++i)
            Step();
        ASSERT_TRUE(s.WatchAtEnd());
        std::vector<int> heard;
        for (const Samples& p : speaker.Played)
            heard.push_back(CueOf(p, 6));
        // The run's own, its pause silent, up to the key never fed. The
        // key card is no part of a recorded run: its first "Go!" is heard.
        std::vector<int> own;
        for (const TSoundCue c : {TSoundCue::Go, TSoundCue::Wall, TSoundCue::Go})
            own.push_back(static_cast<int>(c));
        own.insert(own.end(), 5, static_cast<int>(TSoundCue::Second));
        own.push_back(static_cast<int>(TSoundCue::TimeOut));
        EXPECT_EQ(heard, fast ? std::vector<int>{} : own);
    }
}

} // namespace
} // namespace mirelvon::test
