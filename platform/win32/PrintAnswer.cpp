// The answers of the options, where a player started the program from.
#include "platform/win32/PrintAnswer.h"

#include "platform/win32/WideText.h"
#include "session/Session.h"

#include <windows.h>

namespace mirelvon::platform {

// Tries three places in turn and stops at the first that takes the text: the standard output as
// UTF-8 bytes, the parent process's console as UTF-16, then a message box that waits for the user.
void PrintAnswer(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE &&
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS) != FALSE) {
        // Asked for again, because attaching to a console can change the standard handles.
        out = GetStdHandle(STD_OUTPUT_HANDLE);
        const std::wstring wide = Wide(text);
        if (out != nullptr && out != INVALID_HANDLE_VALUE &&
            WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
                FALSE)
            return;
    }
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(GameTitle).c_str(), MB_OK | MB_ICONINFORMATION);
}

} // namespace mirelvon::platform
