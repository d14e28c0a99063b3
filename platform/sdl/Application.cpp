// The game on SDL: the session (session/Session.h) runs the game's life;
// this file starts SDL, hands the session its parts, and runs the loop of
// SDL's events and waits.
#include "platform/sdl/Application.h"

#include "platform/disk/DiskSettingsStore.h"
#include "platform/disk/ReplayFile.h"
#include "platform/disk/ReplayShelfDisk.h"
#include "platform/disk/RunLinkBytes.h"
#include "platform/headless/ReplayCheck.h"
#include "platform/sdl/GameFonts.h"
#include "platform/sdl/Gamepad.h"
#include "platform/sdl/InstalledGame.h"
#include "platform/sdl/Keys.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/VideoStart.h"
#include "platform/sdl/WaysOut.h"
#include "records/MemorySettingsStore.h"
#include "session/CommandLine.h"
#include "session/ReplayWatch.h"
#include "session/Session.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mirelvon::platform {

namespace {

// SDL's 64-bit millisecond count: it does not wrap during any stage.
class TSdlClock final : public IClock {
  public:
    std::int64_t NowMs() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }
};

// Where the settings file lives for this copy of the game.
TSettingsPlace SettingsPlace() {
    TSettingsPlace place;
    if (char* base = SDL_GetBasePath()) {
        place.ExeDir = base;
        SDL_free(base);
    } else {
        place.ExeDir = std::filesystem::current_path();
    }
    place.UserDir = DefaultUserSettingsDir();
    place.Installed = IsInstalledGame(place.ExeDir);
    return place;
}

void HandleEvent(const SDL_Event& event, TSession& session) {
    switch (event.type) {
    case SDL_QUIT: // the close box, or SIGTERM, SIGINT and SIGHUP
        session.RequestClose();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) session.RequestClose();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED)
            session.RepaintAll();
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        session.RepaintAll();
        break;
    case SDL_KEYDOWN: {
        // Every key-down counts, auto-repeat included; the shift state is
        // never looked at. The window's own keys never reach the game, and
        // a held one switches or steps once.
        session.KeyDown(VirtualKey(event.key.keysym), (event.key.keysym.mod & KMOD_ALT) != 0,
                        event.key.repeat != 0);
        break;
    }
    default:
        break;
    }
}

// --replay FILE: the recorded run in the window at its own pace. The
// session keeps its settings in memory: watching takes no lock and writes
// nothing, whichever way it ends. Esc or the close box stop; any other key
// goes faster while held.
int WatchReplay(const std::string& file) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadReplayArgument(file, std::filesystem::path(file), bytes, error)) {
        std::fprintf(stderr, "mirelvon: cannot read %s: %s\n", file.c_str(), error.c_str());
        return 2;
    }
    const TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        std::fprintf(stderr, "mirelvon: %s: %s\n", file.c_str(), reading.Error.c_str());
        return 2;
    }
    TSdlLibraries sdl;
    TSdlFrontEnd frontEnd;
    std::unique_ptr<TGameFonts> fonts;
    try {
        StartSdl(sdl);
        fonts = std::make_unique<TGameFonts>(FindGameFont());
    } catch (const ENoDisplay& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        frontEnd.ShowError(e.what());
        return 1;
    }
    TMemorySettingsStore store;
    TSdlClock real;
    TPaceClock pace(real);
    TSessionParts parts;
    parts.FrontEnd = &frontEnd;
    parts.Clock = &pace;
    parts.Glyphs = fonts.get();
    parts.Store = &store;
    parts.Seeds = TRunSeeds(reading.Replay.Header.Seed);
    TSession session(parts);
    if (!session.Start()) return 1;
    TReplayWatch watch(session, pace, reading.Replay);
    for (;;) {
        watch.Feed();
        const TSession::TStep step = session.Step();
        if (step.Quit) break;
        const std::int64_t wait = watch.RealWait(step.WaitMs);
        SDL_Event event;
        int got = 0;
        if (wait < 0)
            got = SDL_WaitEvent(&event);
        else if (wait > 0)
            got = SDL_WaitEventTimeout(&event,
                                       static_cast<int>(std::min<std::int64_t>(wait, INT_MAX)));
        else
            got = SDL_PollEvent(&event);
        bool stop = false;
        while (got != 0 && !stop) {
            if (event.type == SDL_KEYDOWN) stop = event.key.keysym.sym == SDLK_ESCAPE;
            if (event.type == SDL_KEYDOWN && !stop)
                pace.SetSpeed(FastForward);
            else if (event.type == SDL_KEYUP)
                pace.SetSpeed(1);
            else if (event.type != SDL_KEYDOWN)
                HandleEvent(event, session); // the close box, exposure
            stop = stop || session.Closing();
            got = stop ? 0 : SDL_PollEvent(&event);
        }
        if (stop) break;
    }
    frontEnd.HideWindow();
    return 0;
}

} // namespace

