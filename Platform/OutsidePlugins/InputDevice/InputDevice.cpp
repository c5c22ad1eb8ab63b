#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"

#include <algorithm>
#include <cmath>

#include "Include/PluginEntry.h"
#include "Include/cISimHost.h"
#include "Platform/Joystick.h"
#include "Platform/VirtualKeys.h"

namespace {

constexpr uint32_t kMaxJoysticks = 16;
constexpr int kButtonChannels = 7;  // buttons 2..8 on channels 8..14
constexpr int kChannelRoll = 0, kChannelPitch = 1, kChannelThrottle = 2, kChannelRudder = 5,
              kChannelHat = 6, kChannelTrigger = 7, kChannelFirstButton = 8;
// Axis X, Y, Z, R, U, V to channels 0, 1, 2, 5, 3, 4: the twist (R) is the rudder.
constexpr int kAxisChannel[kJoyAxes] = {0, 1, 2, 5, 3, 4};
constexpr int kThrottleAxis = 2;
constexpr int32_t kKeyLeft = VK_LEFT, kKeyUp = VK_UP, kKeyRight = VK_RIGHT, kKeyDown = VK_DOWN,
                  kKeyRudderLeft = VK_OEM_COMMA, kKeyRudderRight = VK_OEM_PERIOD, kKeyTrigger = 'X',
                  kKeyShift = VK_SHIFT, kKeyControl = VK_CONTROL;
constexpr float kHatCentred = -1.0f;

// The throttle keys in the order of the held-state table: the digits, then '=' and '-'.
constexpr int32_t kThrottleKeys[12] = {'0', '1', '2', '3', '4',         '5',
                                       '6', '7', '8', '9', VK_OEM_PLUS, VK_OEM_MINUS};
constexpr int32_t kThrottleStepPercent = 10;
constexpr float kCentred = 1e-4f;

// One frame of a keyboard axis: towards the held end (-1 or 1), or back to the centre (0).
float Ramp(float value, int32_t towards, float seconds) {
    const bool against = value != 0.0f && towards != 0 && (value > 0.0f) != (towards > 0);
    if (towards == 0 || against) {
        // Back towards the centre; a reversal crosses it in the next frame.
        float left = std::fabs(value) - kKeyAxisCentrePerS * seconds;
        if (left < kCentred) left = 0.0f;  // not a rounding error's worth off the centre
        return value < 0.0f ? -left : left;
    }
    return std::clamp(value + float(towards) * kKeyAxisGrowPerS * seconds, -1.0f, 1.0f);
}

}  // namespace

cInputDevice::cInputDevice(cISimHost* host) : mHost(host) {
    mOwner = host;
    mChannels[kChannelHat] = kHatCentred;
}

int32_t cInputDevice::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_InputDevice, IID_Plugin});
}

void cInputDevice::Configure(int32_t value, float, float) {
    mConfigured = value;
}

void cInputDevice::Activate(int32_t) {
    FindJoystick();
}

void cInputDevice::FindJoystick() {
    mSearched = true;
    mJoystick = kNoJoystick;
    const uint32_t count = std::min(joy_get_num_devs(), kMaxJoysticks);
    for (uint32_t device = 0; device < count; ++device) {
        sJoy_caps caps = {};
        if (joy_get_dev_caps(device, &caps) == JOY_OK) {
            mJoystick = int32_t(device);
            return;
        }
    }
}

void cInputDevice::ReadJoystick() {
    for (int axis = 0; axis < kJoyAxes; ++axis) mChannels[kAxisChannel[axis]] = 0.0f;
    mChannels[kChannelHat] = kHatCentred;
    mChannels[kChannelTrigger] = 0.0f;
    for (int i = 0; i < kButtonChannels; ++i) mChannels[kChannelFirstButton + i] = 0.0f;
    mJoystickThrottle = false;
    if (mJoystick == kNoJoystick) return;
    sJoy_caps caps = {};
    sJoy_position position = {};
    // A device pulled out mid-flight reads centred until it answers again.
    if (joy_get_dev_caps(uint32_t(mJoystick), &caps) != JOY_OK ||
        joy_get_pos_ex(uint32_t(mJoystick), &position) != JOY_OK) {
        return;
    }
    for (int axis = 0; axis < kJoyAxes; ++axis) {
        const uint32_t low = caps.axis_min[axis], high = caps.axis_max[axis];
        if (high <= low) continue;  // the device lacks the axis
        const uint32_t value = std::clamp(position.axis[axis], low, high);
        const float unit = float(double(value - low) / double(high - low));
        float reading = unit * 2.0f - 1.0f;
        // The device's Y grows as the stick comes back; the pitch channel grows as it goes
        // forward, where a positive elevator puts the nose down.
        if (kAxisChannel[axis] == kChannelPitch) reading = -reading;
        mChannels[kAxisChannel[axis]] = reading;
        if (axis == kThrottleAxis) mJoystickThrottle = true;
    }
    if ((caps.flags & JOY_CAPS_HAS_POV) && position.pov != JOY_POV_CENTERED) {
        mChannels[kChannelHat] = float(position.pov % 36000) / 100.0f;
    }
    mChannels[kChannelTrigger] = (position.buttons & 1u) ? 1.0f : 0.0f;
    for (int i = 0; i < kButtonChannels; ++i) {
        mChannels[kChannelFirstButton + i] = (position.buttons >> (i + 1)) & 1u ? 1.0f : 0.0f;
    }
}

