// SIGTERM, SIGINT and SIGHUP turned into SDL's quit event by a watcher thread
// (the signal handler itself only writes a byte to a pipe), or, while a
// message box is up, into the save and the end; and the settings saved once
// from Xlib's I/O error handler when the connection to the X server is lost.
// Every way out saves first and writes its message after.
#include "platform/sdl/WaysOut.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace mirelvon::platform {

namespace {

// --- signals -------------------------------------------------------------------

int signalPipe[2] = {-1, -1};
constexpr char StopByte = 0;
constexpr int WatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t SignalCount = sizeof WatchedSignals / sizeof WatchedSignals[0];
struct sigaction previousActions[SignalCount];
bool handled[SignalCount] = {};
std::atomic<int> boxesUp{0};
// The last signal that asked the game to end; it stays asked for even when
// the game is busy saving (waiting for another copy's lock) and never
// reads the quit event it was turned into.
std::atomic<int> endingSignal{0};
std::atomic<bool> endingTaken{false};

void OnSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

#ifdef __linux__
// A message box runs in a child process (SDL's, on X11): when the game ends
// from its watcher thread, the box goes with it.
void BoxEndsWithTheGame() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}
#endif

// --- the save at a lost display or a signal under a box -------------------------

std::function<bool()>* armedSave = nullptr;
std::atomic<bool> saveTaken{false};
std::atomic<bool> saveDone{false};
std::atomic<bool> displayLost{false};
std::atomic<bool> endingUnderBox{false};
pid_t ownerPid = 0;
pthread_t mainThread;
XIOErrorHandler previousIoHandler = nullptr;

// Runs the save, if one is armed and no other way out took it here, and only
// then says why the game ends: a message must never come before the save (a
// write to a broken stderr could end the game). The save reports its own
// errors. Returns whether the settings are saved.
bool SaveBeforeTheEnd(const char* why) {
    bool saved = false;
    if (armedSave != nullptr && !saveTaken.exchange(true)) {
        saved = (*armedSave)();
        saveDone = true;
    }
    std::fprintf(stderr, "Mirelvon: %s%s\n", why, saved ? "; the settings were saved." : ".");
    std::fflush(stderr);
    return saved;
}

// Ends the game for a signal: the save, when one is still due, then why.
// Two threads may get here at once (the watcher, and the game's own on its
// way to a box): one ends the game, the other waits for that.
[[noreturn]] void EndBySignal(int signal) {
    if (endingTaken.exchange(true))
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    endingUnderBox = true;
    const bool saved = SaveBeforeTheEnd(signal == SIGHUP   ? "ended by SIGHUP"
                                        : signal == SIGINT ? "ended by SIGINT"
                                                           : "ended by SIGTERM");
    std::_Exit(saved ? 0 : 1);
}

int OnDisplayLost(Display* display) {
    // A message box runs in a child process of the game with its own copy
    // of everything: only the game itself saves.
    if (::getpid() == ownerPid) {
        if (pthread_equal(pthread_self(), mainThread)) {
            displayLost = true;
            SaveBeforeTheEnd("the connection to the display was lost");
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

XErrorHandler previousErrorHandler = nullptr;

// SDL wakes its waiting event loop by sending an event to the window over a
// second connection. The server may carry out the window's closing, asked on
// the first connection, before that send, and refuses the send: Xlib's own
// handler would then end a game that was closing normally, with status 1.
// Nothing is lost by that refusal; every other error goes on as before.
int OnXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

} // namespace

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

void ForgiveWakeupsToClosedWindows() {
    previousErrorHandler = XSetErrorHandler(OnXError);
}

TSignalWatch::TSignalWatch() {
    if (::pipe2(signalPipe, O_CLOEXEC) != 0) return;
#ifdef __linux__
    static const bool boxRule = ::pthread_atfork(nullptr, nullptr, BoxEndsWithTheGame) == 0;
    (void)boxRule;
#endif
    thread_ = std::thread([this] { Watch(); });
    for (std::size_t i = 0; i < SignalCount; ++i) {
        // One that is ignored (nohup, a background job) stays ignored.
        if (sigaction(WatchedSignals[i], nullptr, &previousActions[i]) != 0 ||
            previousActions[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        handled[i] = sigaction(WatchedSignals[i], &action, nullptr) == 0;
    }
    installed_ = true;
}

TSignalWatch::~TSignalWatch() {
    if (!installed_) return;
    // The game is on its way out and its settings are saved: a hangup now
    // no longer matters; SDL takes SIGTERM and SIGINT back until it quits.
    for (std::size_t i = 0; i < SignalCount; ++i) {
        if (!handled[i]) continue;
        if (WatchedSignals[i] == SIGHUP)
            signal(SIGHUP, SIG_IGN);
        else
            sigaction(WatchedSignals[i], &previousActions[i], nullptr);
        handled[i] = false;
    }
    const char byte = StopByte;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    thread_.join();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TSignalWatch::Watch() {
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(signalPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == StopByte) return;
        endingSignal = byte;
        // The box runs its own loop and the game's waits for it: save here
        // (the session's save runs once, so one already made, or refused, is
        // not made again), with no more boxes, and end.
        if (boxesUp.load() > 0) EndBySignal(byte);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

TMessageBoxUp::TMessageBoxUp() {
    ++boxesUp;
    // A signal came while the game could not see it (a save waiting for the
    // lock, say): no box may keep the game alive now.
    if (const int signal = endingSignal.load()) EndBySignal(signal);
}

TMessageBoxUp::~TMessageBoxUp() {
    --boxesUp;
}

TExitSave::TExitSave(std::function<bool()> save) {
    ownerPid = ::getpid();
    mainThread = pthread_self();
    saveTaken = false;
    saveDone = false;
    displayLost = false;
    endingUnderBox = false;
    armedSave = new std::function<bool()>(std::move(save));
    previousIoHandler = XSetIOErrorHandler(OnDisplayLost);
}

TExitSave::~TExitSave() {
    // The session goes next: nothing may save it any more.
    delete armedSave;
    armedSave = nullptr;
}

bool TExitSave::DisplayLost() {
    return displayLost || endingUnderBox;
}

} // namespace mirelvon::platform
