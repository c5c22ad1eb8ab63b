#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"

#include <algorithm>

#include "Include/PluginEntry.h"
#include "Platform/Joystick.h"
#include "Platform/Window.h"
#include "Platform/VirtualKeys.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cInputDeviceFactory>(host, pluginFolder);
}

namespace {

constexpr uint32_t kMaxJoysticks = 16;
constexpr int kButtonChannels = 7;  // buttons 2..8 on channels 8..14
constexpr int kChannelRoll = 0, kChannelPitch = 1, kChannelHat = 6, kChannelTrigger = 7,
              kChannelFirstButton = 8;
// Axis X, Y, Z, R, U, V to channels 0, 1, 2, 5, 3, 4: the twist (R) is the rudder.
constexpr int kAxisChannel[kJoyAxes] = {0, 1, 2, 5, 3, 4};
constexpr int32_t kKeyLeft = VK_LEFT, kKeyUp = VK_UP, kKeyRight = VK_RIGHT, kKeyDown = VK_DOWN,
                  kKeySpace = VK_SPACE;
constexpr float kHatCentred = -1.0f;

bool Down(int32_t vk) {
    return win_get_async_key_state(vk) < 0;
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
        mChannels[kAxisChannel[axis]] = unit * 2.0f - 1.0f;
    }
    if ((caps.flags & JOY_CAPS_HAS_POV) && position.pov != JOY_POV_CENTERED) {
        mChannels[kChannelHat] = float(position.pov % 36000) / 100.0f;
    }
    mChannels[kChannelTrigger] = (position.buttons & 1u) ? 1.0f : 0.0f;
    for (int i = 0; i < kButtonChannels; ++i) {
        mChannels[kChannelFirstButton + i] = (position.buttons >> (i + 1)) & 1u ? 1.0f : 0.0f;
    }
}

void cInputDevice::ReadKeyboard() {
    if (Down(kKeyLeft)) mChannels[kChannelRoll] = -1.0f;
    if (Down(kKeyRight)) mChannels[kChannelRoll] = 1.0f;
    if (Down(kKeyUp)) mChannels[kChannelPitch] = -1.0f;
    if (Down(kKeyDown)) mChannels[kChannelPitch] = 1.0f;
    if (Down(kKeySpace)) mChannels[kChannelTrigger] = 1.0f;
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
