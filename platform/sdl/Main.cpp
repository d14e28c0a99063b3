// The program entry on Linux (and any SDL2 system): the game runs in its
// window until the window closes.
#include "platform/sdl/Application.h"
#include "platform/sdl/WaysOut.h"

int main(int argc, char** argv) {
    mirelvon::platform::IgnoreBrokenPipes();
    mirelvon::platform::ForgiveWakeupsToClosedWindows();
    return mirelvon::platform::RunApplication(argc, argv);
}
