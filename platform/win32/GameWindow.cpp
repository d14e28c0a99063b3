/*
 * Wraps one Win32 window and converts between the picture's pixels and the window's. Client sizes
 * go through Outer, which adds the frame for a given density, and the monitor's room is worked out
 * with the same frame. Create has to come first, because the other methods work on the handle it
 * stores. Fullscreen swaps the window's style and keeps the old rectangle for the way back, while
 * Draw asks the window policy for the picture's place on each call and so needs no notice of a
 * change of size.
 */
#include "platform/win32/GameWindow.h"

#include "platform/win32/resources/Resources.h"
#include "session/WholeScale.h"

#include <stdexcept>

namespace mirelvon::platform {

namespace {

constexpr wchar_t WindowClass[] = L"MirelvonForWindows";
// A single fixed border, the system menu and the minimize box: the window is
// sized by the game alone.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// A function of a newer Windows, looked up when it is there.
template <typename F> F SystemFunction(const char* name) {
    // Through the generic function pointer, which may be cast to any other.
    return reinterpret_cast<F>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

} // namespace

// The handle is null before Create succeeds and after Forget, so a window the system has already
// destroyed is not destroyed again. DestroyWindow sends its messages before it returns, so
// whatever the window procedure uses must still exist here.
TGameWindow::~TGameWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
}

// Messages sent during creation reach `proc` before CreateWindowExW returns, and window_ is still
// null then. The procedure has to work with the HWND it is passed.
void TGameWindow::Create(const std::wstring& caption, TSize client, WNDPROC proc, void* param) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(IDI_MIRELVON));
    wc.hIconSm = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(IDI_MIRELVON),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = WindowClass;
    if (RegisterClassExW(&wc) == 0)
        throw std::runtime_error("The window class could not be registered.");
    // There is no window yet to ask for a density, so the frame is reckoned at 96, the 100%
    // setting. SetClientSize reckons it again with the window's own density.
    const SIZE outer = Outer(client, 96);
    // The system chooses the place.
    window_ =
        CreateWindowExW(0, WindowClass, caption.c_str(), WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                        outer.cx, outer.cy, nullptr, nullptr, wc.hInstance, param);
    if (window_ == nullptr) throw std::runtime_error("The game window could not be opened.");
}

