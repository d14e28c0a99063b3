// The ways out of the game that its event loop does not see by itself, made
// to end with the settings saved like the close box does: a hangup (SIGHUP:
// the terminal was closed, the user logged out) and a lost connection to the
// X server (the server ended, or another client destroyed the window).
#pragma once

#include <functional>
#include <thread>

namespace mirelvon::platform {

// While it lives, SIGHUP becomes SDL's quit event, as SIGTERM and SIGINT
// already are, so a hangup leaves through the game's normal way out. Made
// once SDL's events run; gone before SDL quits. A hangup that is ignored when
// the game starts (nohup) stays ignored.
class THangupWatch {
  public:
    THangupWatch();
    ~THangupWatch();
    THangupWatch(const THangupWatch&) = delete;
    THangupWatch& operator=(const THangupWatch&) = delete;

  private:
    void Watch();
    bool installed_ = false;
    std::thread thread_;
};

// While it lives, losing the connection to the X server (after which Xlib
// ends the program from its I/O error handler) still runs `save` (the
// session's save-once) before the program ends. Made once the settings are
// read; gone before the session.
class TExitSave {
  public:
    explicit TExitSave(std::function<void()> save);
    ~TExitSave();
    TExitSave(const TExitSave&) = delete;
    TExitSave& operator=(const TExitSave&) = delete;

    // Whether the display is gone: errors are then written to the error
    // stream alone, as no message box can show.
    static bool DisplayLost();
};

} // namespace mirelvon::platform
