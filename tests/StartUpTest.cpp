// Start-up without a window: which video drivers count as a display, the
// message when none can be reached, and the retries before giving up.
#include "session/StartUp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirelvon::test {
namespace {

TEST(StartUp, DriversThatDrawNowhereCountOnlyWhenAskedFor) {
    struct Case {
        const char* driver;
        const char* requested;
        bool accepted;
    };
    const Case cases[] = {
        {"x11", "", true},
        {"wayland", "", true},
        {"x11", "wayland", true}, // whatever SDL settled on that shows a window
        {"offscreen", "", false},
        {"dummy", "", false},
        {"offscreen", "x11", false},
        {"offscreen", "offscreen", true},
        {"dummy", "x11,dummy", true},
        {"offscreen", "OffScreen", true},
        {"dummy", "dumm", false},
        {"dummy", "dummy2,,x11", false},
        {"", "", false}, // no driver at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoDriverAccepted(c.driver, c.requested), c.accepted)
            << c.driver << " with \"" << c.requested << "\"";
}

TEST(StartUp, TheNoDisplayMessageIsOneLineNamingDisplay) {
    struct Case {
        const char* display;
        const char* names;
    };
    const Case cases[] = {{":987", "(DISPLAY=:987)"},
                          {nullptr, "(DISPLAY is not set)"},
                          {"", "(DISPLAY is empty)"},
                          {"host:1\nx", "(DISPLAY=host:1?x)"}};
    for (const Case& c : cases) {
        const std::string m = NoDisplayMessage(c.display);
        EXPECT_EQ(m.rfind("Mirelvon: no display could be reached ", 0), 0u) << m;
        EXPECT_NE(m.find(c.names), std::string::npos) << m;
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
    }
}

TEST(StartUp, AFailingConnectionIsTriedAgainForTheBudgetThenGivenUp) {
    struct Case {
        int succeedsAt; // the attempt that succeeds, 0 for none
        bool result;
        int attempts;
        std::int64_t elapsed;
    };
    // Each attempt itself takes 30 ms of the clock, each pause 100 ms.
    const Case cases[] = {{1, true, 1, 30},
                          {4, true, 4, 4 * 30 + 3 * 100},
                          {0, false, 17, 17 * 30 + 16 * 100}}; // the first try past 2 s
    for (const Case& c : cases) {
        FakeClock clock;
        const std::int64_t t0 = clock.Now;
        int attempts = 0;
        std::vector<std::int64_t> pauses;
        const bool ok = TryFor(
            clock, DisplayRetryMs, DisplayRetryPauseMs,
            [&] {
                clock.Now += 30;
                return ++attempts == c.succeedsAt;
            },
            [&](std::int64_t ms) {
                pauses.push_back(ms);
                clock.Now += ms;
            });
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(clock.Now - t0, c.elapsed);
        EXPECT_EQ(pauses, std::vector<std::int64_t>(c.attempts - 1, DisplayRetryPauseMs));
    }
}

} // namespace
} // namespace mirelvon::test