int RunApplication(int argc, char** argv) {
    const TOptions options =
        ParseOptions(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    const TCommand command = options.Command;
    if (command == TCommand::Wrong) {
        std::fputs(options.Wrong.c_str(), stderr);
        return 2;
    }
    if (command == TCommand::Version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    if (command == TCommand::Help) {
        std::fputs(HelpText(TDiskSettingsStore(SettingsPlace()).Where()).c_str(), stdout);
        return 0;
    }
    if (command == TCommand::Replay) return WatchReplay(options.File);
    if (command == TCommand::Verify) {
        // No window and no SDL: the run is played again on the headless front end.
        std::vector<std::uint8_t> bytes;
        std::string error;
        if (!ReadReplayArgument(options.File, std::filesystem::path(options.File), bytes, error)) {
            std::fprintf(stderr, "mirelvon: cannot read %s: %s\n", options.File.c_str(),
                         error.c_str());
            return headless::ReplayUnreadable;
        }
        const headless::TReplayVerdict verdict = headless::VerifyReplay(bytes);
        std::fputs(verdict.Text.c_str(), stdout);
        return verdict.Status;
    }

    TSdlLibraries sdl;
    TSdlFrontEnd frontEnd;
    std::unique_ptr<THangupWatch> hangup; // gone before SDL quits
    std::unique_ptr<TGamepads> pads;
    std::unique_ptr<TGameFonts> fonts;
    try {
        StartSdl(sdl);
        hangup = std::make_unique<THangupWatch>();
        pads = std::make_unique<TGamepads>();
        fonts = std::make_unique<TGameFonts>(FindGameFont());
    } catch (const ENoDisplay& e) {
        // No display, so no message box either: the line goes to the error stream.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        frontEnd.ShowError(e.what());
        return 1;
    }

    const TSettingsPlace place = SettingsPlace();
    TDiskSettingsStore store(place);
    // Each finished run is kept as a replay beside the settings file.
    TDiskReplayShelf replays(store.Folder() / "replays",
                             [&](const std::string& message) { frontEnd.ShowError(message); });
    TSdlClock clock;
    TSessionParts parts;
    parts.FrontEnd = &frontEnd;
    parts.Clock = &clock;
    parts.Glyphs = fonts.get();
    parts.Store = &store;
    parts.Pads = pads.get();
    parts.RunEvents = &replays;
    // The player's seed, or the performance counter, which moves on in
    // nanoseconds from boot, so every start draws different layouts.
    parts.Seeds = TRunSeeds(options.HasSeed ? options.Seed : SDL_GetPerformanceCounter());
    parts.ExeDir = place.ExeDir.string();
    if (options.HasChallenge) parts.Challenge = &options.Challenge;
    TSession session(parts);
    const TExitSave exitSave([&] { return session.SaveOnce(); });
    if (!session.Start()) return 1;

    for (;;) {
        const TSession::TStep step = session.Step();
        if (step.Quit) break;
        // Sleep until an event arrives or the game has work: the next tick,
        // the end of a start message, a controller to read.
        SDL_Event event;
        int got = 0;
        if (step.WaitMs < 0)
            got = SDL_WaitEvent(&event);
        else if (step.WaitMs > 0)
            got = SDL_WaitEventTimeout(
                &event, static_cast<int>(std::min<std::int64_t>(step.WaitMs, INT_MAX)));
        else
            got = SDL_PollEvent(&event);
        while (got != 0 && !session.Closing()) {
            HandleEvent(event, session);
            got = session.Closing() ? 0 : SDL_PollEvent(&event);
        }
        if (session.Closing()) break;
    }
    return session.Finish();
}

} // namespace mirelvon::platform
