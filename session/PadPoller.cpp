// When to read the controllers, and their keys.
#include "session/PadPoller.h"

#include <algorithm>

namespace mirelvon {

std::int64_t TPadPoller::Wait(std::int64_t gameWaitMs, std::int64_t nowMs) const {
    if (source_ == nullptr) return gameWaitMs;
    if (!source_->Attached() && source_->SaysWhenPluggedIn()) return gameWaitMs;
    // The game's own wake-up comes soon enough, and Poll can read then, so no extra one is asked
    // for.
    if (source_->Attached() && gameWaitMs >= 0 && gameWaitMs <= PadGameWakesOftenMs)
        return gameWaitMs;
    // A poll already overdue gives 0, not a negative number, which would mean waiting without
    // limit.
    const std::int64_t pad = std::max<std::int64_t>(nextPoll_ - nowMs, 0);
    return gameWaitMs < 0 ? pad : std::min(gameWaitMs, pad);
}

std::vector<int> TPadPoller::Poll(std::int64_t nowMs) {
    std::vector<int> keys;
    if (source_ == nullptr) return keys;
    const bool attached = source_->Attached();
    // An attached controller may be read before nextPoll_, so that the game's own wake-ups serve;
    // only the short gap since the last reading holds it back.
    if (attached ? nowMs < lastPoll_ + PadPollGapMs : nowMs < nextPoll_) return keys;
    lastPoll_ = nowMs;
    const bool lookForNew = nowMs >= nextLook_;
    if (lookForNew) nextLook_ = nowMs + PadLookForNewMs;
    const std::vector<TPadReading> readings = source_->Read(lookForNew);
    // A controller that is gone starts afresh when it comes back.
    for (auto it = keys_.begin(); it != keys_.end();) {
        const bool present = std::any_of(readings.begin(), readings.end(),
                                         [&](const TPadReading& r) { return r.Id == it->first; });
        it = present ? std::next(it) : keys_.erase(it);
    }
    for (const TPadReading& r : readings) {
        const std::vector<int> pressed = keys_[r.Id].Sample(r.State, nowMs);
        keys.insert(keys.end(), pressed.begin(), pressed.end());
    }
    // Attached is asked again because Read may just have taken in a controller or let one go.
    nextPoll_ = nowMs + (source_->Attached() ? PadPollMs : PadLookForNewMs);
    return keys;
}

} // namespace mirelvon
