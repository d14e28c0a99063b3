// The game on Windows: the session (session/Session.h) runs the game's life;
// this file only does what names Windows: the window and its messages, the
// frame on the screen through GDI, the monitor's facts, fullscreen as a
// borderless window over the monitor, the wait, the error box.
#include "platform/win32/Application.h"

#include "platform/disk/DiskSettingsStore.h"
#include "platform/win32/GdiGlyphs.h"
#include "platform/win32/NumberLocale.h"
#include "platform/win32/Pacing.h"
#include "platform/win32/WideText.h"
#include "platform/win32/XInputPads.h"
#include "platform/win32/resources/Resources.h"
#include "session/Session.h"
#include "session/WholeScale.h"

#include <windows.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace mirelvon::platform {

namespace {

constexpr wchar_t WindowClass[] = L"MirelvonForWindows";
// A single fixed border, the system menu and the minimize box: the window is
// sized by the game alone. Fullscreen is a plain popup over the monitor.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD FullscreenStyle = WS_POPUP;
constexpr UINT WmDpiChanged = 0x02E0; // Windows 8.1's, not in the Vista headers

// A function of a newer Windows, looked up when it is there.
template <typename F> F SystemFunction(const char* name) {
    // Through the generic function pointer, which may be cast to any other.
    return reinterpret_cast<F>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The key's code for the session: the game's keys and the window's own keys
// (F11, + and -) are Windows' own virtual-key codes.
int SessionKey(WPARAM key) {
    switch (key) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_F11:
    case VK_ADD:
    case VK_SUBTRACT:
    case VK_OEM_PLUS:
    case VK_OEM_MINUS:
        return static_cast<int>(key);
    default:
        return 0;
    }
}

std::filesystem::path ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::filesystem::current_path();
        if (n < path.size()) return std::filesystem::path(path.substr(0, n)).parent_path();
        path.resize(path.size() * 2);
    }
}

class TWinFrontEnd final : public IFrontEnd {
  public:
    TSession* Session = nullptr;

    ~TWinFrontEnd() override {
        if (window_ != nullptr) DestroyWindow(window_);
    }

    void ShowError(const std::string& message) override {
        const std::wstring text = Wide(message);
        OutputDebugStringW((L"Mirelvon: " + text + L"\n").c_str());
        MessageBoxW(shown_ ? window_ : nullptr, text.c_str(), Wide(GameTitle).c_str(),
                    MB_OK | MB_ICONERROR);
    }

