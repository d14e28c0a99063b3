// The program entry. TEMPORARY: the window is not built yet.
#include <cstdio>

int main() {
    std::puts("Mirelvon: the game window is not built yet; run ./test for the game core.");
    return 0;
}
