// Start-up, the message loop and shut-down of the game window on Windows.
// The loop sleeps in MsgWaitForMultipleObjects until a message arrives or the
// game has work (the next tick, the end of a start message), and presents
// only the parts of the frame that changed, with GDI, at a whole scale.
#include "platform/win32/Application.h"

#include "core/GameRandom.h"
#include "core/GlyphCache.h"
#include "game/FormPainter.h"
#include "game/Form_Game.h"
#include "platform/disk/DiskSettingsStore.h"
#include "platform/win32/GdiGlyphs.h"
#include "platform/win32/NumberLocale.h"
#include "platform/win32/WideText.h"
#include "platform/win32/resources/Resources.h"
#include "session/MsCounter.h"
#include "session/WholeScale.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mirelvon::platform {

namespace {

// Windows 8.1's message, which the Vista headers do not declare.
constexpr UINT WmDpiChanged = 0x02E0;

constexpr wchar_t WindowClass[] = L"MirelvonForWindows";
constexpr wchar_t WindowTitle[] = L"Mirelvon for Windows";
// A single fixed border, the system menu and the minimize box: the window
// cannot be resized or maximized.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WindowExStyle = 0;

// The multimedia timer's milliseconds, counted on past its 32-bit wrap.
class TWinClock final : public IClock {
  public:
    std::int64_t NowMs() override { return counter_.Extend(timeGetTime()); }

  private:
    TMsCounter counter_;
};

// Functions of newer Windows versions, looked up at run time so that the
// program still starts where they are missing (and under Wine, which has
// some of them).
template <typename F> F SystemFunction(const wchar_t* module, const char* name) {
    HMODULE m = GetModuleHandleW(module);
    if (m == nullptr) m = LoadLibraryW(module);
    if (m == nullptr) return nullptr;
    // Through the generic function pointer, which may be cast to any other.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// The window is drawn in real pixels at every DPI, scaled by a whole factor
// by the game itself: per-monitor awareness (version 2, else 1), else the
// Windows 8.1 call, else the Vista one.
void BecomeDpiAware() {
    using TSetContext = BOOL(WINAPI*)(HANDLE);
    if (auto set = SystemFunction<TSetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        if (set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))) != FALSE ||
            set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3))) != FALSE)
            return;
    }
    using TSetAwareness = HRESULT(WINAPI*)(int);
    if (auto set = SystemFunction<TSetAwareness>(L"shcore.dll", "SetProcessDpiAwareness"))
        if (SUCCEEDED(set(2))) return; // per monitor
    using TSetAware = BOOL(WINAPI*)();
    if (auto set = SystemFunction<TSetAware>(L"user32.dll", "SetProcessDPIAware")) set();
}

UINT WindowDpi(HWND window) {
    using TGetDpi = UINT(WINAPI*)(HWND);
    static const auto getDpi = SystemFunction<TGetDpi>(L"user32.dll", "GetDpiForWindow");
    if (getDpi != nullptr) {
        const UINT dpi = getDpi(window);
        if (dpi > 0) return dpi;
    }
    HDC dc = GetDC(window);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc != nullptr) ReleaseDC(window, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The outer size of a window whose client area is width x height.
SIZE OuterSize(int width, int height, UINT dpi) {
    RECT r{0, 0, width, height};
    using TAdjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = SystemFunction<TAdjust>(L"user32.dll", "AdjustWindowRectExForDpi");
    if (adjust == nullptr || adjust(&r, WindowStyle, FALSE, WindowExStyle, dpi) == FALSE) {
        r = {0, 0, width, height};
        AdjustWindowRectEx(&r, WindowStyle, FALSE, WindowExStyle);
    }
    return {r.right - r.left, r.bottom - r.top};
}

// The folder of the program, from its own wide path: a game kept in a folder
// named in any script finds its settings file beside it.
std::filesystem::path ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::filesystem::current_path();
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

// The virtual-key codes the game knows are Windows' own; every other key is
// none of its business.
int GameKey(WPARAM key) {
    switch (key) {
    case VK_RETURN:
        return vkReturn;
    case VK_ESCAPE:
        return vkEscape;
    case VK_LEFT:
        return vkLeft;
    case VK_UP:
        return vkUp;
    case VK_RIGHT:
        return vkRight;
    case VK_DOWN:
        return vkDown;
    default:
        return 0;
    }
}

class TApplication {
  public:
    int Run();

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    bool Guarded(const std::function<void()>& work);
    void ShowError(const std::string& message);
    void Startup();
    void OpenWindow();
    void FitWindow(UINT dpi, const RECT* suggested);
    void Paint();
    void Present(HDC dc, const TRect& r);
    void Close();
    void Save();

    HWND window_ = nullptr;
    std::unique_ptr<TGdiGlyphs> font_;
    std::unique_ptr<TGlyphCache> glyphs_; // measures and paints text
    std::unique_ptr<TFormPainter> painter_;
    TWinClock clock_;
    TGameRandom random_;
    std::unique_ptr<TDiskSettingsStore> store_;
    std::unique_ptr<TForm_Game> form_;
    int scale_ = 1;
    int sizedW_ = 0, sizedH_ = 0, sizedScale_ = 0; // what the window was last sized for
    bool running_ = true;
    bool closed_ = false;
    bool saved_ = false, saveFailed_ = false;
    bool timerPeriod_ = false;
};

TApplication* TheApp = nullptr;

void TApplication::ShowError(const std::string& message) {
    const std::wstring text = Wide(message);
    OutputDebugStringW((L"Mirelvon: " + text + L"\n").c_str());
    MessageBoxW(window_ != nullptr && IsWindowVisible(window_) ? window_ : nullptr, text.c_str(),
                WindowTitle, MB_OK | MB_ICONERROR);
}

// Runs a piece of the game; any error it raises is shown and the game goes on.
bool TApplication::Guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("An unknown error occurred.");
    }
    return false;
}

