// The program entry on Windows: a GUI program with wide-character start-up;
// the game runs in its window until the window closes.
#include "platform/win32/Application.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::vector<std::string> args;
    int argc = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i)
            args.push_back(mirelvon::platform::Utf8(argv[i]));
        LocalFree(argv);
    }
    return mirelvon::platform::RunApplication(args);
}
