// Reading game controllers at a modest rate and turning them into keys.
#include "platform/sdl/Gamepad.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace mirelvon::platform {

// Polls the attached game controllers and returns one state for each, keyed by its instance id.
// Read works in a fixed order: at most one command from the optional test file, a state update,
// dropping unplugged controllers, opening new ones, then sampling. A test command can attach a
// virtual controller, which is then found and read like a real one. If the subsystem does not
// start, started_ stays false and Read returns an empty list.
TGamepads::TGamepads() {
    // No events from joysticks or controllers: the game reads their state
    // itself, and SDL then never polls on its own.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "Mirelvon: no game controllers (%s)\n", SDL_GetError());
        return;
    }
    started_ = true;
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    if (const char* file = std::getenv("MIRELVON_TEST_PAD"); file != nullptr && *file != '\0') {
        testFile_ = std::fopen(file, "rb");
        if (testFile_ == nullptr)
            std::fprintf(stderr, "Mirelvon: the controller test file %s cannot be read\n", file);
    }
    TakeNewControllers();
}

TGamepads::~TGamepads() {
    // Handles are closed while the subsystem still runs, and the virtual device is detached only
    // after its controller handle is gone.
    for (TPad& p : pads_)
        SDL_GameControllerClose(p.Controller);
    DetachVirtual();
    if (testFile_ != nullptr) std::fclose(testFile_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void TGamepads::TakeNewControllers() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) == SDL_FALSE) continue;
        // The index shifts as devices come and go, while the instance id stays with a device as
        // long as it is connected, so the id tells which ones are already open.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::any_of(pads_.begin(), pads_.end(), [&](const TPad& p) { return p.Id == id; }))
            continue;
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) pads_.push_back({c, id});
    }
}

std::vector<TPadReading> TGamepads::Read(bool) {
    std::vector<TPadReading> readings;
    if (!started_) return readings;
    // Runs before the update, so that a button pressed by the command shows in this same reading.
    if (testFile_ != nullptr) RunTestCommand();

    // Reads the controllers' state and looks for devices plugged in or out.
    SDL_GameControllerUpdate();
    pads_.erase(std::remove_if(pads_.begin(), pads_.end(),
                               [](const TPad& p) {
                                   if (SDL_GameControllerGetAttached(p.Controller) == SDL_TRUE)
                                       return false;
                                   // Erasing the entry would not close the handle, so it is closed
                                   // here.
                                   SDL_GameControllerClose(p.Controller);
                                   return true;
                               }),
                pads_.end());
    // Each pad left here is attached and so counted among the joysticks; equal numbers mean none
    // is waiting to be opened. A joystick that is not a controller keeps them unequal, and the
    // scan then runs on every Read, skipping what is already open.
    if (static_cast<int>(pads_.size()) != SDL_NumJoysticks()) TakeNewControllers();

    for (TPad& p : pads_) {
        SDL_GameController* c = p.Controller;
        auto button = [c](SDL_GameControllerButton b) {
            return SDL_GameControllerGetButton(c, b) != 0;
        };
        TPadState s;
        s.Up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
        s.Down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        s.Left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        s.Right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        s.A = button(SDL_CONTROLLER_BUTTON_A);
        s.B = button(SDL_CONTROLLER_BUTTON_B);
        s.Start = button(SDL_CONTROLLER_BUTTON_START);
        s.Back = button(SDL_CONTROLLER_BUTTON_BACK);
        s.X = button(SDL_CONTROLLER_BUTTON_X);
        s.StickX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
        s.StickY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
        readings.push_back({static_cast<std::int32_t>(p.Id), s});
    }
    return readings;
}

// Closes and removes the virtual controller. Does nothing when there is none, so the destructor
// can call it regardless.
void TGamepads::DetachVirtual() {
    if (virtualStick_ == nullptr) return;
    SDL_JoystickClose(virtualStick_);
    virtualStick_ = nullptr;
    // Other devices may have come and gone: find where it stands now.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == virtualId_) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    virtualId_ = -1;
}

// One command of the test file, when a whole line has come in.
void TGamepads::RunTestCommand() {
    char buffer[256];
    // Reads only until a whole line is held; anything beyond it waits in testLine_. If "press a"
    // and "release a" come in together, this call runs the press and the next Read the release, so
    // the button is seen held in between.
    while (testLine_.find('\n') == std::string::npos) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, testFile_);
        if (n == 0) {
            std::clearerr(testFile_); // the file may grow later
            break;
        }
        testLine_.append(buffer, n);
    }
    const std::size_t end = testLine_.find('\n');
    if (end == std::string::npos) return;
    std::istringstream line(testLine_.substr(0, end));
    testLine_.erase(0, end + 1);

    std::string command, name;
    int value = 0;
    // Missing words leave name empty and value 0, so "axis leftx" alone centres that axis.
    line >> command >> name >> value;
    if (command == "attach" && virtualStick_ == nullptr) {
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index >= 0) virtualStick_ = SDL_JoystickOpen(index);
        if (virtualStick_ != nullptr) virtualId_ = SDL_JoystickInstanceID(virtualStick_);
    } else if (command == "detach") {
        DetachVirtual();
    } else if ((command == "press" || command == "release") && virtualStick_ != nullptr) {
        const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
        if (b != SDL_CONTROLLER_BUTTON_INVALID)
            SDL_JoystickSetVirtualButton(virtualStick_, b, command == "press" ? 1 : 0);
    } else if (command == "axis" && virtualStick_ != nullptr) {
        // The value is held to the signed 16-bit range before the cast: "axis leftx 40000" sets
        // 32767 instead of wrapping to a negative number.
        const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
        if (a != SDL_CONTROLLER_AXIS_INVALID)
            SDL_JoystickSetVirtualAxis(virtualStick_, a,
                                       static_cast<Sint16>(std::clamp(value, -32768, 32767)));
    } else if (!command.empty()) {
        std::fprintf(stderr, "Mirelvon: controller test command not understood: %s\n",
                     command.c_str());
    }
}

} // namespace mirelvon::platform