// Asks the window first, then the device context, and settles on 96 when neither gives a positive
// number, so callers never get zero.
UINT TGameWindow::Dpi() const {
    using TGetDpi = UINT(WINAPI*)(HWND);
    static const auto getDpi = SystemFunction<TGetDpi>("GetDpiForWindow");
    if (getDpi != nullptr && getDpi(window_) > 0) return getDpi(window_);
    HDC dc = GetDC(window_);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc != nullptr) ReleaseDC(window_, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The rectangle starts at 0,0 and grows outwards, so its left and top turn negative and the size
// is the difference of the edges. With 8 pixels at the sides and bottom and 31 on top, 640 x 480
// becomes {-8, -31, 648, 488}, that is 656 x 519.
SIZE TGameWindow::Outer(TSize client, UINT dpi) const {
    RECT r{0, 0, client.Width, client.Height};
    using TAdjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = SystemFunction<TAdjust>("AdjustWindowRectExForDpi");
    if (adjust == nullptr || adjust(&r, WindowStyle, FALSE, 0, dpi) == FALSE) {
        // Set afresh, so that the older call starts from the client size whatever the failed one
        // left behind.
        r = {0, 0, client.Width, client.Height};
        AdjustWindowRectEx(&r, WindowStyle, FALSE, 0);
    }
    return {r.right - r.left, r.bottom - r.top};
}

// The whole monitor the window is on, or its work area (less the taskbar).
RECT TGameWindow::MonitorArea(bool whole) const {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    // Without a monitor to ask, the primary screen's full size stands in, taskbar included, even
    // when the work area was wanted.
    if (monitor == nullptr || GetMonitorInfoW(monitor, &mi) == FALSE)
        return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return whole ? mi.rcMonitor : mi.rcWork;
}

TScreenFacts TGameWindow::Screen(TSize client) const {
    const UINT dpi = Dpi();
    // An empty client leaves just the frame. With a frame of 16 x 39, a work area of 1920 x 1040
    // has room for a client of 1904 x 1001. Outer uses WindowStyle and not the current style, so
    // this holds in fullscreen too.
    const SIZE frame = Outer({0, 0}, dpi);
    const RECT work = MonitorArea(false);
    const int w = work.right - work.left, h = work.bottom - work.top;
    return {{w - frame.cx, h - frame.cy},
            WholeScale(dpi, client.Width, client.Height, frame.cx, frame.cy, w, h)};
}

void TGameWindow::SetClientSize(TSize client, std::int32_t scale, bool shown) {
    // The factor applies to the client alone; the frame is added afterwards, unscaled.
    const SIZE outer = Outer({client.Width * scale, client.Height * scale}, Dpi());
    // While hidden, the window keeps the place the system chose: SWP_NOMOVE makes the two zeros
    // count for nothing.
    if (!shown) {
        SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT r{};
    GetWindowRect(window_, &r);
    const RECT work = MonitorArea(false);
    const TBox to =
        RecentredWindow({r.left, r.top, r.right - r.left, r.bottom - r.top}, {outer.cx, outer.cy},
                        {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(window_, nullptr, to.Left, to.Top, to.Width, to.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only the place is taken from `suggested`. Its size is passed over, and the present client size
// gets a frame for the new density, so the picture keeps its whole factor. A fullscreen popup has
// no frame to adjust.
void TGameWindow::MoveForDpi(const RECT& suggested, UINT dpi) {
    if (fullscreen_) return;
    RECT client{};
    GetClientRect(window_, &client);
    const SIZE outer = Outer({client.right, client.bottom}, dpi);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TGameWindow::SetFullscreen(bool on) {
    // SetWindowLongW replaces the whole style, so the visible bit is carried over by hand.
    const DWORD visible = GetWindowLongW(window_, GWL_STYLE) & WS_VISIBLE;
    if (on) {
        const RECT m = MonitorArea(true);
        // Saved before the style and size change. A second call with `on` set would store the
        // fullscreen rectangle here, so call this on a real change only.
        GetWindowRect(window_, &windowed_);
        SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(WS_POPUP | visible));
        SetWindowPos(window_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_FRAMECHANGED | SWP_NOACTIVATE);
    } else {
        // Back to its place; the session then sizes it for its factor.
        SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(WindowStyle | visible));
        SetWindowPos(window_, nullptr, windowed_.left, windowed_.top,
                     windowed_.right - windowed_.left, windowed_.bottom - windowed_.top,
                     SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    fullscreen_ = on;
    InvalidateRect(window_, nullptr, FALSE);
}

void TGameWindow::Draw(HDC dc, const TFrame& frame, const TRect& r, bool all) const {
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w <= 0 || h <= 0 || frame.Width <= 0) return;
    RECT client{};
    GetClientRect(window_, &client);
    const TBox at =
        TWindowPolicy::Placement({frame.Width, frame.Height}, {client.right, client.bottom});
    // `r` is in frame pixels. A frame 320 wide placed 960 wide gives 3, so column 10 lands at
    // at.Left + 30.
    const int scale = at.Width / frame.Width;
    if (all) {
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // The bars above and below span the full width, and those at the sides only the picture's
        // height, so none overlap.
        const RECT around[] = {{0, 0, client.right, at.Top},
                               {0, at.Top + at.Height, client.right, client.bottom},
                               {0, at.Top, at.Left, at.Top + at.Height},
                               {at.Left + at.Width, at.Top, client.right, at.Top + at.Height}};
        for (const RECT& b : around)
            if (b.right > b.left && b.bottom > b.top) FillRect(dc, &b, black);
    }
    // The rows of the rectangle as a DIB of their own: 0x00RRGGBB words are
    // what a 32-bit DIB holds, top row first when the height is negative.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = frame.Width;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    // The DIB starts at row r.Top and is h rows high, which makes the source y zero. Its width
    // stays the frame's, because that is the distance between rows, and r.Left is the source x.
    const TColor* rows = frame.Pixels.data() +
                         static_cast<std::size_t>(r.Top) * static_cast<std::size_t>(frame.Width);
    SetStretchBltMode(dc, COLORONCOLOR); // nearest neighbour: pixels stay pixels
    StretchDIBits(dc, at.Left + r.Left * scale, at.Top + r.Top * scale, w * scale, h * scale,
                  r.Left, 0, w, h, rows, &bmi, DIB_RGB_COLORS, SRCCOPY);
}

} // namespace mirelvon::platform
