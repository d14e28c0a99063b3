/* Loaded into the game by screens.sh (LD_PRELOAD) so that two builds show
   the same screens: the game's clock reads a number the script writes into a
   file, and its random source is seeded with a fixed value. Calls from
   inside SDL itself (its own timeouts) still get the real clock. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int FromSdl(void* caller) {
    Dl_info info;
    return dladdr(caller, &info) != 0 && info.dli_fname != NULL &&
           strstr(info.dli_fname, "libSDL") != NULL;
}

uint64_t SDL_GetTicks64(void) {
    if (!FromSdl(__builtin_return_address(0))) {
        const char* path = getenv("MIRELVON_CLOCK_FILE");
        FILE* f = path != NULL ? fopen(path, "r") : NULL;
        if (f != NULL) {
            unsigned long long ms = 0;
            const int got = fscanf(f, "%llu", &ms);
            fclose(f);
            if (got == 1) return ms;
        }
    }
    uint64_t (*real)(void) = (uint64_t(*)(void))dlsym(RTLD_NEXT, "SDL_GetTicks64");
    return real();
}

uint64_t SDL_GetPerformanceCounter(void) {
    const char* seed = getenv("MIRELVON_SEED");
    if (seed != NULL && !FromSdl(__builtin_return_address(0))) return strtoull(seed, NULL, 10);
    uint64_t (*real)(void) = (uint64_t(*)(void))dlsym(RTLD_NEXT, "SDL_GetPerformanceCounter");
    return real();
}
