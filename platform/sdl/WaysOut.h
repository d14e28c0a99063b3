// The ways out of the game that its event loop does not see by itself, made
// to end with the settings saved like the close box does: a hangup (SIGHUP:
// the terminal was closed, the user logged out) and a lost connection to the
// X server (the server ended, or another client destroyed the window).
#pragma once

#include <thread>

namespace mirelvon {
class TForm_Game;
}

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

// The save on the way out, run once, whichever way out comes first. While it
// lives, losing the connection to the X server (after which Xlib ends the
// program from its I/O error handler) still saves the form's settings. Made
// once the form has read the settings; gone before the form.
class TExitSave {
  public:
    explicit TExitSave(TForm_Game& form);
    ~TExitSave();
    TExitSave(const TExitSave&) = delete;
    TExitSave& operator=(const TExitSave&) = delete;

    // The save of the normal way out: FormDestroy, unless a save already
    // ran. Raises what FormDestroy raises.
    void Save();
};

} // namespace mirelvon::platform
