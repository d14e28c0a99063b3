// What the outside world decides, passed into the game: the clock, the random
// source and the text measurer. The front end supplies the real ones; tests
// supply fakes.
#pragma once

#include <cstdint>
#include <string>

namespace mirelvon {

// A millisecond clock as a 64-bit count that never wraps.
class IClock {
  public:
    virtual ~IClock() = default;
    virtual std::int64_t NowMs() = 0;
};

// Random(n): a uniformly distributed integer from 0 to n - 1 (n >= 1).
class IRandom {
  public:
    virtual ~IRandom() = default;
    virtual std::int32_t Random(std::int32_t n) = 0;
};

struct TSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Measures the box a label's text takes in the game font. `text` is UTF-8 as
// it is shown (accelerator marks already removed); lines are separated by
// CR LF. fontHeight follows the desktop convention: negative for the
// character height, positive for the cell height.
class ITextMeasurer {
  public:
    virtual ~ITextMeasurer() = default;
    virtual TSize Measure(const std::string& text, std::int32_t fontHeight) const = 0;
};

} // namespace mirelvon
