// The SDL2 backend: SDL's audio thread pulls mixed blocks through the callback.
#include <SDL2/SDL.h>

#include "Platform/Audio/AudioState.h"

namespace {

void fill(void* user, Uint8* stream, int bytes) {
    auto* session = static_cast<sQmix_session*>(user);
    std::lock_guard hold(session->lock);
    int frames = bytes / session->output.block_align;
    qmix_mix_locked(session, reinterpret_cast<int16_t*>(stream), frames);
}

// The device buffer: a power of two of frames, near the configured latency.
Uint16 buffer_frames(const sQmix_session& s) {
    uint32_t wanted = s.output.samples_per_second * (s.latency_ms ? s.latency_ms : 50) / 1000;
    Uint16 frames = 256;
    while (frames < 8192 && uint32_t(frames) * 2 <= wanted) frames = Uint16(frames * 2);
    return frames;
}

}  // namespace

bool qmix_sdl_start(sQmix_session* session) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = int(session->output.samples_per_second);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(session->output.channels);
    want.samples = buffer_frames(*session);
    want.callback = fill;
    want.userdata = session;
    // SDL converts to whatever the device wants; the callback always sees our format.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    session->sdl_device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void qmix_sdl_stop(sQmix_session* session) {
    if (session->sdl_device == 0) return;
    SDL_CloseAudioDevice(session->sdl_device);  // waits for a callback in progress
    session->sdl_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
