// The game on Windows: the session (session/Session.h) runs the game's life;
// this file only does what names Windows: the window's messages in, the
// frame out through the game window (GameWindow.h), the wait, the error box.
#include "platform/win32/Application.h"

#include "platform/disk/DiskSettingsStore.h"
#include "platform/disk/ReplayFile.h"
#include "platform/disk/ReplayShelfDisk.h"
#include "platform/disk/RunFiles.h"
#include "platform/disk/RunLinkBytes.h"
#include "platform/win32/GameWindow.h"
#include "platform/win32/GdiGlyphs.h"
#include "platform/win32/NumberLocale.h"
#include "platform/win32/Pacing.h"
#include "platform/win32/PrintAnswer.h"
#include "platform/win32/WaveSound.h"
#include "platform/win32/WideText.h"
#include "platform/win32/XInputPads.h"
#include "records/MemorySettingsStore.h"
#include "records/SettingsText.h"
#include "session/CommandLine.h"
#include "session/KeyPresets.h"
#include "session/RunTableFormats.h"
#include "session/RunVerdict.h"
#include "session/Session.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mirelvon::platform {

namespace {

constexpr UINT WmDpiChanged = 0x02E0; // Windows 8.1's, not in the Vista headers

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
    TSession* Session = nullptr; // messages go to it while it is set

    ~TWinFrontEnd() override { Session = nullptr; }

    void ShowError(const std::string& message) override {
        const std::wstring text = Wide(message);
        OutputDebugStringW((L"Mirelvon: " + text + L"\n").c_str());
        MessageBoxW(shown_ ? window_.Handle() : nullptr, text.c_str(), Wide(GameTitle).c_str(),
                    MB_OK | MB_ICONERROR);
    }
    void OpenWindow(const std::string& caption, TSize client) override {
        client_ = client;
        window_.Create(Wide(caption), client, WindowProc, this);
    }
    TScreenFacts Screen() override { return window_.Screen(client_); }
    void SetWindowScale(TSize client, std::int32_t scale) override {
        client_ = client;
        window_.SetClientSize(client, scale, shown_);
    }
    bool SetFullscreen(bool on) override {
        window_.SetFullscreen(on);
        return true;
    }
    void ShowWindow() override {
        ::ShowWindow(window_.Handle(), SW_SHOW);
        shown_ = true;
        UpdateWindow(window_.Handle());
    }
    void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) override {
        if (!shown_ || IsIconic(window_.Handle())) return;
        HDC dc = GetDC(window_.Handle());
        if (dc == nullptr) return;
        if (all)
            window_.Draw(dc, frame, {0, 0, frame.Width, frame.Height}, true);
        else
            for (const TRect& r : changed)
                window_.Draw(dc, frame, r, false);
        ReleaseDC(window_.Handle(), dc);
    }
    void HideWindow() override { ::ShowWindow(window_.Handle(), SW_HIDE); }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l);

    TGameWindow window_;
    TSize client_{};
    bool shown_ = false;
};

LRESULT CALLBACK TWinFrontEnd::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    auto* self = reinterpret_cast<TWinFrontEnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->Session != nullptr) return self->Handle(window, message, w, l);
    return DefWindowProcW(window, message, w, l);
}

// `window` is the game window, also while it is being made.
LRESULT TWinFrontEnd::Handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    TSession& session = *Session;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Every key-down counts, auto-repeat included; a held window key
        // switches or steps once. Other Alt combinations (Alt+F4, Alt+Space)
        // stay with the system.
        const int key = static_cast<int>(w);
        const bool alt = message == WM_SYSKEYDOWN && (l & (1 << 29)) != 0;
        if (message == WM_SYSKEYDOWN && WindowKeyFor(key, alt) == TWindowKey::NotTheWindows) break;
        // The scan code and its extended bit tell the key's place.
        const int place = PlaceOfScanCode(static_cast<int>((l >> 16) & 0xFF), (l & (1 << 24)) != 0);
        session.KeyDown(key, alt, (l & (1 << 30)) != 0, place);
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        session.KeyUp(static_cast<int>(w));
        break;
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
        HDC dc = BeginPaint(window, &ps);
        const TFrame& frame = session.Frame();
        if (dc != nullptr) window_.Draw(dc, frame, {0, 0, frame.Width, frame.Height}, true);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ACTIVATE:
        // Another window took the focus: the session decides whether a
        // stage pauses (never for the game's own box or fullscreen switch).
        if (LOWORD(w) == WA_INACTIVE) session.FocusLost();
        break;
    case WM_ERASEBKGND:
        return 1; // the picture and the black around it cover the client area
    case WmDpiChanged:
        window_.MoveForDpi(*reinterpret_cast<const RECT*>(l), HIWORD(w));
        return 0;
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
    case WM_NCDESTROY:
        window_.Forget();
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, w, l);
}

