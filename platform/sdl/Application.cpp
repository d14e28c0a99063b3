// The game on SDL: the session (session/Session.h) runs the game's life;
// this file only does what names SDL: the window and its events, the frame
// on the screen, the screen's facts, the wait, the error box.
#include "platform/sdl/Application.h"

#include "platform/disk/DiskSettingsStore.h"
#include "platform/sdl/FramePresenter.h"
#include "platform/sdl/GameFonts.h"
#include "platform/sdl/Gamepad.h"
#include "platform/sdl/InstalledGame.h"
#include "platform/sdl/NumberLocale.h"
#include "platform/sdl/VideoStart.h"
#include "platform/sdl/WaysOut.h"
#include "session/CommandLine.h"
#include "session/Session.h"
#include "session/WholeScale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace mirelvon::platform {

namespace {

// SDL's 64-bit millisecond count: it does not wrap during any stage.
class TSdlClock final : public IClock {
  public:
    std::int64_t NowMs() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }
};

// The key's virtual-key code: the game's keys, and the window's own keys
// under Windows' codes (session/WindowPolicy.h); 0 for any other. The
// keypad's arrows count as arrows while Num Lock is off.
int VirtualKey(const SDL_Keysym& key) {
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return vkReturn;
    case SDLK_ESCAPE:
        return vkEscape;
    case SDLK_LEFT:
        return vkLeft;
    case SDLK_UP:
        return vkUp;
    case SDLK_RIGHT:
        return vkRight;
    case SDLK_DOWN:
        return vkDown;
    case SDLK_KP_4:
        return numLock ? 0 : vkLeft;
    case SDLK_KP_8:
        return numLock ? 0 : vkUp;
    case SDLK_KP_6:
        return numLock ? 0 : vkRight;
    case SDLK_KP_2:
        return numLock ? 0 : vkDown;
    case SDLK_F11:
        return vkF11;
    case SDLK_PLUS:
    case SDLK_EQUALS:
        return vkOemPlus;
    case SDLK_KP_PLUS:
        return vkAdd;
    case SDLK_MINUS:
        return vkOemMinus;
    case SDLK_KP_MINUS:
        return vkSubtract;
    default:
        return 0;
    }
}

// The dots per inch the desktop asks programs to draw at. On X11 that is the
// Xft.dpi resource that desktops set for their scale, or else the screen's
// own resolution (96 on a plain X server); elsewhere what SDL reports.
float DesktopDpi(SDL_Window* window, int display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        Display* x = info.info.x11.display;
        if (const char* resources = XResourceManagerString(x)) {
            const std::string all = resources;
            const std::size_t at = all.find("Xft.dpi:");
            if (at != std::string::npos && (at == 0 || all[at - 1] == '\n')) {
                const float dpi = std::strtof(all.c_str() + at + 8, nullptr);
                if (dpi > 0) return dpi;
            }
        }
        const int screen = DefaultScreen(x);
        const int mm = DisplayWidthMM(x, screen);
        if (mm > 0)
            return static_cast<float>(DisplayWidth(x, screen)) * 25.4f / static_cast<float>(mm);
        return 96.0f;
    }
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) != 0 || !(hdpi > 0)) return 96.0f;
    return hdpi;
}

class TSdlFrontEnd final : public IFrontEnd {
  public:
    ~TSdlFrontEnd() override {
        presenter_.reset();
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }

