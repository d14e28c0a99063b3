// The floor of the CPU measurement: the least an SDL2 window showing the
// game's picture can do. It presents one 540 x 321 texture every 51 ms (the
// game's tick at the default Interval of 50 ms) with the same renderer the game
// uses, and sleeps in between. Runs until SDL_QUIT (SIGTERM).
#include <SDL.h>

#include <vector>

int main() {
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_SENSORS, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    constexpr int W = 540, H = 321, PeriodMs = 51;
    SDL_Window* window =
        SDL_CreateWindow("SDL floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, W, H, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer != nullptr
            ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, W, H)
            : nullptr;
    if (texture == nullptr) return 1;
    std::vector<Uint32> pixels(static_cast<std::size_t>(W) * H, 0xFFFFFF);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), W * 4);

    Uint64 next = SDL_GetTicks64();
    Uint32 x = 0;
    for (bool running = true; running;) {
        const Uint64 now = SDL_GetTicks64();
        SDL_Event event;
        const int got = now < next ? SDL_WaitEventTimeout(&event, static_cast<int>(next - now))
                                   : SDL_PollEvent(&event);
        if (got != 0 && event.type == SDL_QUIT) running = false;
        if (SDL_GetTicks64() < next) continue;
        next += PeriodMs;
        // One pixel changes per frame, like the dot's trail.
        const SDL_Rect dot{static_cast<int>(x++ % W), 100, 1, 1};
        const Uint32 black = 0;
        SDL_UpdateTexture(texture, &dot, &black, 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
