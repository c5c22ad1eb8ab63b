#pragma once
// The input and force-feedback device. Provided by a plug-in of its own; the front end fills
// the input table from it every frame, and the occupants play its effects.
#include <cstdint>

#include "Include/ReservedSlots.h"
#include "Include/cIPlugin.h"

inline constexpr int kInputChannelCount = 15;
// The throttle channel (2) reads 1 with the lever closed and -1 with it fully open: the lever's
// percent is (1 - reading) times this.
inline constexpr float kThrottlePercentPerUnit = 50.0f;

// A running built-in effect.
class cIInputEffect : public cIPlugin {
  public:
    VANTOREL_RESERVED_SLOT(7)
    VANTOREL_RESERVED_SLOT(8)
    VANTOREL_RESERVED_SLOT(9)
    VANTOREL_RESERVED_SLOT(10)
    VANTOREL_RESERVED_SLOT(11)
    VANTOREL_RESERVED_SLOT(12)
    VANTOREL_RESERVED_SLOT(13)
    VANTOREL_RESERVED_SLOT(14)
    VANTOREL_RESERVED_SLOT(15)
    VANTOREL_RESERVED_SLOT(16)
    VANTOREL_RESERVED_SLOT(17)
    VANTOREL_RESERVED_SLOT(18)
    VANTOREL_RESERVED_SLOT(19)
    VANTOREL_RESERVED_SLOT(20)
    VANTOREL_RESERVED_SLOT(21)
    VANTOREL_RESERVED_SLOT(22)
    VANTOREL_RESERVED_SLOT(23)
    VANTOREL_RESERVED_SLOT(24)
    VANTOREL_RESERVED_SLOT(25)
    VANTOREL_RESERVED_SLOT(26)
    VANTOREL_RESERVED_SLOT(27)
    VANTOREL_RESERVED_SLOT(28)
    VANTOREL_RESERVED_SLOT(29)
    VANTOREL_RESERVED_SLOT(30)
    VANTOREL_RESERVED_SLOT(31)
    VANTOREL_RESERVED_SLOT(32)
    VANTOREL_RESERVED_SLOT(33)
    VANTOREL_RESERVED_SLOT(34)
    VANTOREL_RESERVED_SLOT(35)
    virtual void SetMagnitude(float magnitude) = 0;
};

class cIInputDevice : public cIPlugin {
  public:
    virtual void Configure(int32_t value, float a, float b) = 0;
    virtual void Activate(int32_t value) = 0;
    virtual void Poll() = 0;  // before every ReadChannels
    // Writes channel k through channels[k].
    virtual void ReadChannels(float* const channels[kInputChannelCount]) = 0;
    VANTOREL_RESERVED_SLOT(11)
    VANTOREL_RESERVED_SLOT(12)
    VANTOREL_RESERVED_SLOT(13)
    VANTOREL_RESERVED_SLOT(14)
    VANTOREL_RESERVED_SLOT(15)
    virtual void PlayDirectionalEffect(const char* fileName, float directionRad,
                                       float strength) = 0;
    virtual void PlayEffect(const char* fileName) = 0;
    VANTOREL_RESERVED_SLOT(18)
    virtual void StartEffect(int32_t number) = 0;
    VANTOREL_RESERVED_SLOT(20)
    virtual void StopEffect(int32_t number) = 0;
    VANTOREL_RESERVED_SLOT(22)
    VANTOREL_RESERVED_SLOT(23)
    virtual cIInputEffect* GetEffect(int32_t number) = 0;  // null: none; no reference added
    // A flight begins: what the device keeps of the last one goes. Controls the device holds
    // itself (keys standing in for a stick and a throttle lever) are centred, and its throttle
    // lever set to this percent; an axis the player holds in the hand reads as it stands.
    virtual void StartFlight(float throttlePercent) = 0;
};
