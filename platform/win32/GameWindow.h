// The game's window on the screen: made with the program's icon, sized for
// a client area at a whole factor, switched to a borderless popup over its
// monitor for fullscreen and back, and drawn with GDI, the picture at the
// largest whole factor that fits the client area, centred on black.
#pragma once

#include "core/Frame.h"
#include "core/Interfaces.h"
#include "session/WindowPolicy.h"

#include <windows.h>

#include <string>

namespace mirelvon::platform {

class TGameWindow {
  public:
    ~TGameWindow();

    // Made hidden, for a client area of `client`; `param` reaches the window
    // procedure with WM_NCCREATE. Raises std::runtime_error when it cannot.
    void Create(const std::wstring& caption, TSize client, WNDPROC proc, void* param);
    HWND Handle() const { return window_; }
    void Forget() { window_ = nullptr; } // destroyed by the system
    bool Fullscreen() const { return fullscreen_; }

    // The monitor's room and density for the window's client area.
    TScreenFacts Screen(TSize client) const;
    // The window for a client area of `client` x `scale`, grown or shrunk
    // about its middle and kept on the work area once it shows.
    void SetClientSize(TSize client, std::int32_t scale, bool shown);
    // Where the system suggests after a change of density, at the same size.
    void MoveForDpi(const RECT& suggested, UINT dpi);
    void SetFullscreen(bool on);

    // Draws the rectangle `r` of the frame, or all of it with the black
    // around the picture.
    void Draw(HDC dc, const TFrame& frame, const TRect& r, bool all) const;

  private:
    UINT Dpi() const;
    SIZE Outer(TSize client, UINT dpi) const;
    RECT MonitorArea(bool whole) const;

    HWND window_ = nullptr;
    RECT windowed_{}; // the window's place before fullscreen
    bool fullscreen_ = false;
};

} // namespace mirelvon::platform
