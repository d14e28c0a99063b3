// Start-up, the event loop and shut-down of the game window. The loop sleeps
// in the window system until a key arrives or the game has work (the next
// tick, the end of a start message) and presents a frame only when something
// on screen changed.
#include "platform/sdl/Application.h"

#include "core/GameRandom.h"
#include "core/GlyphCache.h"
#include "game/Form_Game.h"
#include "platform/disk/DiskSettingsStore.h"
#include "platform/sdl/FormRenderer.h"
#include "platform/sdl/GameFonts.h"
#include "platform/sdl/Gamepad.h"
#include "platform/sdl/InstalledGame.h"
#include "platform/sdl/NumberLocale.h"
#include "platform/sdl/VideoStart.h"
#include "platform/sdl/WaysOut.h"
#include "platform/sdl/WindowScreen.h"
#include "records/WindowSettings.h"
#include "session/WholeScale.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirelvon::platform {

namespace {

constexpr const char* WindowTitle = "Mirelvon for Windows";

// SDL's 64-bit millisecond count: it does not wrap during any stage.
class TSdlClock final : public IClock {
  public:
    std::int64_t NowMs() override { return static_cast<std::int64_t>(SDL_GetTicks64()); }
};

// Reports an error to the player and goes on; the window (when there is
// one) stays the parent of the box.
void ShowError(SDL_Window* window, const std::string& message) {
    std::fprintf(stderr, "Mirelvon: %s\n", message.c_str());
    std::fflush(stderr);
    const TMessageBoxUp boxUp; // SIGTERM, SIGINT and SIGHUP end the game while it is up
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, WindowTitle, message.c_str(), window);
}

// Runs a piece of the game; any error it raises is shown and the game goes on.
bool Guarded(SDL_Window* window, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowError(window, e.what());
    } catch (...) {
        ShowError(window, "An unknown error occurred.");
    }
    return false;
}

// The virtual-key code of a key, or 0 for keys the game does not know. The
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
    default:
        return 0;
    }
}

struct TSdlSession {
    bool Video = false, Ttf = false;
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    ~TSdlSession() {
        if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
        if (Window != nullptr) SDL_DestroyWindow(Window);
        if (Ttf) TTF_Quit();
        if (Video) SDL_Quit();
    }
};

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

// The whole factor by which the window grows on a dense screen where the
// window system does not scale by itself: 1 at 96 DPI, 2 at 192.
int DesktopScale(SDL_Window* window, int width, int height) {
    int drawableW = 0, drawableH = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(window), &drawableW, &drawableH);
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    if (drawableW > windowW) return 1; // the system already scales the window's pixels
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    // The same rule as on Windows; SDL's sizes are of the client area alone.
    SDL_Rect usable{0, 0, INT_MAX, INT_MAX};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, INT_MAX, INT_MAX};
    return WholeScale(DesktopDpi(window, display), width, height, 0, 0, usable.w, usable.h);
}

class TApplication {
  public:
    int Run();

  private:
    void Startup();
    void SizeWindow();
    void HandleEvent(const SDL_Event& event);
    void PressKey(int key);
    void Paint();

    TSdlSession sdl_;
    std::unique_ptr<THangupWatch> hangup_; // gone before SDL quits
    std::unique_ptr<TGameFonts> fonts_;
    std::unique_ptr<TGlyphCache> glyphs_; // measures and paints text
    TSdlClock clock_;
    TGameRandom random_;
    std::unique_ptr<TDiskSettingsStore> store_;
    std::unique_ptr<TForm_Game> form_;
    std::unique_ptr<TExitSave> exitSave_; // gone before the form
    std::unique_ptr<TFormRenderer> renderer_;
    std::unique_ptr<TGamepads> pads_;
    std::unique_ptr<TWindowScreen> screen_;
    bool running_ = true;
    bool exposed_ = true; // the window needs a full frame
};

void TApplication::Startup() {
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
    sdl_.Video = true;
    hangup_ = std::make_unique<THangupWatch>();
    if (TTF_Init() != 0)
        throw std::runtime_error(std::string("The font engine could not be started: ") +
                                 TTF_GetError());
    sdl_.Ttf = true;
    SDL_StopTextInput(); // keys only; no input method
    pads_ = std::make_unique<TGamepads>();

    fonts_ = std::make_unique<TGameFonts>(FindGameFont());
    glyphs_ = std::make_unique<TGlyphCache>(*fonts_);

    // The performance counter moves on in nanoseconds from boot, so every
    // start draws different layouts.
    random_.Seed(SDL_GetPerformanceCounter());

    TSettingsPlace place;
    if (char* base = SDL_GetBasePath()) {
        place.ExeDir = base;
        SDL_free(base);
    } else {
        place.ExeDir = std::filesystem::current_path();
    }
    place.UserDir = DefaultUserSettingsDir();
    place.Installed = IsInstalledGame(place.ExeDir);
    store_ = std::make_unique<TDiskSettingsStore>(place);
    form_ = std::make_unique<TForm_Game>(clock_, random_, *glyphs_, *store_, place.ExeDir.string());
}

void TApplication::SizeWindow() {
    screen_->Fit(form_->ClientWidth, form_->ClientHeight);
    renderer_->SetPlacement(screen_->Placement());
}

