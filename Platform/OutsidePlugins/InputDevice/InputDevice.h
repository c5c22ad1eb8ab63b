#pragma once
// Our input device: the first joystick the joystick layer reports, and the keyboard through
// the window layer, read into 15 channels every frame. There is no force-feedback hardware, so
// the effect operations only keep what they were told.
//
// Channels: 0 roll, 1 pitch, 2 throttle, 3 and 4 the U and V axes, 5 rudder (axes -1..1, from
// the joystick; the arrow keys hold roll and pitch at their ends), 6 the hat in degrees
// clockwise from forward (-1 when centred), 7 the trigger (button 1 or the space bar), 8..14
// buttons 2..8 (1 while down).
#include <cstdint>

#include "Include/cIInputDevice.h"

class cISimHost;

inline constexpr int32_t kNoJoystick = -1;

class cInputEffect : public cIInputEffect {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override { return Answer(id, out, {}); }
    uint32_t AddRef() override { return 1; }  // part of its device
    uint32_t Release() override { return 1; }
    void SetMagnitude(float magnitude) override { mMagnitude = magnitude; }
    float GetMagnitude() const { return mMagnitude; }

  private:
    float mMagnitude = 0.0f;
};

class cInputDevice : public cIInputDevice {
  public:
    explicit cInputDevice(cISimHost* host);
    cInputDevice(const cInputDevice&) = delete;
    cInputDevice& operator=(const cInputDevice&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    void Configure(int32_t value, float a, float b) override;
    void Activate(int32_t value) override;
    void Poll() override;
    void ReadChannels(float* const channels[kInputChannelCount]) override;
    void PlayDirectionalEffect(const char*, float, float) override { ++mEffectsPlayed; }
    void PlayEffect(const char*) override { ++mEffectsPlayed; }
    void StartEffect(int32_t number) override { mRunningEffect = number; }
    void StopEffect(int32_t number) override;
    cIInputEffect* GetEffect(int32_t number) override;

    int32_t GetJoystick() const { return mJoystick; }
    int32_t GetEffectsPlayed() const { return mEffectsPlayed; }

  private:
    void FindJoystick();
    void ReadJoystick();
    void ReadKeyboard();

    cISimHost* mHost;
    int32_t mJoystick = kNoJoystick;
    bool mSearched = false;
    float mChannels[kInputChannelCount] = {};
    int32_t mConfigured = 0;
    int32_t mRunningEffect = 0;
    int32_t mEffectsPlayed = 0;
    cInputEffect mEffect;
};

// The module's plug-in object: answers IID_InputDevice and is itself the device the front end
// reads.
class cInputDeviceFactory : public cInputDevice {
  public:
    using cInputDevice::cInputDevice;
    ~cInputDeviceFactory() override;
};
