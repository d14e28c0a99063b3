// A hangup turned into SDL's quit event by a watcher thread (the signal
// handler itself only writes a byte to a pipe), and the settings saved once
// from Xlib's I/O error handler when the connection to the X server is lost.
#include "platform/sdl/WaysOut.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace mirelvon::platform {

namespace {

// --- hangup ------------------------------------------------------------------

int hangupPipe[2] = {-1, -1};
constexpr char HangupByte = 'h', StopByte = 'q';

void OnHangup(int) {
    const int saved = errno;
    const char byte = HangupByte;
    [[maybe_unused]] const ssize_t n = ::write(hangupPipe[1], &byte, 1);
    errno = saved;
}

// --- the save at a lost display ------------------------------------------------

std::function<void()>* armedSave = nullptr;
std::atomic<bool> saveTaken{false};
std::atomic<bool> saveDone{false};
std::atomic<bool> displayLost{false};
pid_t ownerPid = 0;
pthread_t mainThread;
XIOErrorHandler previousIoHandler = nullptr;

int OnDisplayLost(Display* display) {
    // A message box runs in a child process of the game with its own copy
    // of everything: only the game itself saves.
    if (::getpid() == ownerPid) {
        if (pthread_equal(pthread_self(), mainThread)) {
            displayLost = true;
            if (armedSave != nullptr && !saveTaken.exchange(true)) {
                std::fprintf(stderr, "Mirelvon: the connection to the display was lost; "
                                     "the settings are saved before the game ends.\n");
                std::fflush(stderr);
                (*armedSave)(); // reports its own errors
                saveDone = true;
            }
        } else {
            // Another thread's connection (SDL wakes the event loop through a
            // second one): the game's own thread meets the same loss, or is
            // already on its way out; give it up to ten seconds to save.
            for (int i = 0; i < 1000 && !saveDone; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (previousIoHandler != nullptr) return previousIoHandler(display);
    std::_Exit(1); // what Xlib does after the handler returns
}

} // namespace

THangupWatch::THangupWatch() {
    struct sigaction old {};
    if (sigaction(SIGHUP, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    if (::pipe2(hangupPipe, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Watch(); });
    struct sigaction action {};
    action.sa_handler = OnHangup;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
    installed_ = true;
}

THangupWatch::~THangupWatch() {
    if (!installed_) return;
    // The game is on its way out and its settings are saved: a hangup now
    // no longer matters.
    signal(SIGHUP, SIG_IGN);
    const char byte = StopByte;
    [[maybe_unused]] const ssize_t n = ::write(hangupPipe[1], &byte, 1);
    thread_.join();
    ::close(hangupPipe[0]);
    ::close(hangupPipe[1]);
    hangupPipe[0] = hangupPipe[1] = -1;
}

void THangupWatch::Watch() {
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(hangupPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == StopByte) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

TExitSave::TExitSave(std::function<void()> save) {
    ownerPid = ::getpid();
    mainThread = pthread_self();
    saveTaken = false;
    saveDone = false;
    displayLost = false;
    armedSave = new std::function<void()>(std::move(save));
    previousIoHandler = XSetIOErrorHandler(OnDisplayLost);
}

TExitSave::~TExitSave() {
    // The session goes next: nothing may save it any more.
    delete armedSave;
    armedSave = nullptr;
}

bool TExitSave::DisplayLost() {
    return displayLost;
}

} // namespace mirelvon::platform
