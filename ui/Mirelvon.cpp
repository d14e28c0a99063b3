// The program entry: the game runs in its window until the window closes.
#include "platform/sdl/Application.h"

int main() {
    return mirelvon::platform::RunApplication();
}
