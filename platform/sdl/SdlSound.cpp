// The game's sound through SDL's audio queue.
#include "platform/sdl/SdlSound.h"

#include <cstdio>

namespace mirelvon::platform {

TSdlSound::~TSdlSound() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TSdlSound::Open() {
    if (tried_) return device_ != 0;
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "No sound: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = SoundRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // Short buffers: a blip heard as its key is pressed.
    want.samples = 512;
    // SDL converts to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        std::fprintf(stderr, "No sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void TSdlSound::Play(const std::vector<std::int16_t>& samples) {
    if (samples.empty() || !Open()) return;
    // The newest sound cuts what is left of the last: a cue is heard when
    // it happens, never queued behind another.
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples.data(),
                   static_cast<Uint32>(samples.size() * sizeof(samples[0])));
}

} // namespace mirelvon::platform
