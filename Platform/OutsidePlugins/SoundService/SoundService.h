#pragma once
// Our 3-D sound service: one mixer session of eight channels. A sound holds its wave and takes
// a free channel while it plays; every tick its position (and velocity) is placed relative to
// the listener, along the listener's own right, forward and up axes (those of the engine's
// camera with the listener's angles), so the mixer pans and pitches it.
//
// Callers speak feet on the axes (z, x, -y) of the world and orientations as pitch, roll and
// minus heading in radians; the mixer takes metres with x right, y forward and z up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Include/cISoundService.h"

class cISimHost;
class cSoundService;
struct sQmix_session;
struct sQmix_wave;

inline constexpr double kFeetToMetres = 0.3048;
inline constexpr double kDefaultFarEdgeM = 1500.0;  // a source this far reads as length 1
inline constexpr int32_t kSoundChannels = 8;
inline constexpr int32_t kNoChannel = -1;

struct sSoundPlace {
    double x = 0, y = 0, z = 0;  // the caller's axes and units
};

class cSoundListener : public cISoundListener {
  public:
    void SetFactors(double distance, double doppler, double rolloff) override;
    void SetPosition(double x, double y, double z) override { position = {x, y, z}; }
    void SetVelocity(double x, double y, double z) override { velocity = {x, y, z}; }
    void SetOrientation(double pitch, double roll, double minusHeading) override;

    sSoundPlace position, velocity;
    double pitchRad = 0.0, rollRad = 0.0, headingRad = 0.0;
    double metresPerUnit = kFeetToMetres;  // the distance factor: callers speak feet
};

class c3DSound final : public cI3DSound {
  public:
    c3DSound(cSoundService* service, sQmix_wave* wave, bool looping, double lengthS);
    void Play() override;
    void Stop() override;
    void SetPosition(double x, double y, double z) override { mPosition = {x, y, z}; }
    void SetVelocity(double x, double y, double z) override { mVelocity = {x, y, z}; }
    void SetOrientation(double, double, double) override {}  // sources are round
    void SetVolume(double volume) override;
    void SetFrequency(double hz) override;
    int32_t IsPlaying() override;
    void GiveBack() override;
    double GetLength() override { return mLengthS; }
    double GetPlayPosition() override;

    // The service's tick: place the source around the listener.
    void Place(const cSoundListener& listener);
    bool playOnce = false;  // given back by the service when it ends

  private:
    friend class cSoundService;
    ~c3DSound() = default;

    cSoundService* mService;
    sQmix_wave* mWave;
    bool mLooping;
    double mLengthS;
    int32_t mChannel = kNoChannel;
    int16_t mVolume = 32767;
    int32_t mFrequencyHz = -1;  // the wave's own
    sSoundPlace mPosition, mVelocity;
};

class cSoundService : public cISoundService {
  public:
    explicit cSoundService(cISimHost* host);
    ~cSoundService() override;
    cSoundService(const cSoundService&) = delete;
    cSoundService& operator=(const cSoundService&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Setup(void* window, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
               const sWaveFormat* format, int32_t) override;
    cISoundListener* CreateListener() override { return &mListener; }
    void ReleaseListener(cISoundListener*) override {}  // the one listener is a member
    void ActivateListener(cISoundListener* listener) override;
    void Tick(uint32_t nowMs) override;
    bool StopAll() override;
    cI3DSound* CreateSound(const char* waveFile, int32_t flags, int32_t value) override;
    void PlaySound(const char* name, int32_t value1, int32_t value2) override;

    // For the sounds.
    sQmix_session* Session() const { return mSession; }
    int32_t TakeChannel(c3DSound* sound);
    void FreeChannel(int32_t channel);
    void Forget(c3DSound* sound);
    const cSoundListener& Listener() const { return mListener; }
    uint32_t OutputRate() const { return mOutputRate; }

  private:
    bool EnsureSession();

    cISimHost* mHost;
    sQmix_session* mSession = nullptr;
    uint32_t mOutputRate = 0;
    cSoundListener mListener;
    bool mListenerActive = true;
    c3DSound* mChannelOwner[kSoundChannels] = {};
    std::vector<c3DSound*> mSounds;
};

// The plug-in object: the service itself, as the host keeps it.
class cSoundServicePlugin : public cSoundService {
  public:
    using cSoundService::cSoundService;
    ~cSoundServicePlugin() override;
};
