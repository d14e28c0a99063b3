// The game's window on SDL.
#include "platform/sdl/SdlWindow.h"

#include "platform/sdl/WaysOut.h"
#include "platform/sdl/WindowIcon.h"
#include "session/WholeScale.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace mirelvon::platform {

namespace {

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

} // namespace

TSdlFrontEnd::~TSdlFrontEnd() {
    presenter_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void TSdlFrontEnd::ShowError(const std::string& message) {
    std::fprintf(stderr, "Mirelvon: %s\n", message.c_str());
    std::fflush(stderr);
    if (TExitSave::DisplayLost()) return;
    const TMessageBoxUp boxUp; // a signal meanwhile saves and ends the game
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, GameTitle, message.c_str(),
                             shown_ ? window_ : nullptr);
}

void TSdlFrontEnd::OpenWindow(const std::string& caption, TSize client) {
    caption_ = caption;
    client_ = client; // the automatic factor must let this size fit the screen
    Create(client.Width, client.Height);
}

TScreenFacts TSdlFrontEnd::Screen() {
    TScreenFacts facts;
    facts.AutomaticScale = DesktopScale();
    const TBox usable = Usable();
    facts.Usable = {usable.Width, usable.Height};
    return facts;
}

void TSdlFrontEnd::SetWindowScale(TSize client, std::int32_t scale) {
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

bool TSdlFrontEnd::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "Mirelvon: fullscreen could not be switched: %s\n", SDL_GetError());
        return false;
    }
    // Without a window manager nobody gives the window its size back.
    if (!on) SDL_SetWindowSize(window_, client_.Width * scale_, client_.Height * scale_);
    return true;
}

void TSdlFrontEnd::ShowWindow() {
    SDL_ShowWindow(window_);
    shown_ = true;
}

void TSdlFrontEnd::Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) {
    int outW = 0, outH = 0;
    SDL_Rect placement{0, 0, frame.Width * scale_, frame.Height * scale_};
    if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) == 0) {
        const TBox box = TWindowPolicy::Placement({frame.Width, frame.Height}, {outW, outH});
        placement = {box.Left, box.Top, box.Width, box.Height};
    }
    presenter_->Present(frame, changed, all, placement);
}

void TSdlFrontEnd::HideWindow() {
    if (window_ != nullptr) SDL_HideWindow(window_);
}

void TSdlFrontEnd::Create(int width, int height) {
    presenter_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) {
        SetWindowIcon(window_);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ == nullptr)
        throw std::runtime_error(std::string("The game window could not be opened: ") +
                                 SDL_GetError());
    presenter_ = std::make_unique<TFramePresenter>(renderer_);
}

TBox TSdlFrontEnd::Usable() const {
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_Rect usable{0, 0, INT_MAX / 2, INT_MAX / 2};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
        usable = {0, 0, INT_MAX / 2, INT_MAX / 2};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    return {usable.x + left, usable.y + top, usable.w - left - right, usable.h - top - bottom};
}

std::int32_t TSdlFrontEnd::DesktopScale() const {
    int drawableW = 0, drawableH = 0;
    SDL_GetRendererOutputSize(renderer_, &drawableW, &drawableH);
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    if (drawableW > windowW) return 1; // the system already scales the window's pixels
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    // SDL's sizes are of the client area alone.
    SDL_Rect usable{0, 0, INT_MAX, INT_MAX};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, INT_MAX, INT_MAX};
    return WholeScale(DesktopDpi(window_, display), client_.Width, client_.Height, 0, 0, usable.w,
                      usable.h);
}

} // namespace mirelvon::platform