bool cInputDevice::KeyDown(int32_t vk) const {
    return mHost && mHost->IsKeyDown(vk);
}

void cInputDevice::ReadKeyboard() {
    float seconds = mHost ? mHost->GetFrameSeconds() : 0.0f;
    if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
    seconds = std::min(seconds, kKeyAxisLongestStepS);
    // Both keys of an axis held cancel out, as a stick pushed both ways stays put.
    auto towards = [this](int32_t minus, int32_t plus) {
        return (KeyDown(plus) ? 1 : 0) - (KeyDown(minus) ? 1 : 0);
    };
    mKeyRoll = Ramp(mKeyRoll, towards(kKeyLeft, kKeyRight), seconds);
    // Up pushes the stick forward (the nose goes down), Down pulls it back.
    mKeyPitch = Ramp(mKeyPitch, towards(kKeyDown, kKeyUp), seconds);
    // A positive rudder command yaws the nose left in the flight models, so the left key
    // (',') gives the positive side and each key turns the nose the way it lies.
    mKeyRudder = Ramp(mKeyRudder, towards(kKeyRudderRight, kKeyRudderLeft), seconds);
    // A key in use takes the axis from the joystick; a centred one leaves it to the joystick.
    if (mKeyRoll != 0.0f) mChannels[kChannelRoll] = mKeyRoll;
    if (mKeyPitch != 0.0f) mChannels[kChannelPitch] = mKeyPitch;
    if (mKeyRudder != 0.0f) mChannels[kChannelRudder] = mKeyRudder;
    // Ctrl+X sizes the flight's chat log: that is no shot.
    if (KeyDown(kKeyTrigger) && !KeyDown(kKeyControl)) mChannels[kChannelTrigger] = 1.0f;
    StepKeyThrottle();
    // The axis reads 1 at idle and -1 at full power, as a joystick's throttle pushed forward.
    if (!mJoystickThrottle) mChannels[kChannelThrottle] = KeyThrottleReading();
}

float cInputDevice::KeyThrottleReading() const {
    return 1.0f - float(mKeyThrottle) / kThrottlePercentPerUnit;
}

// The keyboard's stick, rudder and lever stay where the last flight left them until a new one
// starts here: an aircraft that starts on the ground wants the lever closed, one placed in the
// air the power it was placed with, so that the next throttle key steps from there.
void cInputDevice::StartFlight(float throttlePercent) {
    mKeyRoll = mKeyPitch = mKeyRudder = 0.0f;
    const float percent = std::isfinite(throttlePercent) ? std::round(throttlePercent) : 0.0f;
    mKeyThrottle = int32_t(std::clamp(percent, 0.0f, 100.0f));
    if (!mJoystickThrottle) mChannels[kChannelThrottle] = KeyThrottleReading();
}

// A throttle key acts once when it goes down, as the aircraft's own keys do; with Shift or Ctrl
// held the digits belong to other commands.
void cInputDevice::StepKeyThrottle() {
    const bool modified = KeyDown(kKeyShift) || KeyDown(kKeyControl);
    for (size_t i = 0; i < std::size(kThrottleKeys); ++i) {
        const int32_t key = kThrottleKeys[i];
        const bool down = KeyDown(key);
        const bool pressed = down && !mThrottleKeysHeld[i];
        mThrottleKeysHeld[i] = down;
        if (!pressed || modified) continue;
        if (key == VK_OEM_PLUS) {
            mKeyThrottle = std::min(mKeyThrottle + kThrottleStepPercent, 100);
        } else if (key == VK_OEM_MINUS) {
            mKeyThrottle = std::max(mKeyThrottle - kThrottleStepPercent, 0);
        } else {
            const int32_t digit = key - '0';
            mKeyThrottle = digit == 0 ? 100 : digit * kThrottleStepPercent;
        }
    }
}

void cInputDevice::Poll() {
    if (!mSearched) FindJoystick();
    ReadJoystick();
    ReadKeyboard();
}

void cInputDevice::ReadChannels(float* const channels[kInputChannelCount]) {
    if (!channels) return;
    for (int k = 0; k < kInputChannelCount; ++k) {
        if (channels[k]) *channels[k] = mChannels[k];
    }
}

void cInputDevice::StopEffect(int32_t number) {
    if (number == mRunningEffect) mRunningEffect = 0;
}

cIInputEffect* cInputDevice::GetEffect(int32_t number) {
    (void)number;
    return &mEffect;
}

cInputDeviceFactory::~cInputDeviceFactory() {
    PluginEntryForget(this);
}