void TApplication::Startup() {
    BecomeDpiAware();
    UseLocaleNumberSeparators();
    // Waits end on the millisecond, so ticks come when they are due rather
    // than at the next 15.6 ms step of the default timer.
    timerPeriod_ = timeBeginPeriod(1) == TIMERR_NOERROR;

    font_ = std::make_unique<TGdiGlyphs>();
    glyphs_ = std::make_unique<TGlyphCache>(*font_);
    painter_ = std::make_unique<TFormPainter>(*glyphs_);

    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    random_.Seed(static_cast<std::uint64_t>(now.QuadPart));

    TSettingsPlace place;
    place.ExeDir = ProgramFolder();
    place.UserDir = DefaultUserSettingsDir();
    store_ = std::make_unique<TDiskSettingsStore>(place);
    form_ = std::make_unique<TForm_Game>(clock_, random_, *glyphs_, *store_, place.ExeDir.string());
}

void TApplication::OpenWindow() {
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
    const std::wstring caption = form_->Caption.empty() ? WindowTitle : Wide(form_->Caption);
    const SIZE outer = OuterSize(form_->ClientWidth, form_->ClientHeight, 96);
    // Hidden until the first frame is drawn; the system chooses the place.
    window_ =
        CreateWindowExW(WindowExStyle, WindowClass, caption.c_str(), WindowStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, wc.hInstance, nullptr);
    if (window_ == nullptr) throw std::runtime_error("The game window could not be opened.");
    FitWindow(WindowDpi(window_), nullptr);
}

// Sizes the window for the form's client area at the whole factor the
// screen's DPI asks for, as far as the work area has room.
void TApplication::FitWindow(UINT dpi, const RECT* suggested) {
    const int w = form_->ClientWidth, h = form_->ClientHeight;
    const SIZE frame = OuterSize(0, 0, dpi);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST);
    if (monitor == nullptr || GetMonitorInfoW(monitor, &mi) == FALSE)
        mi.rcWork = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    scale_ = WholeScale(static_cast<double>(dpi), w, h, frame.cx, frame.cy,
                        mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top);
    if (w == sizedW_ && h == sizedH_ && scale_ == sizedScale_ && suggested == nullptr) return;
    sizedW_ = w;
    sizedH_ = h;
    sizedScale_ = scale_;
    const SIZE outer = OuterSize(w * scale_, h * scale_, dpi);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int x = 0, y = 0;
    if (suggested != nullptr) {
        x = suggested->left;
        y = suggested->top;
    } else {
        flags |= SWP_NOMOVE;
    }
    SetWindowPos(window_, nullptr, x, y, outer.cx, outer.cy, flags);
    InvalidateRect(window_, nullptr, FALSE);
}

void TApplication::Present(HDC dc, const TRect& r) {
    const TFrame& frame = painter_->Frame();
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w <= 0 || h <= 0) return;
    // The rows of the rectangle as a DIB of their own: 0x00RRGGBB words are
    // what a 32-bit DIB holds, top row first when the height is negative.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = frame.Width;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    const TColor* rows = frame.Pixels.data() +
                         static_cast<std::size_t>(r.Top) * static_cast<std::size_t>(frame.Width);
    StretchDIBits(dc, r.Left * scale_, r.Top * scale_, w * scale_, h * scale_, r.Left, 0, w, h,
                  rows, &bmi, DIB_RGB_COLORS, SRCCOPY);
}

