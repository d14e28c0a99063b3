// The game's window on SDL as the session sees it (session/Session.h): made
// hidden and sized by whole factors, fullscreen on the desktop's size, the
// frame presented centred at the largest factor that fits, and SDL's message
// box for errors.
#pragma once

#include "platform/sdl/FramePresenter.h"
#include "session/Session.h"
#include "session/WindowPolicy.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace mirelvon::platform {

class TSdlFrontEnd final : public IFrontEnd {
  public:
    ~TSdlFrontEnd() override;
    void ShowError(const std::string& message) override;
    // Not resizable, placed by the system; hidden until the first frame.
    void OpenWindow(const std::string& caption, TSize client) override;
    TScreenFacts Screen() override;
    void SetWindowScale(TSize client, std::int32_t scale) override;
    bool SetFullscreen(bool on) override;
    void ShowWindow() override;
    void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) override;
    void HideWindow() override;

  private:
    void Create(int width, int height);

    // The screen's usable area less the frame the window manager puts
    // around the window.
    TBox Usable() const;

    // The whole factor by which the window grows on a dense screen where the
    // window system does not scale by itself: 1 at 96 DPI, 2 at 192.
    std::int32_t DesktopScale() const;

    std::string caption_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<TFramePresenter> presenter_;
    TSize client_{};
    std::int32_t scale_ = 1;
    bool shown_ = false;
};

} // namespace mirelvon::platform
