#pragma once
// The 3-D sound service. Provided by a plug-in of its own, whose plug-in object is the
// service; the host and the occupants call it, and fall back to the host's own sounds when
// there is none. Positions and velocities are three doubles in feet on the axes (z, x, -y) of
// the world's; orientations are pitch, roll and minus heading in radians.
#include <cstdint>

#include "Include/ReservedSlots.h"
#include "Include/cIPlugin.h"

#pragma pack(push, 1)
struct sWaveFormat {
    uint16_t formatTag;  // 1: PCM
    uint16_t channels;
    uint32_t samplesPerSecond;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(sWaveFormat) == 16);

// One sound of the service. Not reference counted: GiveBack ends it.
class cI3DSound {
  public:
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void SetPosition(double x, double y, double z) = 0;
    virtual void SetVelocity(double x, double y, double z) = 0;
    virtual void SetOrientation(double pitch, double roll, double minusHeading) = 0;
    VANTOREL_RESERVED_SLOT(5)
    virtual void SetVolume(double volume) = 0;
    virtual void SetFrequency(double hz) = 0;
    VANTOREL_RESERVED_SLOT(8)
    VANTOREL_RESERVED_SLOT(9)
    VANTOREL_RESERVED_SLOT(10)
    VANTOREL_RESERVED_SLOT(11)
    VANTOREL_RESERVED_SLOT(12)
    VANTOREL_RESERVED_SLOT(13)
    VANTOREL_RESERVED_SLOT(14)
    VANTOREL_RESERVED_SLOT(15)
    virtual int32_t IsPlaying() = 0;  // non-zero while playing
    virtual void GiveBack() = 0;      // the sound is gone afterwards
    VANTOREL_RESERVED_SLOT(18)
    VANTOREL_RESERVED_SLOT(19)
    virtual double GetLength() = 0;
    VANTOREL_RESERVED_SLOT(21)
    virtual double GetPlayPosition() = 0;  // in the unit of GetLength

  protected:
    ~cI3DSound() = default;
};

// The listener the host places at the viewer every frame.
class cISoundListener {
  public:
    virtual void SetFactors(double distance, double doppler, double rolloff) = 0;
    virtual void SetPosition(double x, double y, double z) = 0;
    virtual void SetVelocity(double x, double y, double z) = 0;
    virtual void SetOrientation(double pitch, double roll, double minusHeading) = 0;

  protected:
    ~cISoundListener() = default;
};

class cISoundService : public cIPlugin {
  public:
    virtual bool Setup(void* window, int32_t value1, int32_t value2, int32_t value3, int32_t value4,
                       int32_t value5, int32_t value6, int32_t value7, const sWaveFormat* format,
                       int32_t value8) = 0;
    virtual cISoundListener* CreateListener() = 0;  // the service's; null: none
    virtual void ActivateListener(cISoundListener* listener) = 0;
    virtual void Tick(uint32_t nowMs) = 0;                        // once a frame
    virtual bool StopAll() = 0;                                   // true: something stopped
    virtual void ReleaseListener(cISoundListener* listener) = 0;  // one CreateListener made
    VANTOREL_RESERVED_SLOT(13)
    VANTOREL_RESERVED_SLOT(14)
    VANTOREL_RESERVED_SLOT(15)
    VANTOREL_RESERVED_SLOT(16)
    VANTOREL_RESERVED_SLOT(17)
    // flags 1, or 3 for a looping sound. Null when the wave cannot be used.
    virtual cI3DSound* CreateSound(const char* waveFile, int32_t flags, int32_t value) = 0;
    virtual void PlaySound(const char* name, int32_t value1, int32_t value2) = 0;  // once
};
