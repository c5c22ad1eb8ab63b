// Host operations: the sound stage, the 3-D sound service's listener, and movies.
#include <numbers>

#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cISoundService.h"
#include "Platform/Clock.h"
#include "SimHost/SimHost.h"
#include "Source/Video/movie.h"
#include "Source/Sstage/sstage.h"

namespace {

// Positional sounds compete for channels by distance alone.
constexpr int32_t kPositionalPriority = 8;
constexpr int32_t kOnce = 0;

// Dividing by 1024 gives metres and dividing by 0.3048 turns those into feet: 1024 world units
// come to about 3.2808 feet.
constexpr double kFeetPerWorldUnit = 1.0 / 1024.0 / 0.3048;

// A full turn is 65536 steps. The low 16 bits are taken as signed, so results run from -pi to just
// under pi: 16384 gives pi/2, 49152 becomes -16384 and gives -pi/2, and 65536 wraps to 0.
double AngleToRadians(int32_t angle) {
    return double(int16_t(angle & 0xFFFF)) * 2.0 * std::numbers::pi / 65536.0;
}

}  // namespace

// In this file only KeepLoopSound acts on the flag. Turning it off neither stops sounds already
// playing nor keeps the other operations from starting new ones.
void SimHost::SetSoundEnabled(bool on) {
    mSoundEnabled = on;
}
bool SimHost::IsSoundEnabled() {
    return mSoundEnabled;
}

// The stage is configured before it is set up, and the sound service is given the same output
// format afterwards. The result is 1 even when there is no service, so it does not tell whether
// positional sound is available.
int32_t SimHost::StartSound() {
    sAudio_format output = kQmixDefaultOutput;  // PCM, 2 channels, 22050 Hz, 16 bits
    sstage_configure(&output);
    sstage_setup();
    sstage_set_listener();
    if (cISoundService* service = mServices.soundService.load(std::memory_order_acquire)) {
        const sWaveFormat format{output.format_tag,         output.channels,
                                 output.samples_per_second, output.bytes_per_second,
                                 output.block_align,        output.bits_per_sample};
        service->Setup(GetEngineWindow(), 0, 10, 10, 1, 1, 200, 100, &format, 0);
        // Sound started again: the listener of the earlier start goes back to the service.
        if (mSoundListener) service->ReleaseListener(mSoundListener);
        mSoundListener = service->CreateListener();
        service->ActivateListener(mSoundListener);
        // 0.3048 is the length of a foot in metres, in keeping with UpdateSound, which gives the
        // listener's position in feet. Change one and the other must follow.
        if (mSoundListener) mSoundListener->SetFactors(0.3048, 0.035, 0.3);
    }
    return 1;
}

void SimHost::SetSoundFolder(sFolder* folder) {
    sstage_set_sample_dir(folder);
}

tSoundHandle SimHost::LoadSound(const char* name) {
    return name ? sstage_open_file(name) : 0;
}

tSoundInstance SimHost::MakeSoundInstance(tSoundHandle sound, int32_t flags, int32_t owner,
                                          float volume, const sVector* position, int32_t priority,
                                          int32_t loops) {
    return sstage_make_inst(sound, flags, owner, volume, position, priority, loops);
}

void SimHost::PlaySound(tSoundInstance instance) {
    sstage_play_inst(instance);
}

void SimHost::UpdateSound() {
    // The viewer comes from the game helper, an outside plug-in that may be missing.
    cIGame* game = mFlow.Game();
    // The helper is asked for only when there is both a game and a listener, so the block below
    // can use mSoundListener without testing it again.
    cIGameHelper* helper = game && mSoundListener ? game->GetHelper() : nullptr;
    if (helper) {
        if (const sVector* at = helper->GetViewerPosition()) {
            // The axes change places: world z becomes the first coordinate, x the second and y,
            // negated, the third. A viewer at x 1024, y 2048, z 0 is set at about (0, 3.28, -6.56)
            // feet.
            mSoundListener->SetPosition(at->z * kFeetPerWorldUnit, at->x * kFeetPerWorldUnit,
                                        -at->y * kFeetPerWorldUnit);
        }
        if (const sAspect* angles = helper->GetCameraAngles()) {
            // Only the heading changes sign, so a heading of 16384 is passed as -pi/2 while a
            // pitch of 16384 stays pi/2.
            mSoundListener->SetOrientation(AngleToRadians(angles->pitch),
                                           AngleToRadians(angles->roll),
                                           -AngleToRadians(angles->heading));
        }
    }
    // The replay update and the service's tick run without a game or listener too. They follow the
    // listener's move, so the tick works with this call's viewer position.
    sstage_update_replay();
    if (cISoundService* service = mServices.soundService.load(std::memory_order_acquire))
        service->Tick(clock_ms());
}

