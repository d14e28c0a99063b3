#include "platform/win32/XInputPads.h"

#include <windows.h>

#include <cstdio>

namespace mirelvon::platform {

namespace {
// XInput's state of one slot: a packet number that changes with every
// change, then the gamepad.
struct TXInputState {
    DWORD Packet;
    TXInputGamepad Gamepad;
};
static_assert(sizeof(TXInputState) == 16, "XInput's state is 16 bytes");

constexpr std::int32_t VirtualPadId = 100; // beside XInput's slots 0 to 3
} // namespace

TXInputPads::TXInputPads() {
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
        HMODULE m = LoadLibraryW(name);
        if (m == nullptr) continue;
        // Through the generic function pointer, which may be cast to any other.
        getState_ = reinterpret_cast<TGetState>(
            reinterpret_cast<void (*)()>(GetProcAddress(m, "XInputGetState")));
        if (getState_ != nullptr) break;
        FreeLibrary(m);
    }
    wchar_t path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"MIRELVON_TEST_PAD", path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        // Read as it grows; the test writes to it meanwhile.
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) testFile_ = file;
    }
}

TXInputPads::~TXInputPads() {
    if (testFile_ != nullptr) CloseHandle(testFile_);
}

bool TXInputPads::Attached() const {
    if (testFile_ != nullptr) return true;
    for (bool c : connected_)
        if (c) return true;
    return false;
}

bool TXInputPads::ReadSlot(int slot, TXInputGamepad& out) const {
    TXInputState state{};
    if (getState_ == nullptr || getState_(static_cast<DWORD>(slot), &state) != ERROR_SUCCESS)
        return false;
    out = state.Gamepad;
    return true;
}

std::vector<TPadReading> TXInputPads::Read(bool lookForNew) {
    std::vector<TPadReading> readings;
    if (testFile_ != nullptr) {
        RunTestCommand();
        if (virtual_.Attached) readings.push_back({VirtualPadId, PadStateOf(virtual_.State)});
    }
    for (int slot = 0; slot < 4; ++slot) {
        if (!connected_[slot] && !lookForNew) continue;
        TXInputGamepad g;
        connected_[slot] = ReadSlot(slot, g);
        if (connected_[slot]) readings.push_back({slot, PadStateOf(g)});
    }
    return readings;
}

// One command of the test file, when a whole line has come in.
void TXInputPads::RunTestCommand() {
    char buffer[256];
    while (testLine_.find('\n') == std::string::npos) {
        DWORD n = 0;
        if (ReadFile(testFile_, buffer, sizeof buffer, &n, nullptr) == FALSE || n == 0)
            break; // the file may grow later
        testLine_.append(buffer, n);
    }
    const std::size_t end = testLine_.find('\n');
    if (end == std::string::npos) return;
    std::string line = testLine_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    testLine_.erase(0, end + 1);
    if (!virtual_.Run(line))
        std::fprintf(stderr, "Mirelvon: controller test command not understood: %s\n",
                     line.c_str());
}

} // namespace mirelvon::platform
