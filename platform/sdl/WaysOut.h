// The ways out of the game that its event loop does not see by itself, made
// to end with the settings saved like the close box does: SIGTERM, SIGINT and
// SIGHUP (the session ends, Ctrl+C, the terminal was closed), also while a
// message box runs its own loop, and a lost connection to the X server (the
// server ended, or another client destroyed the window). A broken pipe on
// stderr never ends the game.
#pragma once

#include <thread>

namespace mirelvon {
class TForm_Game;
}

namespace mirelvon::platform {

// Called first thing in main(): writing to a closed pipe (stderr whose
// reader has gone) fails with an error instead of ending the game unsaved.
void IgnoreBrokenPipes();

// While it lives, SIGTERM, SIGINT and SIGHUP become SDL's quit event, so they
// leave through the game's normal way out; while a message box is up (its
// own loop runs, not the game's) they save, when a save is still due, and end
// the game at once. Made once SDL's events run (it takes over SDL's own
// handlers); gone before SDL quits. A signal that is ignored when the game
// starts (nohup) stays ignored.
class TSignalWatch {
  public:
    TSignalWatch();
    ~TSignalWatch();
    TSignalWatch(const TSignalWatch&) = delete;
    TSignalWatch& operator=(const TSignalWatch&) = delete;

  private:
    void Watch();
    bool installed_ = false;
    std::thread thread_;
};
using THangupWatch = TSignalWatch;

// Marks a message box as up while it lives: made right before
// SDL_ShowSimpleMessageBox, gone when it returns.
class TMessageBoxUp {
  public:
    TMessageBoxUp();
    ~TMessageBoxUp();
    TMessageBoxUp(const TMessageBoxUp&) = delete;
    TMessageBoxUp& operator=(const TMessageBoxUp&) = delete;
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