bool SimHost::StopAllSounds() {
    cISoundService* service = mServices.soundService.load(std::memory_order_acquire);
    // The result speaks for the service alone: without one it is false, although the stage's own
    // sounds are still killed on the next line.
    bool stopped = service && service->StopAll();
    sstage_kill_all();
    return stopped;
}

void SimHost::KillSound(tSoundInstance instance) {
    sstage_kill_inst(instance);
}
void SimHost::FreeSound(tSoundHandle sound) {
    sstage_free_handle(sound);
}

tSoundInstance SimHost::PlaySoundAt(tSoundHandle sound, const sVector* position, int32_t) {
    tSoundInstance instance =
        sstage_make_inst(sound, 0, 0, 1.0f, position, kPositionalPriority, kOnce);
    // An instance of 0 means none was made; it skips the shaping and goes back to the caller as
    // the failure value.
    if (instance) sstage_sound_attenuation_shape(instance, 0, 768000);
    return instance;
}

tSoundInstance SimHost::PlayLoopAt(tSoundHandle sound, const sVector* position) {
    // Differs from PlaySoundAt in looping until it is stopped and in its attenuation shape, so the
    // caller must keep the instance to be able to end it.
    tSoundInstance instance =
        sstage_make_inst(sound, 0, 0, 1.0f, position, kPositionalPriority, kSstageLoopForever);
    if (instance) sstage_sound_attenuation_shape(instance, 10240, 256000);
    return instance;
}

tSoundInstance SimHost::PlaySoundFlat(tSoundHandle sound, int32_t priority) {
    // A flat sound has no position and competes with the caller's priority instead of
    // kPositionalPriority.
    tSoundInstance instance =
        sstage_make_inst(sound, SSTAGE_FLAT, 0, 1.0f, nullptr, priority, kOnce);
    if (instance) sstage_sound_attenuation_shape(instance, 0, 512000);
    return instance;
}

bool SimHost::IsSoundPlaying(tSoundInstance instance) {
    return sstage_inst_alive(instance);
}
void SimHost::StopSound(tSoundInstance instance) {
    sstage_kill_inst(instance);
}
void SimHost::SetSoundVolume(tSoundInstance instance, float volume) {
    sstage_set_volume(instance, volume);
}
void SimHost::SetSoundFrequency(tSoundInstance instance, int32_t hz) {
    sstage_set_frequency(instance, hz);
}

void SimHost::MoveSound(tSoundInstance instance, const sVector* position, const sVector* velocity,
                        const sVector* orientation) {
    sstage_update_inst(instance, position, velocity, orientation);
}

// Meant to be called repeatedly with the same variable, which must start at 0 or hold an instance
// made earlier: the call starts, moves or stops the loop and writes the current instance back.
void SimHost::KeepLoopSound(tSoundInstance* instance, tSoundHandle sound, const sVector* position,
                            const sVector* velocity) {
    if (!instance) return;
    if (!mSoundEnabled) {
        // Forgetting a loop without stopping it would leave it playing with nobody to stop it.
        if (*instance) sstage_kill_inst(*instance);
        *instance = 0;
        return;
    }
    // A loop that never started or has died is started again here. If that fails, the variable is
    // left at 0 and the next call tries once more.
    if (!*instance || !sstage_inst_alive(*instance)) *instance = PlayLoopAt(sound, position);
    // A loop started just above is updated as well, since PlayLoopAt takes no velocity.
    if (*instance) sstage_update_inst(*instance, position, velocity, nullptr);
}

// ---- Movies ----------------------------------------------------------------------------------

int32_t SimHost::SetMovieParams(sMovie* movie, sSurface* target, int32_t mode, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t flags) {
    // The order of arguments differs: flags moves ahead of x. All of these are integers, so a
    // mix-up would still compile.
    return movie_set_params(movie, target, mode, flags, x, y, width, height);
}

sMovie* SimHost::OpenMovie(sFolder* folder, const char* name, int32_t) {
    return movie_open(folder, name);
}

void SimHost::CloseMovie(sMovie* movie) {
    movie_close(movie);
}

int32_t SimHost::PollMovie(sMovie* movie, int32_t) {
    return movie_poll(movie);
}