    void ShowError(const std::string& message) override {
        std::fprintf(stderr, "Mirelvon: %s\n", message.c_str());
        std::fflush(stderr);
        if (TExitSave::DisplayLost()) return;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, GameTitle, message.c_str(),
                                 shown_ ? window_ : nullptr);
    }

    // Not resizable, placed by the system; hidden until the first frame.
    void OpenWindow(const std::string& caption, TSize client) override {
        caption_ = caption;
        Create(client.Width, client.Height);
    }

    TScreenFacts Screen() override {
        TScreenFacts facts;
        facts.AutomaticScale = DesktopScale();
        const TBox usable = Usable();
        facts.Usable = {usable.Width, usable.Height};
        return facts;
    }

    void SetWindowScale(TSize client, std::int32_t scale) override {
        client_ = client;
        scale_ = scale;
        const int w = client.Width * scale, h = client.Height * scale;
        int oldW = 0, oldH = 0;
        SDL_GetWindowSize(window_, &oldW, &oldH);
        if (!shown_) {
            // The system places a window by the size it is made with: one
            // that is to be larger is made again at its size.
            if (w != oldW || h != oldH) Create(w, h);
            return;
        }
        // The window grows or shrinks about its middle, kept on the screen.
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        const TBox to = RecentredWindow({x, y, oldW, oldH}, {w, h}, Usable());
        SDL_SetWindowPosition(window_, to.Left, to.Top);
        SDL_SetWindowSize(window_, w, h);
    }

    bool SetFullscreen(bool on) override {
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            std::fprintf(stderr, "Mirelvon: fullscreen could not be switched: %s\n",
                         SDL_GetError());
            return false;
        }
        // Without a window manager nobody gives the window its size back.
        if (!on) SDL_SetWindowSize(window_, client_.Width * scale_, client_.Height * scale_);
        return true;
    }

    void ShowWindow() override {
        SDL_ShowWindow(window_);
        shown_ = true;
    }

    void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) override {
        int outW = 0, outH = 0;
        SDL_Rect placement{0, 0, frame.Width * scale_, frame.Height * scale_};
        if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) == 0) {
            const TBox box = TWindowPolicy::Placement({frame.Width, frame.Height}, {outW, outH});
            placement = {box.Left, box.Top, box.Width, box.Height};
        }
        presenter_->Present(frame, changed, all, placement);
    }

    void HideWindow() override {
        if (window_ != nullptr) SDL_HideWindow(window_);
    }

  private:
    void Create(int width, int height) {
        presenter_.reset();
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ =
            SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr)
            throw std::runtime_error(std::string("The game window could not be opened: ") +
                                     SDL_GetError());
        presenter_ = std::make_unique<TFramePresenter>(renderer_);
    }

    // The screen's usable area less the frame the window manager puts
    // around the window.
    TBox Usable() const {
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        SDL_Rect usable{0, 0, INT_MAX / 2, INT_MAX / 2};
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
            usable = {0, 0, INT_MAX / 2, INT_MAX / 2};
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        return {usable.x + left, usable.y + top, usable.w - left - right, usable.h - top - bottom};
    }

    // The whole factor by which the window grows on a dense screen where the
    // window system does not scale by itself: 1 at 96 DPI, 2 at 192.
    std::int32_t DesktopScale() const {
        int drawableW = 0, drawableH = 0;
        SDL_GetRendererOutputSize(renderer_, &drawableW, &drawableH);
        int windowW = 0, windowH = 0;
        SDL_GetWindowSize(window_, &windowW, &windowH);
        if (drawableW > windowW) return 1; // the system already scales the window's pixels
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        // SDL's sizes are of the client area alone.
        SDL_Rect usable{0, 0, INT_MAX, INT_MAX};
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, INT_MAX, INT_MAX};
        return WholeScale(DesktopDpi(window_, display), client_.Width, client_.Height, 0, 0,
                          usable.w, usable.h);
    }

    std::string caption_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<TFramePresenter> presenter_;
    TSize client_{};
    std::int32_t scale_ = 1;
    bool shown_ = false;
};

struct TSdlLibraries {
    bool Video = false, Ttf = false;
    ~TSdlLibraries() {
        if (Ttf) TTF_Quit();
        if (Video) SDL_Quit();
    }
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

// Before the window: SDL's hints, the video (with its retries), the fonts.
void StartSdl(TSdlLibraries& sdl) {
    UseLocaleNumberSeparators();
    // Controllers are read by the game itself (Gamepad.h): left to SDL, an
    // open joystick would make it poll every millisecond instead of sleeping
    // in the window system.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_SENSORS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    // The picture is small and changes little: the software renderer, shown
    // straight through the window system's framebuffer, is the cheapest on
    // every machine (SDL would otherwise put the window's pixels through an
    // OpenGL texture, which without a GPU means a software rasteriser and its
    // threads). A user's SDL_RENDER_DRIVER or SDL_FRAMEBUFFER_ACCELERATION
    // still wins.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Pixels stay pixels when the window is scaled up.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    StartVideo();
    sdl.Video = true;
    if (TTF_Init() != 0)
        throw std::runtime_error(std::string("The font engine could not be started: ") +
                                 TTF_GetError());
    sdl.Ttf = true;
    SDL_StopTextInput(); // keys only; no input method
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
        const int key = VirtualKey(event.key.keysym);
        const TWindowKey windowKey = WindowKeyFor(key, (event.key.keysym.mod & KMOD_ALT) != 0);
        if (windowKey != TWindowKey::NotTheWindows) {
            if (event.key.repeat == 0) session.WindowKey(windowKey);
        } else {
            session.Key(key);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

int RunApplication(int argc, char** argv) {
    const TCommand command =
        ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (command == TCommand::Version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    if (command == TCommand::Help) {
        std::fputs(HelpText(TDiskSettingsStore(SettingsPlace()).Where()).c_str(), stdout);
        return 0;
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
    TSdlClock clock;
    TSessionParts parts;
    parts.FrontEnd = &frontEnd;
    parts.Clock = &clock;
    parts.Glyphs = fonts.get();
    parts.Store = &store;
    parts.Pads = pads.get();
    // The performance counter moves on in nanoseconds from boot, so every
    // start draws different layouts.
    parts.Seed = SDL_GetPerformanceCounter();
    parts.ExeDir = place.ExeDir.string();
    TSession session(parts);
    const TExitSave exitSave([&] { session.SaveOnce(); });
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
