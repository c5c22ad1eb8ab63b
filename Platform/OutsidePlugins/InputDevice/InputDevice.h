#pragma once
// Our input device: the first joystick the joystick layer reports, and the keyboard as the host
// sees it, read into 15 channels every frame. There is no force-feedback hardware, so the effect
// operations only keep what they were told.
//
// Channels: 0 roll (1 right), 1 pitch (1 stick forward, nose down: the sign of the elevator
// command), 2 throttle, 3 and 4 the U and V axes, 5 rudder (axes -1..1), 6 the hat in degrees
// clockwise from forward (-1 when centred), 7 the trigger, 8..14 buttons 2..8 (1 while down).
//
// The keyboard stands in for what the joystick lacks. Its stick and rudder are ramped as a hand
// moves a stick: a held key deflects the axis further every frame, a released one lets it return
// to the centre, so a short tap is a small correction. The arrow keys are the stick, ',' and '.'
// the rudder and X the trigger (Space belongs to the chat line). Without a joystick throttle
// axis the keyboard is the throttle lever: 1..9 set 10..90 %, 0 full, '=' and '-' ten more or
// less, and the lever stays where it was set. Keys are read through the host, which reports none
// while a text line is being typed, so typing never flies the aircraft.
#include <cstdint>

#include "Include/cIInputDevice.h"

class cISimHost;

inline constexpr int32_t kNoJoystick = -1;
// The keyboard stick: full deflection after a second's hold; back to the centre four times as
// fast. A key against the present deflection first brings it back at the centring rate.
inline constexpr float kKeyAxisGrowPerS = 1.0f;
inline constexpr float kKeyAxisCentrePerS = 4.0f;
// A frame longer than this (a hitch) moves the keyboard axes no further. Frames up to it (a slow
// machine, four a second) move them as far as their time, as the flight model moves the
// aircraft: the stick keeps its pace against the aircraft at any frame rate.
inline constexpr float kKeyAxisLongestStepS = 0.25f;
// The keyboard throttle in percent, and where it starts: closed, so an engine started before a
// throttle key was touched runs at idle rather than pulling the aircraft off by itself.
inline constexpr int32_t kKeyThrottleStartPercent = 0;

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
    void StartFlight(float throttlePercent) override;

    int32_t GetJoystick() const { return mJoystick; }
    int32_t GetEffectsPlayed() const { return mEffectsPlayed; }
    int32_t GetKeyThrottle() const { return mKeyThrottle; }  // percent

  private:
    void FindJoystick();
    void ReadJoystick();
    void ReadKeyboard();
    bool KeyDown(int32_t vk) const;
    void StepKeyThrottle();
    float KeyThrottleReading() const;  // the throttle channel as the keyboard lever stands

    cISimHost* mHost;
    int32_t mJoystick = kNoJoystick;
    bool mSearched = false;
    bool mJoystickThrottle = false;  // the joystick has a throttle axis
    float mKeyRoll = 0.0f, mKeyPitch = 0.0f, mKeyRudder = 0.0f;
    int32_t mKeyThrottle = kKeyThrottleStartPercent;
    bool mThrottleKeysHeld[12] = {};  // last poll's state of the throttle keys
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
