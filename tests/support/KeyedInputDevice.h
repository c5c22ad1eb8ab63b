#pragma once
// Our input device read with keys held, as a reader of its channels meets them: a player's keys
// for a number of frames, then the channels the front end would copy into its input table. Its
// test links the device's objects ($<TARGET_OBJECTS:InputDeviceObjects>, PlatformJoystick).
#include <set>

#include "Platform/OutsidePlugins/InputDevice/InputDevice.h"
#include "tests/support/FakeHost.h"

// The keys a player holds and the frame time, for the device alone.
class cKeyedInputHost : public cFakeHost {
  public:
    bool IsKeyDown(int32_t code) override { return keys.count(code) != 0; }
    float GetFrameSeconds() override { return frameS; }
    std::set<int32_t> keys;
    float frameS = 0.02f;
};

// The device's 15 channels after `frames` polls with `keys` held.
struct sKeyedChannels {
    float values[kInputChannelCount] = {};
};
inline sKeyedChannels ChannelsWithKeysHeld(std::set<int32_t> keys, int frames = 10) {
    cKeyedInputHost host;
    host.keys = std::move(keys);
    cInputDevice device(&host);
    sKeyedChannels out;
    float* pointers[kInputChannelCount];
    for (int k = 0; k < kInputChannelCount; ++k) pointers[k] = &out.values[k];
    for (int i = 0; i < frames; ++i) device.Poll();
    device.ReadChannels(pointers);
    return out;
}