    void OpenWindow(const std::string& caption, TSize client) override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(IDI_MIRELVON));
        wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(IDI_MIRELVON),
                                                   IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = WindowClass;
        if (RegisterClassExW(&wc) == 0)
            throw std::runtime_error("The window class could not be registered.");
        client_ = client;
        const SIZE outer = Outer(client, 96);
        window_ = CreateWindowExW(0, WindowClass, Wide(caption).c_str(), WindowStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, wc.hInstance,
                                  this);
        if (window_ == nullptr) throw std::runtime_error("The game window could not be opened.");
    }

    TScreenFacts Screen() override {
        const UINT dpi = Dpi();
        const SIZE frame = Outer({0, 0}, dpi);
        const RECT work = MonitorArea(false);
        const int w = work.right - work.left, h = work.bottom - work.top;
        return {{w - frame.cx, h - frame.cy},
                WholeScale(dpi, client_.Width, client_.Height, frame.cx, frame.cy, w, h)};
    }

    void SetWindowScale(TSize client, std::int32_t scale) override {
        client_ = client;
        const SIZE outer = Outer({client.Width * scale, client.Height * scale}, Dpi());
        if (!shown_) {
            SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
        RECT r{};
        GetWindowRect(window_, &r);
        const RECT work = MonitorArea(false);
        const TBox to = RecentredWindow(
            {r.left, r.top, r.right - r.left, r.bottom - r.top}, {outer.cx, outer.cy},
            {work.left, work.top, work.right - work.left, work.bottom - work.top});
        SetWindowPos(window_, nullptr, to.Left, to.Top, to.Width, to.Height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool SetFullscreen(bool on) override {
        const DWORD visible = GetWindowLongW(window_, GWL_STYLE) & WS_VISIBLE;
        if (on) {
            const RECT m = MonitorArea(true);
            GetWindowRect(window_, &windowed_);
            SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(FullscreenStyle | visible));
            SetWindowPos(window_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                         SWP_FRAMECHANGED | SWP_NOACTIVATE);
        } else {
            // The session then sizes the window for its factor again.
            SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(WindowStyle | visible));
            SetWindowPos(window_, nullptr, windowed_.left, windowed_.top,
                         windowed_.right - windowed_.left, windowed_.bottom - windowed_.top,
                         SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        InvalidateRect(window_, nullptr, FALSE);
        return true;
    }

    void ShowWindow() override {
        ::ShowWindow(window_, SW_SHOW);
        shown_ = true;
        UpdateWindow(window_);
    }

    void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) override {
        if (!shown_ || IsIconic(window_)) return;
        HDC dc = GetDC(window_);
        if (dc == nullptr) return;
        if (all)
            Draw(dc, frame, {0, 0, frame.Width, frame.Height}, true);
        else
            for (const TRect& r : changed)
                Draw(dc, frame, r, false);
        ReleaseDC(window_, dc);
    }

    void HideWindow() override {
        if (window_ != nullptr) ::ShowWindow(window_, SW_HIDE);
    }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);

    UINT Dpi() const {
        using TGetDpi = UINT(WINAPI*)(HWND);
        static const auto getDpi = SystemFunction<TGetDpi>("GetDpiForWindow");
        if (getDpi != nullptr && getDpi(window_) > 0) return getDpi(window_);
        HDC dc = GetDC(window_);
        const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
        if (dc != nullptr) ReleaseDC(window_, dc);
        return dpi > 0 ? static_cast<UINT>(dpi) : 96;
    }

    // The outer size of a window whose client area is `client`.
    SIZE Outer(TSize client, UINT dpi) const {
        RECT r{0, 0, client.Width, client.Height};
        using TAdjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
        static const auto adjust = SystemFunction<TAdjust>("AdjustWindowRectExForDpi");
        if (adjust == nullptr || adjust(&r, WindowStyle, FALSE, 0, dpi) == FALSE) {
            r = {0, 0, client.Width, client.Height};
            AdjustWindowRectEx(&r, WindowStyle, FALSE, 0);
        }
        return {r.right - r.left, r.bottom - r.top};
    }

    // The whole monitor the window is on, or its work area (less the taskbar).
    RECT MonitorArea(bool whole) const {
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
        if (monitor == nullptr || GetMonitorInfoW(monitor, &mi) == FALSE)
            return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return whole ? mi.rcMonitor : mi.rcWork;
    }

    // Draws the rectangle `r` of the frame where the picture sits in the
    // client area, every game pixel a solid square; with `borders`, the
    // black around the picture too.
    void Draw(HDC dc, const TFrame& frame, const TRect& r, bool borders) {
        const int w = r.Right - r.Left, h = r.Bottom - r.Top;
        if (w <= 0 || h <= 0 || frame.Width <= 0) return;
        RECT client{};
        GetClientRect(window_, &client);
        const TBox at =
            TWindowPolicy::Placement({frame.Width, frame.Height}, {client.right, client.bottom});
        const int scale = at.Width / frame.Width;
        if (borders) {
            HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            const RECT around[] = {{0, 0, client.right, at.Top},
                                   {0, at.Top + at.Height, client.right, client.bottom},
                                   {0, at.Top, at.Left, at.Top + at.Height},
                                   {at.Left + at.Width, at.Top, client.right, at.Top + at.Height}};
            for (const RECT& b : around)
                if (b.right > b.left && b.bottom > b.top) FillRect(dc, &b, black);
        }
        // The rows of the rectangle as a DIB of their own: 0x00RRGGBB words
        // are what a 32-bit DIB holds, top row first when the height is negative.
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = frame.Width;
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        const TColor* rows = frame.Pixels.data() + static_cast<std::size_t>(r.Top) *
                                                       static_cast<std::size_t>(frame.Width);
        SetStretchBltMode(dc, COLORONCOLOR); // nearest neighbour: pixels stay pixels
        StretchDIBits(dc, at.Left + r.Left * scale, at.Top + r.Top * scale, w * scale, h * scale,
                      r.Left, 0, w, h, rows, &bmi, DIB_RGB_COLORS, SRCCOPY);
    }

    HWND window_ = nullptr;
    TSize client_{};
    RECT windowed_{};
    bool shown_ = false;
};

