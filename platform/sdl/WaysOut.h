// The ways out of the game that its event loop does not see by itself, made
// to end with the settings saved like the close box does: SIGTERM, SIGINT and
// SIGHUP (the session ends, Ctrl+C, the terminal was closed), also while a
// message box runs its own loop, and a lost connection to the X server (the
// server ended, or another client destroyed the window). A broken pipe on
// stderr never ends the game.
#pragma once

#include <functional>
#include <thread>

namespace mirelvon::platform {

// Called first thing in main(): writing to a closed pipe (stderr whose
// reader has gone) fails with an error instead of ending the game unsaved.
void IgnoreBrokenPipes();

// Called first thing in main() too: a wake-up SDL sends to a window that has
// just closed is refused by the X server, which must not end the game.
void ForgiveWakeupsToClosedWindows();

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
// SDL_ShowSimpleMessageBox, gone when it returns. A signal meanwhile saves
// (when due) and ends the game, box and all; so does one that came before
// it while the game could not heed it (a save waiting for the lock): the
// box is then never shown.
class TMessageBoxUp {
  public:
    TMessageBoxUp();
    ~TMessageBoxUp();
    TMessageBoxUp(const TMessageBoxUp&) = delete;
    TMessageBoxUp& operator=(const TMessageBoxUp&) = delete;
};

// While it lives, losing the connection to the X server (after which Xlib
// ends the program from its I/O error handler), or a signal while a message
// box is up, still runs `save` (the session's save-once, which tells whether
// the settings are saved) before the program ends, and only then writes why
// the game ends. Made once the settings are read; gone before the session.
class TExitSave {
  public:
    explicit TExitSave(std::function<bool()> save);
    ~TExitSave();
    TExitSave(const TExitSave&) = delete;
    TExitSave& operator=(const TExitSave&) = delete;

    // Whether no message box can show any more: the display is gone, or a
    // signal ends the game from under a box. Errors are then written to the
    // error stream alone.
    static bool DisplayLost();
};

} // namespace mirelvon::platform