void TApplication::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: // the close box, or SIGTERM, SIGINT and SIGHUP
        running_ = false;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) running_ = false;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED)
            exposed_ = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        renderer_->Invalidate();
        exposed_ = true;
        break;
    case SDL_KEYDOWN:
        // The window's own keys (fullscreen, scale) never reach the game.
        if (screen_->TakeKey(event.key)) {
            // Kept current for a save on any way out.
            WindowSettings = screen_->Settings();
            break;
        }
        // Every key-down counts, auto-repeat included; the shift state is never looked at.
        PressKey(VirtualKey(event.key.keysym));
        break;
    default:
        break;
    }
}

void TApplication::PressKey(int key) {
    if (key != 0 && !Guarded(sdl_.Window, [&] { form_->FormKeyDown(key); })) exposed_ = true;
    if (form_->CloseRequested) running_ = false;
}

void TApplication::Paint() {
    const bool ok = Guarded(sdl_.Window, [&] {
        SizeWindow();
        renderer_->Update(*form_, exposed_);
        exposed_ = false;
    });
    if (!ok) {
        renderer_->Invalidate();
        exposed_ = true;
    }
}

int TApplication::Run() {
    try {
        Startup();
    } catch (const ENoDisplay& e) {
        // No display, so no message box either: the line goes to the error stream.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        ShowError(nullptr, e.what());
        return 1;
    }

    // FormCreate reads the settings; a file it could not read is reported and
    // the game goes on with the defaults.
    std::string notice;
    if (!Guarded(nullptr, [&] { notice = form_->FormCreate(); })) return 1;
    exitSave_ = std::make_unique<TExitSave>(*form_);
    if (!notice.empty()) ShowError(nullptr, notice);

    // Not resizable, placed by the system; shown once the first frame is drawn.
    const auto openWindow = [&](int width, int height) {
        sdl_.Window = SDL_CreateWindow(
            form_->Caption.empty() ? WindowTitle : form_->Caption.c_str(), SDL_WINDOWPOS_UNDEFINED,
            SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (sdl_.Window != nullptr) sdl_.Renderer = SDL_CreateRenderer(sdl_.Window, -1, 0);
        return sdl_.Renderer != nullptr;
    };
    if (!openWindow(form_->ClientWidth, form_->ClientHeight)) {
        ShowError(nullptr, std::string("The game window could not be opened: ") + SDL_GetError());
        return 1;
    }
    screen_ = std::make_unique<TWindowScreen>(
        sdl_.Window, sdl_.Renderer,
        DesktopScale(sdl_.Window, form_->ClientWidth, form_->ClientHeight), WindowSettings);
    // The system places a window by the size it is created with: one that is
    // to be larger is made again at its size before it is ever shown.
    const SDL_Point size = screen_->StartSize(form_->ClientWidth, form_->ClientHeight);
    if (size.x != form_->ClientWidth || size.y != form_->ClientHeight) {
        SDL_DestroyRenderer(sdl_.Renderer);
        SDL_DestroyWindow(sdl_.Window);
        sdl_.Renderer = nullptr;
        sdl_.Window = nullptr;
        if (!openWindow(size.x, size.y)) {
            ShowError(nullptr,
                      std::string("The game window could not be opened: ") + SDL_GetError());
            return 1;
        }
        screen_->UseWindow(sdl_.Window, sdl_.Renderer);
    }
    renderer_ = std::make_unique<TFormRenderer>(sdl_.Renderer, *glyphs_);

    Guarded(sdl_.Window, [&] { form_->FormShow(); });
    Paint();
    SDL_ShowWindow(sdl_.Window);

    while (running_) {
        // Sleep until an event arrives or the game has work: the next tick
        // or the end of a start message.
        std::int64_t wait = -1;
        Guarded(sdl_.Window, [&] { wait = form_->IdleWaitMs(); });
        wait = pads_->Wait(wait, clock_.NowMs());
        SDL_Event event;
        int got = 0;
        if (wait < 0)
            got = SDL_WaitEvent(&event);
        else if (wait > 0)
            got = SDL_WaitEventTimeout(&event,
                                       static_cast<int>(std::min<std::int64_t>(wait, INT_MAX)));
        else
            got = SDL_PollEvent(&event);
        while (got != 0 && running_) {
            HandleEvent(event);
            got = running_ ? SDL_PollEvent(&event) : 0;
        }
        for (const int key : pads_->Poll(clock_.NowMs())) {
            if (!running_) break;
            PressKey(key);
        }
        if (!running_) break;
        Guarded(sdl_.Window, [&] {
            bool done = false;
            form_->AppIdle(done);
        });
        if (form_->CloseRequested) break;
        Paint();
    }

    // The form is destroyed on the way out: the settings and the ranking are written.
    SDL_HideWindow(sdl_.Window);
    WindowSettings = screen_->Settings();
    const bool saved = Guarded(nullptr, [&] { exitSave_->Save(); });
    renderer_.reset();
    return saved ? 0 : 1;
}

} // namespace

int RunApplication() {
    TApplication app;
    return app.Run();
}

} // namespace mirelvon::platform
