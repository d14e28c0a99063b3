// Golden hashes: every layout of every mode at stages 1 to 100 for a few
// seeds, and the dot's path for every speed in a square of +-150, must hash
// to the same constants on every processor and system (x86-64, ARM64, 32- and
// 64-bit Windows). The game promises the same layouts and dot paths
// everywhere; a different compiler, rounding or library shows up here.
//
// After an intended change of the layouts or of the trace, run the suite with
// MIRELVON_PRINT_GOLDEN=1 to print the new constants.
#include "GameFixture.h"
#include "core/GameRandom.h"
#include "game/Rules.h"
#include "stages/Builders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace mirelvon::test {
namespace {

// FNV-1a over 32-bit words: each step is a bijection of the state, so a
// single changed word always changes the result.
class THash {
  public:
    void Add(std::uint32_t v) {
        h_ ^= v;
        h_ *= 0x100000001b3u;
    }
    void Add(std::int32_t v) { Add(static_cast<std::uint32_t>(v)); }
    void Add(TPoint p) {
        Add(p.X);
        Add(p.Y);
    }
    void Add(std::span<const TColor> pixels) {
        for (const TColor c : pixels)
            Add(c);
    }
    std::uint64_t Value() const { return h_; }

  private:
    std::uint64_t h_ = 0xcbf29ce484222325u;
};

bool PrintGolden() {
    const char* v = std::getenv("MIRELVON_PRINT_GOLDEN");
    return v != nullptr && *v != '\0' && *v != '0';
}

struct LayoutCase {
    std::int32_t Mode;
    std::uint64_t Seed;
    std::uint64_t Hash;
};
// One generator per run, carried from stage 1 to 100 as a run carries it.
constexpr LayoutCase LayoutCases[] = {
    {mdNormal, 1, 0xcb6e890efa0bbbfbu}, {mdNormal, 20261216, 0x7dd8d7646a0445a4u},
    {mdCross, 1, 0xec9fa37361022df0u},  {mdCross, 20261216, 0xaa2b1951ee4b810cu},
    {mdMaze, 1, 0xb9fb2c6f4cba6ad8u},   {mdMaze, 20261216, 0x4d8144aed6cc485eu},
    {mdRandom, 1, 0x9e35ebee9d69fb8cu}, {mdRandom, 20261216, 0x0ddd4f228919d3b7u},
};
constexpr std::uint64_t PathsHash = 0x30ae4b46f2ffc7bbu;

// The golden hashes by rules version: new constants without a new
// RulesVersion (game/Rules.h) fail here, so a replay recorded under the old
// rules is refused rather than misplayed.
TEST(Golden, TheHashesBelongToTheRulesVersion) {
    struct RulesHashes {
        std::uint32_t Rules;
        std::uint64_t Hash;
    };
    const RulesHashes known[] = {{1, 0xb3f709018a89e711u}};
    THash hash;
    for (const LayoutCase& c : LayoutCases) {
        hash.Add(static_cast<std::uint32_t>(c.Hash));
        hash.Add(static_cast<std::uint32_t>(c.Hash >> 32));
    }
    hash.Add(static_cast<std::uint32_t>(PathsHash));
    hash.Add(static_cast<std::uint32_t>(PathsHash >> 32));
    bool found = false;
    for (const RulesHashes& k : known)
        if (k.Rules == RulesVersion) {
            found = true;
            EXPECT_EQ(hash.Value(), k.Hash)
                << "the golden hashes changed: raise RulesVersion and add its line (0x" << std::hex
                << hash.Value() << ")";
        }
    EXPECT_TRUE(found) << "no golden hashes for rules version " << RulesVersion;
}

TEST(Golden, LayoutsOfEveryModeAtEveryStageHashAlike) {
    TPlayfield field(FieldWidth, FieldHeight);
    for (const LayoutCase& c : LayoutCases) {
        TGameRandom random(c.Seed);
        THash hash;
        for (std::int32_t stage = 1; stage <= 100; ++stage) {
            hash.Add(BuildLayout(field, random, stage, c.Mode));
            hash.Add(std::span<const TColor>(field.Pixels()));
        }
        hash.Add(random.Random(1 << 30)); // the same number of draws, too
        if (PrintGolden())
            std::printf("        {%d, %llu, 0x%llxu},\n", c.Mode,
                        static_cast<unsigned long long>(c.Seed),
                        static_cast<unsigned long long>(hash.Value()));
        EXPECT_EQ(hash.Value(), c.Hash) << "mode " << c.Mode << " seed " << c.Seed;
    }
}

// Every speed from (-150, -150) to (150, 150), one tick each from the same
// point of the same Normal layout: the pixels each trace paints (in step
// order), where the dot ends up and how the stage stands afterwards.
class GoldenPaths : public GameFixture {};

TEST_F(GoldenPaths, EveryTraceInASquareOfSpeedsHashesAlike) {
    constexpr std::int32_t Reach = 150;
    constexpr std::uint64_t Expected = PathsHash;
    TGameRandom random(7);
    TPlayfield pristine(FieldWidth, FieldHeight);
    BuildLayout(pristine, random, 3, mdNormal);
    const TPoint start{FieldWidth - 100, FieldHeight / 2};
    ASSERT_EQ(pristine.PixelAt(start.X, start.Y), clWhite) << "the start lies on the floor";
    TPlayfield& canvas = form->Canvas;
    canvas.CopyFrom(pristine);

    THash hash;
    std::int32_t failed = 0, cleared = 0;
    for (std::int32_t vx = -Reach; vx <= Reach; ++vx)
        for (std::int32_t vy = -Reach; vy <= Reach; ++vy) {
            form->GameState = gsPlaying;
            form->Stage = 1;
            form->CurPos = start;
            form->Speed = {vx, vy};
            form->ComputeNext();
            form->TraceMove();
            // Each step takes one new column (or row) along the longer axis
            // and lands within a pixel of the straight line there, so only
            // those few pixels are compared with the untouched layout, and put
            // back for the next trace.
            const std::int32_t n = std::max(std::abs(vx), std::abs(vy));
            const bool alongX = std::abs(vx) >= std::abs(vy);
            for (std::int32_t i = 1; i <= n; ++i) {
                const double ideal = static_cast<double>(i) * (alongX ? vy : vx) / n;
                const std::int32_t major =
                    (alongX ? start.X : start.Y) + i * ((alongX ? vx : vy) < 0 ? -1 : 1);
                const std::int32_t base =
                    (alongX ? start.Y : start.X) + static_cast<std::int32_t>(std::floor(ideal));
                for (std::int32_t minor = base - 1; minor <= base + 2; ++minor) {
                    const std::int32_t x = alongX ? major : minor, y = alongX ? minor : major;
                    if (!canvas.Contains(x, y) || canvas.PixelAt(x, y) == pristine.PixelAt(x, y))
                        continue;
                    hash.Add(TPoint{x, y});
                    hash.Add(pristine.PixelAt(x, y)); // what the trace read there
                    canvas.SetPixel(x, y, pristine.PixelAt(x, y));
                }
            }
            hash.Add(form->CurPos);
            hash.Add(form->GameState);
            failed += form->GameState == gsFailed;
            cleared += form->GameState == gsCleared;
        }
    ASSERT_TRUE(canvas.Pixels() == pristine.Pixels()) << "every painted pixel was found";
    // The square reaches walls and the goal as well as open floor.
    EXPECT_GT(failed, 0);
    EXPECT_GT(cleared, 0);
    EXPECT_LT(failed + cleared, (2 * Reach + 1) * (2 * Reach + 1));
    if (PrintGolden())
        std::printf("    constexpr std::uint64_t PathsHash = 0x%llxu;\n",
                    static_cast<unsigned long long>(hash.Value()));
    EXPECT_EQ(hash.Value(), Expected);
}

} // namespace
} // namespace mirelvon::test
