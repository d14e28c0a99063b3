#include "platform/win32/Pacing.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>

namespace mirelvon::platform {

std::int64_t TWinClock::NowMs() {
    return counter_.Extend(timeGetTime());
}

void WaitForWork(IClock& clock, std::int64_t ms) {
    if (ms == 0) return;
    if (ms < 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        return;
    }
    // A sleep ends up to a millisecond late: the long one stops a
    // millisecond short, and the last millisecond is slept on its own when
    // the clock has not reached the moment yet.
    const std::int64_t due = clock.NowMs() + ms;
    const DWORD first = static_cast<DWORD>(std::min<std::int64_t>(ms - 1, INFINITE - 1));
    if (first > 0 &&
        MsgWaitForMultipleObjects(0, nullptr, FALSE, first, QS_ALLINPUT) == WAIT_OBJECT_0)
        return; // a message: the loop handles it and asks again
    if (clock.NowMs() < due) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
}

void TTimerResolution::Hold(bool on) {
    if (on == held_) return;
    if (on)
        held_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    else {
        timeEndPeriod(1);
        held_ = false;
    }
}

} // namespace mirelvon::platform
