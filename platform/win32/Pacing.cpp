#include "platform/win32/Pacing.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>

namespace mirelvon::platform {

TWinClock::TWinClock() {
    LARGE_INTEGER f{};
    if (QueryPerformanceFrequency(&f) != FALSE && f.QuadPart > 0) frequency_ = f.QuadPart;
}

std::int64_t TWinClock::NowMs() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    // In two parts, so a counter of many days' worth of ticks cannot overflow.
    return c.QuadPart / frequency_ * 1000 + c.QuadPart % frequency_ * 1000 / frequency_;
}

void WaitForWork(IClock& clock, std::int64_t ms) {
    if (ms == 0) return;
    if (ms < 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        return;
    }
    const std::int64_t due = clock.NowMs() + ms;
    for (;;) {
        const std::int64_t left = due - clock.NowMs();
        if (left <= 0) return;
        // A sleep ends up to a millisecond late: the long one stops short,
        // the last millisecond is slept on its own.
        const DWORD sleep =
            left > 1 ? static_cast<DWORD>(std::min<std::int64_t>(left - 1, INFINITE - 1)) : 1;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, sleep, QS_ALLINPUT) == WAIT_OBJECT_0)
            return; // a message: the loop handles it and asks again
    }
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
