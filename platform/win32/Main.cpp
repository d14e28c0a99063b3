// The program entry on Windows: a GUI program with wide-character start-up;
// the game runs in its window until the window closes.
#include "platform/win32/Application.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return mirelvon::platform::RunApplication();
}
