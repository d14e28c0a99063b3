// Game controllers through XInput, loaded when the program starts
// (xinput1_4.dll, else xinput9_1_0.dll); without either the game simply has
// no controllers. XInput has four slots; a slot is only asked about while a
// controller is known to be in it, and the empty ones only when the session
// looks for new controllers, because asking an empty slot is slow.
//
// Test hook: when the environment variable MIRELVON_TEST_PAD names a file,
// the game reads one command a reading from its end as it grows, in the
// Linux build's language (see PadMapping.h), and plays them on a virtual
// controller of its own. The Wine window tests use it.
#pragma once

#include "platform/win32/PadMapping.h"
#include "session/PadPoller.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelvon::platform {

class TXInputPads final : public IPadSource {
  public:
    TXInputPads();
    ~TXInputPads() override;
    TXInputPads(const TXInputPads&) = delete;
    TXInputPads& operator=(const TXInputPads&) = delete;

    bool Attached() const override;
    std::vector<TPadReading> Read(bool lookForNew) override;

  private:
    // XInputGetState; returns 0 when the slot holds a controller.
    using TGetState = unsigned long(__stdcall*)(unsigned long slot, void* state);
    bool ReadSlot(int slot, TXInputGamepad& out) const;
    void RunTestCommand();

    TGetState getState_ = nullptr;
    std::array<bool, 4> connected_{};
    void* testFile_ = nullptr; // the hook's file, a HANDLE
    std::string testLine_;
    TVirtualPad virtual_;
};

} // namespace mirelvon::platform
