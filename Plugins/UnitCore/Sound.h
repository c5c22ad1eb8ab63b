#pragma once
// A sound of an occupant: played through the host's sounds, or through the 3-D sound service
// when it is a 3-D sound. A type holds templates; each occupant copies them.
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"
#include "Plugins/UnitCore/UnitCoreApi.h"

// A world-unit vector on the sound service's axes, in feet: (z, x, -y).
UNITCORE_API void SoundServiceAxes(const sVector* v, double* x, double* y, double* z);

class cI3DSound;
class cISimHost;

class UNITCORE_API cSound {
  public:
    explicit cSound(cISimHost* host);                                    // a plain sound
    cSound(cISimHost* host, const char* waveFile, int32_t createFlags);  // a 3-D sound
    // A copy shares the loaded wave, and gets its own instance and its own 3-D object on first
    // use.
    cSound(const cSound& other);
    cSound& operator=(const cSound& other);
    // Stops and gives back the 3-D object, or stops the plain instance; then lets go of the
    // wave, which goes back to the host after its last holder. A type's templates clear
    // m3DSound first: their copies' objects are not theirs.
    ~cSound();

    // Plays at the world position when the listener (the game helper's viewer) is within
    // mRange; frequency above 0 sets the pitch in Hz. Nothing without a game or helper.
    void Play(const sVector* position, int32_t frequency);
    void Stop();
    bool IsPlaying();
    // A 3-D sound's position and velocity (world units); plain sounds ignore them.
    void SetPosition(const sVector* position);
    void SetVelocity(const sVector* velocity);
    void SetOrientation(const sAspect* orientation);
    void SetVolume(double volume);
    void SetHz(float hz) { mFrequency = hz; }
    float GetHz() const { return mFrequency; }

    tSoundHandle mWave = 0;
    tSoundInstance mInstance = 0;
    cI3DSound* m3DSound = nullptr;
    cISimHost* mHost = nullptr;
    uint8_t mLoop = 0;
    float mRange = 100.0f;  // metres: beyond it from the listener nothing plays
    char mWaveFile[64] = {};
    char mKey[64] = {};
    char mFolder[256] = {};  // "." stands for the shared folder "WAVS"
    uint8_t mUse3D = 0;
    int32_t mCreateFlags = 0;     // 1, or 3 for a looping 3-D sound
    float mFrequency = 11025.0f;  // Hz
    uint8_t m3DCreated = 1;       // 0 until the 3-D object has been asked for
    sAspect mOrientation = {0, 0, 0};
    float mStopFraction = 0.0f;  // a 3-D sound ends once this much has played; 0: at its end

  private:
    void Make3D();
    bool LoadWave();
    void CopyFrom(const cSound& other);
    void StopPlaying();
    void ReleaseWave();
};