TSettingsPlace SettingsPlace() {
    TSettingsPlace place;
    place.ExeDir = ProgramFolder();
    place.UserDir = DefaultUserSettingsDir();
    return place;
}

// Hands the window's waiting messages to it until the session is closing.
void PumpMessages(TSession& session) {
    MSG msg;
    while (!session.Closing() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) session.RequestClose();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

int RunApplication(const std::vector<std::string>& args) {
    const TOptions options = ParseOptions(args);
    switch (options.Command) {
    case TCommand::Wrong:
        PrintAnswer(options.Wrong);
        return 2;
    case TCommand::Version:
        PrintAnswer(VersionText());
        return 0;
    case TCommand::Help:
        PrintAnswer(HelpText(TDiskSettingsStore(SettingsPlace()).Where()));
        return 0;
    case TCommand::Verify: {
        if (TableWanted(options.Files.size(), IsRunFolder(ArgumentPath(options.File)),
                        options.Format)) {
            // Many runs: a table of them, checked on every core; how far it
            // has come shows only in a console.
            HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
            DWORD mode = 0;
            const bool console = err != nullptr && err != INVALID_HANDLE_VALUE &&
                                 GetConsoleMode(err, &mode) != FALSE;
            auto toErrors = [err](const std::string& text) {
                DWORD written = 0;
                if (err != nullptr && err != INVALID_HANDLE_VALUE && !text.empty())
                    WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            };
            TCheckOptions check;
            check.Workers = 0;
            check.Pack = DeflateRaw;
            if (console)
                check.Progress = [&](std::size_t done, std::size_t total) {
                    toErrors(ProgressText(done, total));
                };
            const TTableAnswer answer =
                VerifyTable(TDiskRunInputs(options.Files), options.Format, options.Page, check);
            PrintAnswer(answer.Out);
            toErrors(answer.Summary);
            return answer.Status;
        }
        // No window: the run is played again where nobody sees it.
        const TVerifyAnswer answer = VerifyArgument(
            DiskRunArgument(std::filesystem::path(Wide(options.File)), options.File));
        PrintAnswer(answer.Text);
        return answer.Status;
    }
    case TCommand::Replay:
    case TCommand::Play:
        break;
    }
    // --replay FILE: the recorded run in the window at its own pace, by the
    // session that shows the game. A file opened from Explorer (`Opened`)
    // that cannot be shown says why in a box too: it has no console.
    const bool watching = options.Command == TCommand::Replay;
    TReplay watched;
    if (watching) {
        std::string message;
        if (!ReadReplayToWatch(std::filesystem::path(Wide(options.File)), options.File, watched,
                               message)) {
            PrintAnswer(message);
            if (options.Opened) TWinFrontEnd().ShowError(WindowText(message));
            return 2;
        }
    }
    TWinFrontEnd frontEnd;
    std::unique_ptr<TGdiGlyphs> glyphs;
    std::unique_ptr<TXInputPads> pads;
    try {
        glyphs = std::make_unique<TGdiGlyphs>();
        pads = std::make_unique<TXInputPads>();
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
    TWinClock clock;
    TWaveSound sound;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now); // without a seed every start draws different layouts
    TSessionParts parts;
    parts.FrontEnd = &frontEnd;
    parts.Clock = &clock;
    parts.Glyphs = glyphs.get();
    parts.Store = &store;
    parts.Pads = pads.get();
    parts.RunEvents = watching ? nullptr : &replays;
    parts.KeptRuns = watching ? nullptr : &replays; // the ranking's runs watched from the title
    parts.Watch = watching ? &watched : nullptr;
    parts.Seeds =
        TRunSeeds(options.HasSeed ? options.Seed : static_cast<std::uint64_t>(now.QuadPart));
    if (options.HasChallenge) parts.Challenge = &options.Challenge;
    parts.ExeDir = Utf8(place.ExeDir.wstring());
    parts.Numbers = LocaleNumberSeparators();
    parts.Sound = &sound;
    TSession session(parts);
    frontEnd.Session = &session;
    if (!session.Start()) return 1;

    TTimerResolution timer;
    for (;;) {
        const TSession::TStep step = session.Step();
        if (step.Quit) break;
        // Waits end on the millisecond while a stage ticks; on the title
        // nothing ticks and the system's timer is left alone.
        timer.Hold(step.Ticking);
        WaitForWork(clock, step.WaitMs);
        PumpMessages(session);
        if (session.Closing()) break;
    }
    return session.Finish();
}

} // namespace mirelvon::platform
