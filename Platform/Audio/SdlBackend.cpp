// The SDL2 backend: one audio device for every session of the same output format. The host's
// sound stage and the 3-D sound service each configure a session; with a device of their own
// each, a machine whose sound card takes one stream at a time (plain ALSA) plays the first and
// leaves the second silent, and SDL's disk driver writes both into one file. So sessions share
// a device: SDL's audio thread pulls a block from each through the callback and adds them up.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Audio/AudioState.h"

namespace {

struct sSdlOutput {
    SDL_AudioDeviceID device = 0;
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<sQmix_session*> sessions;  // changed only with the device locked
    std::vector<int16_t> block;            // one session's mixed block
    std::vector<int32_t> sum;              // all sessions' added up
};

std::mutex& outputs_lock() {
    static std::mutex lock;
    return lock;
}

// Sessions may stay open until the program ends (the host's sound stage lives for the
// process), and SDL's audio thread goes on mixing them meanwhile: the devices are closed before
// the list of outputs is destroyed at the end, or the thread mixes from freed outputs.
void close_outputs_at_exit();

std::vector<std::unique_ptr<sSdlOutput>>& outputs() {
    static std::vector<std::unique_ptr<sSdlOutput>> list;
    // Registered after the list was made, so it runs before the list's destructor.
    static const bool closing = std::atexit(close_outputs_at_exit) == 0;
    (void)closing;
    return list;
}

void close_outputs_at_exit() {
    std::lock_guard hold(outputs_lock());
    for (const auto& output : outputs()) {
        SDL_CloseAudioDevice(output->device);  // waits for a callback in progress
        output->device = 0;
        output->sessions.clear();
    }
}

void fill(void* user, Uint8* stream, int bytes) {
    auto* output = static_cast<sSdlOutput*>(user);
    const int values = bytes / int(sizeof(int16_t));
    const int frames = values / std::max<int>(output->channels, 1);
    output->block.resize(size_t(values));
    output->sum.assign(size_t(values), 0);
    for (sQmix_session* session : output->sessions) {
        std::lock_guard hold(session->lock);
        qmix_mix_locked(session, output->block.data(), frames);
        for (int i = 0; i < values; ++i) output->sum[size_t(i)] += output->block[size_t(i)];
    }
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (int i = 0; i < values; ++i)
        out[i] = int16_t(std::clamp(output->sum[size_t(i)], -32768, 32767));
}

// The device buffer: a power of two of frames, near the configured latency.
Uint16 buffer_frames(const sQmix_session& s) {
    uint32_t wanted = s.output.samples_per_second * (s.latency_ms ? s.latency_ms : 50) / 1000;
    Uint16 frames = 256;
    while (frames < 8192 && uint32_t(frames) * 2 <= wanted) frames = Uint16(frames * 2);
    return frames;
}

sSdlOutput* open_output(const sQmix_session& session) {
    auto output = std::make_unique<sSdlOutput>();
    output->rate = session.output.samples_per_second;
    output->channels = session.output.channels;
    SDL_AudioSpec want{};
    want.freq = int(output->rate);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(output->channels);
    want.samples = buffer_frames(session);
    want.callback = fill;
    want.userdata = output.get();
    // SDL converts to whatever the device wants; the callback always sees our format.
    output->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (output->device == 0) return nullptr;
    outputs().push_back(std::move(output));
    return outputs().back().get();
}

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// The sound card library that SDL's ALSA driver loads prints a dozen lines on standard error
// for every device it cannot open (a machine without a sound card). Its error printer is
// silenced before SDL loads it: the mixer plays silently instead, and says so once.
void quiet_alsa_errors() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return;  // none installed: nothing will print either
        using tHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        using tSetHandler = int (*)(tHandler);
        auto set = reinterpret_cast<tSetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set) set(ignore_alsa_error);
    });
}

}  // namespace

bool qmix_sdl_start(sQmix_session* session) {
    quiet_alsa_errors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    std::lock_guard hold(outputs_lock());
    sSdlOutput* output = nullptr;
    for (const auto& o : outputs()) {
        if (o->rate == session->output.samples_per_second &&
            o->channels == session->output.channels)
            output = o.get();
    }
    const bool fresh = output == nullptr;
    if (fresh) output = open_output(*session);
    if (!output) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_LockAudioDevice(output->device);
    output->sessions.push_back(session);
    SDL_UnlockAudioDevice(output->device);
    session->sdl_device = output->device;
    if (fresh) SDL_PauseAudioDevice(output->device, 0);
    return true;
}

void qmix_sdl_stop(sQmix_session* session) {
    if (session->sdl_device == 0) return;
    {
        std::lock_guard hold(outputs_lock());
        auto& list = outputs();
        for (auto o = list.begin(); o != list.end(); ++o) {
            sSdlOutput& output = **o;
            if (output.device != session->sdl_device) continue;
            // Once unlocked, the callback in progress (if any) has let go of the session.
            SDL_LockAudioDevice(output.device);
            std::erase(output.sessions, session);
            SDL_UnlockAudioDevice(output.device);
            if (output.sessions.empty()) {
                SDL_CloseAudioDevice(output.device);  // waits for a callback in progress
                list.erase(o);
            }
            break;
        }
    }
    session->sdl_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