// Brings the frame up to date and shows the rectangles that changed.
void TApplication::Paint() {
    std::vector<TRect> changed;
    const bool ok = Guarded([&] {
        // The form's client size changes only with ResetFieldSize; the DPI
        // only with WM_DPICHANGED.
        if (form_->ClientWidth != sizedW_ || form_->ClientHeight != sizedH_)
            FitWindow(WindowDpi(window_), nullptr);
        changed = painter_->Update(*form_);
    });
    if (!ok) painter_->Invalidate(); // paint everything next time
    if (changed.empty() || !IsWindowVisible(window_) || IsIconic(window_)) return;
    HDC dc = GetDC(window_);
    if (dc == nullptr) return;
    SetStretchBltMode(dc, COLORONCOLOR); // nearest neighbour: pixels stay pixels
    for (const TRect& r : changed)
        Present(dc, r);
    ReleaseDC(window_, dc);
}

void TApplication::Save() {
    if (saved_) return;
    saved_ = true;
    saveFailed_ = !Guarded([&] { form_->FormDestroy(); });
}

// The form closes: the window goes, and the settings and ranking are written.
void TApplication::Close() {
    if (closed_) return;
    closed_ = true;
    running_ = false;
    ShowWindow(window_, SW_HIDE);
    Save();
    DestroyWindow(window_);
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (TheApp != nullptr && TheApp->window_ == window) return TheApp->Handle(message, w, l);
    return DefWindowProcW(window, message, w, l);
}

LRESULT TApplication::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_KEYDOWN: {
        // Every key-down counts, auto-repeat included. Alt combinations come
        // as WM_SYSKEYDOWN and stay with the system (Alt+F4 closes).
        const int key = GameKey(w);
        if (key != 0 && !closed_) {
            Guarded([&] { form_->FormKeyDown(key); });
            if (form_->CloseRequested) Close();
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        static const TFrame none;
        const TFrame& frame = painter_ ? painter_->Frame() : none;
        if (dc != nullptr && !frame.Pixels.empty()) {
            SetStretchBltMode(dc, COLORONCOLOR);
            // The frame's pixels under the area to paint, rounded outwards.
            const TRect r{std::max<LONG>(ps.rcPaint.left / scale_, 0),
                          std::max<LONG>(ps.rcPaint.top / scale_, 0),
                          std::min<LONG>((ps.rcPaint.right + scale_ - 1) / scale_, frame.Width),
                          std::min<LONG>((ps.rcPaint.bottom + scale_ - 1) / scale_, frame.Height)};
            Present(dc, r);
        }
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the frame covers the whole client area
    case WmDpiChanged: {
        const RECT* suggested = reinterpret_cast<const RECT*>(l);
        FitWindow(HIWORD(w), suggested);
        return 0;
    }
    case WM_CLOSE: // the close box, Alt+F4, the task bar
        Close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends (log off, shut down): the process may be ended
        // as soon as this returns, so the settings are written now.
        if (w != FALSE) Save();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window_, message, w, l);
    }
}

int TApplication::Run() {
    TheApp = this;
    if (!Guarded([&] { Startup(); })) return 1;

    // FormCreate reads the settings; a file it could not read is reported and
    // the game goes on with the defaults.
    std::string notice;
    if (!Guarded([&] { notice = form_->FormCreate(); })) return 1;
    if (!notice.empty()) ShowError(notice);
    if (!Guarded([&] { OpenWindow(); })) return 1;

    Guarded([&] { form_->FormShow(); });
    Paint();
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);

    while (running_) {
        MSG msg;
        while (running_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                running_ = false;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!running_) break;
        Guarded([&] {
            bool done = false;
            form_->AppIdle(done);
        });
        if (form_->CloseRequested) {
            Close();
            break;
        }
        Paint();
        // Sleep until a message arrives or the game has work: the next tick
        // or the end of a start message.
        std::int64_t wait = -1;
        Guarded([&] { wait = form_->IdleWaitMs(); });
        if (wait != 0)
            MsgWaitForMultipleObjects(
                0, nullptr, FALSE,
                wait < 0 ? INFINITE
                         : static_cast<DWORD>(std::min<std::int64_t>(wait, INFINITE - 1)),
                QS_ALLINPUT);
    }
    Close();
    if (timerPeriod_) timeEndPeriod(1);
    TheApp = nullptr;
    return saveFailed_ ? 1 : 0;
}

} // namespace

int RunApplication() {
    TApplication app;
    return app.Run();
}

} // namespace mirelvon::platform
