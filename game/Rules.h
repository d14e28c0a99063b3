// The version of the game's rules: the layouts, the trace, the timing of a
// tick, the scoring and the outcomes. A recorded run plays back only under
// the rules it was played by, so any change to them raises this number;
// the golden hashes and the committed replays are tied to it by the tests,
// which fail when the rules change and the number does not.
#pragma once

#include <cstdint>

namespace mirelvon {

constexpr std::uint32_t RulesVersion = 1;

} // namespace mirelvon
