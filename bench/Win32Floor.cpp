// The floor of the CPU measurement under Wine: the least a Win32 window
// showing the game's picture can do. It presents a whole 540 x 321 frame with
// GDI every 51 ms (the game's tick at the default Interval of 50 ms) and
// sleeps in MsgWaitForMultipleObjects in between, as the game does. Runs
// until its window is closed.
#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int W = 540, H = 321, PeriodMs = 51;
std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(W) * H, 0xFFFFFF);
bool Running = true;

void Present(HWND window) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = W;
    bmi.bmiHeader.biHeight = -H;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    StretchDIBits(dc, 0, 0, W, H, 0, 0, W, H, Pixels.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
        Running = false;
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    timeBeginPeriod(1);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"Win32Floor";
    RegisterClassExW(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r{0, 0, W, H};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND window =
        CreateWindowExW(0, wc.lpszClassName, L"Win32 floor", style, CW_USEDEFAULT, CW_USEDEFAULT,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOW);

    DWORD next = timeGetTime();
    std::uint32_t x = 0;
    while (Running) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!Running) break;
        const DWORD now = timeGetTime();
        if (static_cast<std::int32_t>(next - now) > 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, next - now, QS_ALLINPUT);
            continue;
        }
        next += PeriodMs;
        // One pixel changes per frame, like the dot's trail.
        Pixels[static_cast<std::size_t>(100 * W + x++ % W)] = 0;
        Present(window);
    }
    timeEndPeriod(1);
    return 0;
}