LRESULT CALLBACK TWinFrontEnd::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TWinFrontEnd*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TWinFrontEnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->Session != nullptr) return self->Handle(message, w, l);
    return DefWindowProcW(window, message, w, l);
}

LRESULT TWinFrontEnd::Handle(UINT message, WPARAM w, LPARAM l) {
    TSession& session = *Session;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Every key-down counts, auto-repeat included; a held window key
        // switches or steps once. Alt and F10 alone, Alt+F4 and Alt+Space
        // stay with the system.
        const int key = SessionKey(w);
        const bool alt = message == WM_SYSKEYDOWN && (l & (1 << 29)) != 0;
        const TWindowKey windowKey = WindowKeyFor(key, alt);
        if (windowKey != TWindowKey::NotTheWindows) {
            if ((l & (1 << 30)) == 0) session.WindowKey(windowKey);
            return 0;
        }
        if (message == WM_KEYDOWN) {
            session.Key(key);
            return 0;
        }
        break;
    }
    case WM_SYSCHAR:
        // Alt with a character looks for a menu the window does not have,
        // and beeps: only Alt+Space (the system menu) goes on.
        if (w != L' ') return 0;
        break;
    case WM_SYSCOMMAND:
        // A lone Alt or F10 would put the window into menu mode, where the
        // game stops and the arrows go to the system menu.
        if ((w & 0xFFF0) == SC_KEYMENU && l != L' ') return 0;
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        const TFrame& frame = session.Frame();
        if (dc != nullptr) Draw(dc, frame, {0, 0, frame.Width, frame.Height}, true);
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the picture and its black borders cover the client area
    case WmDpiChanged: {
        // Onto a monitor of another density: where the system suggests, at
        // the same factor.
        const RECT* to = reinterpret_cast<const RECT*>(l);
        RECT client{};
        GetClientRect(window_, &client);
        const SIZE outer = Outer({client.right, client.bottom}, HIWORD(w));
        if ((GetWindowLongW(window_, GWL_STYLE) & WS_POPUP) == 0)
            SetWindowPos(window_, nullptr, to->left, to->top, outer.cx, outer.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CLOSE: // the close box, Alt+F4, the taskbar
        session.RequestClose();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The desktop session ends: the process may be ended as soon as
        // this returns, so the settings are written now.
        if (w != FALSE) session.SaveOnce();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, w, l);
}

} // namespace

int RunApplication() {
    TWinFrontEnd frontEnd;
    std::unique_ptr<TGdiGlyphs> glyphs;
    std::unique_ptr<TXInputPads> pads;
    try {
        UseLocaleNumberSeparators();
        glyphs = std::make_unique<TGdiGlyphs>();
        pads = std::make_unique<TXInputPads>();
    } catch (const std::exception& e) {
        frontEnd.ShowError(e.what());
        return 1;
    }
    TSettingsPlace place;
    place.ExeDir = ProgramFolder();
    place.UserDir = DefaultUserSettingsDir();
    TDiskSettingsStore store(place);
    TWinClock clock;
    TSessionParts parts;
    parts.FrontEnd = &frontEnd;
    parts.Clock = &clock;
    parts.Glyphs = glyphs.get();
    parts.Store = &store;
    parts.Pads = pads.get();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    parts.Seed = static_cast<std::uint64_t>(now.QuadPart);
    parts.ExeDir = place.ExeDir.string();
    TSession session(parts);
    frontEnd.Session = &session;
    if (!session.Start()) return 1;

    TTimerResolution timer;
    for (;;) {
        const TSession::TStep step = session.Step();
        if (step.Quit) break;
        // Waits end on the millisecond while a stage ticks; on the title
        // nothing ticks and the system's timer is left alone.
        timer.Hold(session.Form().GameState == gsPlaying);
        WaitForWork(clock, step.WaitMs);
        MSG msg;
        while (!session.Closing() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) session.RequestClose();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (session.Closing()) break;
    }
    return session.Finish();
}

} // namespace mirelvon::platform
