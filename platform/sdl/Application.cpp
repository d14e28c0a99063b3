// The game on SDL: the session (session/Session.h) runs the game's life;
// this file starts SDL, hands the session its parts, and runs the loop of
// SDL's events and waits.
#include "platform/sdl/Application.h"

#include "platform/disk/DiskSettingsStore.h"
#include "platform/disk/ReplayFile.h"
#include "platform/disk/ReplayShelfDisk.h"
#include "platform/disk/RunFiles.h"
#include "platform/disk/RunLinkBytes.h"
#include "platform/sdl/GameFonts.h"
#include "platform/sdl/Gamepad.h"
#include "platform/sdl/InstalledGame.h"
#include "platform/sdl/Keys.h"
#include "platform/sdl/NumberLocale.h"
#include "platform/sdl/SdlSound.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/sdl/VideoStart.h"
#include "platform/sdl/WaysOut.h"
#include "records/MemorySettingsStore.h"
#include "records/SettingsText.h"
#include "session/CommandLine.h"
#include "session/RunTableFormats.h"
#include "session/RunVerdict.h"
#include "session/Session.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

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
        // Another window took the keyboard focus: the session decides
        // whether a stage pauses (never for the game's own box or switch).
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) session.FocusLost();
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        session.RepaintAll();
        break;
    case SDL_KEYDOWN: {
        // Every key-down counts, auto-repeat included; the shift state is
        // never looked at. The window's own keys never reach the game, and
        // a held one switches or steps once.
        // SDL's scancodes are the keys' places (session/KeyPresets.h).
        session.KeyDown(VirtualKey(event.key.keysym), (event.key.keysym.mod & KMOD_ALT) != 0,
                        event.key.repeat != 0, static_cast<int>(event.key.keysym.scancode));
        break;
    }
    case SDL_KEYUP:
        session.KeyUp(VirtualKey(event.key.keysym));
        break;
    default:
        break;
    }
}

// Sleeps until an event arrives or `waitMs` have passed (-1: until an
// event; 0: only what is there already); 0 when none came.
int WaitForEvent(SDL_Event& event, std::int64_t waitMs) {
    if (waitMs < 0) return SDL_WaitEvent(&event);
    if (waitMs > 0)
        return SDL_WaitEventTimeout(&event,
                                    static_cast<int>(std::min<std::int64_t>(waitMs, INT_MAX)));
    return SDL_PollEvent(&event);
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
    // --replay FILE: the recorded run in the window at its own pace, by the
    // session that shows the game. A file opened from a file manager
    // (`Opened`) that cannot be shown says why in a box too: nobody reads
    // its error stream.
    const bool watching = command == TCommand::Replay;
    TReplay watched;
    if (watching) {
        std::string message;
        if (!ReadReplayToWatch(std::filesystem::path(options.File), options.File, watched,
                               message)) {
            if (options.Opened)
                TSdlFrontEnd().ShowError(WindowText(message)); // on the error stream too
            else
                std::fputs(message.c_str(), stderr);
            return 2;
        }
    }
    if (command == TCommand::Verify &&
        TableWanted(options.Files.size(), IsRunFolder(ArgumentPath(options.File)),
                    options.Format)) {
        // Many runs: a table of them, checked on every core; how far it has
        // come shows only on a terminal.
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        TCheckOptions check;
        check.Workers = 0;
        check.Pack = DeflateRaw;
        if (terminal)
            check.Progress = [](std::size_t done, std::size_t total) {
                const std::string line = ProgressText(done, total);
                std::fputs(line.c_str(), stderr);
            };
        const TTableAnswer answer =
            VerifyTable(TDiskRunInputs(options.Files), options.Format, options.Page, check);
        std::fputs(answer.Out.c_str(), stdout);
        std::fflush(stdout);
        std::fputs(answer.Summary.c_str(), stderr);
        return answer.Status;
    }
    if (command == TCommand::Verify) {
        // No window and no SDL: the run is played again where nobody sees it.
        const TVerifyAnswer answer =
            VerifyArgument(DiskRunArgument(std::filesystem::path(options.File), options.File));
        std::fputs(answer.Text.c_str(), answer.ToErrorStream ? stderr : stdout);
        return answer.Status;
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
    TDiskSettingsStore disk(place);
    // Watching takes no lock and writes nothing, whichever way it ends: its
    // session keeps its settings in memory, read from the player's file so
    // that the run shows in the player's picture (palette, scale,
    // fullscreen). A file that cannot be read leaves the defaults.
    TMemorySettingsStore memory;
    if (watching) memory.Text = disk.Load().Text;
    ISettingsStore& store = watching ? static_cast<ISettingsStore&>(memory) : disk;
    // Each finished run is kept as a replay beside the settings file; a
    // kept run stands for a ranking entry only when it plays again to it.
    TDiskReplayShelf replays(disk.Folder(), ReplayHolds,
                             [&](const std::string& message) { frontEnd.ShowError(message); });
    TSdlClock clock;
    TSdlSound sound;
    TSessionParts parts;
    parts.FrontEnd = &frontEnd;
    parts.Clock = &clock;
    parts.Glyphs = fonts.get();
    parts.Store = &store;
    parts.Pads = pads.get();
    parts.RunEvents = watching ? nullptr : &replays;
    parts.KeptRuns = watching ? nullptr : &replays; // the ranking's runs watched from the title
    parts.Watch = watching ? &watched : nullptr;
    // The player's seed, or the performance counter, which moves on in
    // nanoseconds from boot, so every start draws different layouts.
    parts.Seeds = TRunSeeds(options.HasSeed ? options.Seed : SDL_GetPerformanceCounter());
    parts.ExeDir = place.ExeDir.string();
    parts.Numbers = LocaleNumberSeparators();
    if (options.HasChallenge) parts.Challenge = &options.Challenge;
    parts.Sound = &sound;
    TSession session(parts);
    const TExitSave exitSave([&] { return session.SaveOnce(); });
    if (!session.Start()) return 1;

    for (;;) {
        const TSession::TStep step = session.Step();
        if (step.Quit) break;
        // Sleep until an event arrives or the game has work: the next tick,
        // the end of a start message, a controller to read.
        SDL_Event event;
        int got = WaitForEvent(event, step.WaitMs);
        while (got != 0 && !session.Closing()) {
            HandleEvent(event, session);
            got = session.Closing() ? 0 : SDL_PollEvent(&event);
        }
        if (session.Closing()) break;
    }
    return session.Finish();
}

} // namespace mirelvon::platform
