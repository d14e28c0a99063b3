// Fakes for the outside world: a clock the test moves, a scripted random
// source, a fixed-pitch text measurer, and a form wired to them.
#pragma once

#include "core/GameRandom.h"
#include "core/Interfaces.h"
#include "core/Types.h"
#include "platform/headless/SteppedClock.h"

#include <cstdint>
#include <deque>
#include <ostream>
#include <stdexcept>
#include <string>

namespace mirelvon {
// Readable points in test failures.
inline void PrintTo(const TPoint& p, std::ostream* os) {
    *os << "(" << p.X << ", " << p.Y << ")";
}
} // namespace mirelvon

namespace mirelvon::test {

using FakeClock = headless::TSteppedClock;

// Plays back the draws it was given (each checked against its range), then
// falls back to a seeded generator, or fails when strict.
class ScriptedRandom final : public IRandom {
  public:
    explicit ScriptedRandom(std::deque<std::int32_t> draws = {}, bool strict = false)
        : draws_(std::move(draws)), strict_(strict) {}
    std::int32_t Random(std::int32_t n) override {
        Ranges.push_back(n);
        if (!draws_.empty()) {
            const std::int32_t v = draws_.front();
            draws_.pop_front();
            if (v < 0 || v >= n)
                throw std::logic_error("scripted draw " + std::to_string(v) + " outside 0.." +
                                       std::to_string(n - 1));
            return v;
        }
        if (strict_) throw std::logic_error("more draws than scripted");
        return fallback_.Random(n);
    }
    std::deque<std::int32_t> Ranges; // the n of every draw, in order
    std::size_t Left() const { return draws_.size(); }

  private:
    std::deque<std::int32_t> draws_;
    bool strict_;
    TGameRandom fallback_{12345};
};

// Every character (code point) is |height| / 2 wide; a line is |height| high.
class FixedPitchMeasurer final : public ITextMeasurer {
  public:
    TSize Measure(const std::string& text, std::int32_t fontHeight) const override {
        const std::int32_t h = fontHeight < 0 ? -fontHeight : fontHeight;
        std::int32_t lines = 1, widest = 0, cur = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                ++lines;
                cur = 0;
                continue;
            }
            if ((c & 0xC0) == 0x80) continue; // UTF-8 continuation byte
            ++cur;
            if (cur > widest) widest = cur;
        }
        return {widest * (h / 2), lines * h};
    }
};

} // namespace mirelvon::test
