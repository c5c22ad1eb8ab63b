// Analog and POV channels: stored values, destinations and the virtual channels that follow
// physical ones. Both kinds share one shape; they differ in size, resting value and in whether
// an unchanged value is passed on.
#include "Source/Input/input_internal.h"
#include "Source/Input/devinput.h"
#include "Source/Base/stop.h"

namespace {

// Keeps the last value of each analog and POV channel and passes new values on. An event stores
// its value, writes it to the channel's destination if there is one and, on a physical channel,
// does both again for the virtual channels that follow it. Destinations and followers of physical
// channels count as uses of the joystick control behind them, and tidying up returns as many as
// were taken. Events, destinations and connections are refused until set-up has run.
struct sChannel {
    int32_t value;
    int32_t* destination;
    int follows;   // virtual channels: the physical channel, or -1
    int32_t uses;  // physical channels: destination and followers, each one use
};

// Indices below kPhysical are physical channels; the rest, up to kCount, are virtual.
template <int kCount, int kPhysical>
struct sChannel_set {
    bool is_setup;
    sChannel channels[kCount];
};

sChannel_set<kAnalogChannels, kAnalogPhysical> analogs;
sChannel_set<kPovChannels, kPovPhysical> povs;

// What a physical channel reads on its joystick.
void use_analog_axis(int channel, eJoystick_use use) {
    // With six axes a device, channel 15 is axis 3 of device 2.
    joystick_use_axis(channel / kJoystickAxes, channel % kJoystickAxes, use);
}
void use_pov(int channel, eJoystick_use use) {
    joystick_use_pov(channel, use);
}

template <typename Set>
void reset(Set* set, int32_t resting) {
    // A cleared follows has to be -1, because 0 is a real physical channel.
    for (sChannel& c : set->channels) c = sChannel{resting, nullptr, -1, 0};
}

template <int kCount, int kPhysical>
void give_back(sChannel_set<kCount, kPhysical>* set, int32_t resting,
               void (*use)(int, eJoystick_use)) {
    for (int c = 0; c < kPhysical; ++c) {
        // Takes back one use at a time, as many as were added here, so uses that other code holds
        // on the same control remain.
        for (int32_t n = set->channels[c].uses; n > 0; --n) use(c, JOYSTICK_USE_REMOVE);
    }
    reset(set, resting);
}

template <int kCount, int kPhysical>
void event(sChannel_set<kCount, kPhysical>* set, int channel, int32_t value, bool only_changes) {
    if (!set->is_setup || channel < 0 || channel >= kCount) return;
    sChannel& c = set->channels[channel];
    // Returns before the followers too: a POV follower connected while the physical channel holds
    // 9000 keeps its old value until a different one arrives.
    if (only_changes && c.value == value) return;
    c.value = value;
    if (c.destination) *c.destination = value;
    // A virtual channel has no followers, so an event posted straight to it ends here.
    if (channel >= kPhysical) return;
    for (int v = kPhysical; v < kCount; ++v) {
        sChannel& follower = set->channels[v];
        if (follower.follows != channel) continue;
        follower.value = value;
        if (follower.destination) *follower.destination = value;
    }
}

template <int kCount, int kPhysical>
int set_destination(sChannel_set<kCount, kPhysical>* set, int channel, int32_t* destination,
                    void (*use)(int, eJoystick_use)) {
    if (!set->is_setup || channel < 0 || channel >= kCount) return 0;
    sChannel& c = set->channels[channel];
    // The count moves only between no destination and one; swapping one pointer for another leaves
    // it alone. The stored value is not written to the new destination, which waits for the next
    // event.
    if (channel < kPhysical && (c.destination != nullptr) != (destination != nullptr)) {
        use(channel, destination ? JOYSTICK_USE_ADD : JOYSTICK_USE_REMOVE);
        c.uses += destination ? 1 : -1;
    }
    c.destination = destination;
    return 1;
}

template <int kCount, int kPhysical>
int connect(sChannel_set<kCount, kPhysical>* set, int virtual_channel, int physical,
            void (*use)(int, eJoystick_use)) {
    if (!set->is_setup || virtual_channel < kPhysical || virtual_channel >= kCount ||
        physical < 0 || physical >= kPhysical) {
        return 0;
    }
    sChannel& v = set->channels[virtual_channel];
    // The old channel is given back first; connecting again to the same one lowers its count by
    // one and then raises it again.
    if (v.follows >= 0) {
        use(v.follows, JOYSTICK_USE_REMOVE);
        set->channels[v.follows].uses--;
    }
    v.follows = physical;
    use(physical, JOYSTICK_USE_ADD);
    set->channels[physical].uses++;
    return 1;
}

}  // namespace

int vanalog_setup() {
    if (analogs.is_setup) {
        debug_log("WARNING", "Virtual analog setup called when already setup");
        return 1;
    }
    reset(&analogs, 0);
    analogs.is_setup = true;
    return 1;
}

void vanalog_tidyup() {
    if (!analogs.is_setup) {
        debug_log("WARNING", "Virtual analog tidyup without previous setup.");
        return;
    }
    give_back(&analogs, 0, use_analog_axis);
    analogs.is_setup = false;
}

int vpov_setup() {
    if (povs.is_setup) {
        debug_log("WARNING", "Virtual pov setup called when already setup");
        return 1;
    }
    reset(&povs, -1);
    povs.is_setup = true;
    return 1;
}

void vpov_tidyup() {
    if (!povs.is_setup) {
        debug_log("WARNING", "Virtual pov tidyup without previous setup.");
        return;
    }
    give_back(&povs, -1, use_pov);
    povs.is_setup = false;
}

void analog_event(int channel, int32_t value) {
    event(&analogs, channel, value, false);
}
void pov_event(int channel, int32_t value) {
    event(&povs, channel, value, true);
}

int32_t analog_value(int channel) {
    return channel >= 0 && channel < kAnalogChannels ? analogs.channels[channel].value : 0;
}

// Not tied to set-up: after tidying up it reads the -1 that give_back restored.
int32_t pov_value(int channel) {
    return channel >= 0 && channel < kPovChannels ? povs.channels[channel].value : -1;
}

int analog_set_destination(int channel, int32_t* destination) {
    return set_destination(&analogs, channel, destination, use_analog_axis);
}

int pov_set_destination(int channel, int32_t* destination) {
    return set_destination(&povs, channel, destination, use_pov);
}

int analog_connect_virtual(int virtual_channel, int physical_channel) {
    return connect(&analogs, virtual_channel, physical_channel, use_analog_axis);
}

int pov_connect_virtual(int virtual_channel, int physical_channel) {
    return connect(&povs, virtual_channel, physical_channel, use_pov);
}

int32_t* analog_destination(int channel) {
    return channel >= 0 && channel < kAnalogChannels ? analogs.channels[channel].destination
                                                     : nullptr;
}

int32_t* pov_destination(int channel) {
    return channel >= 0 && channel < kPovChannels ? povs.channels[channel].destination : nullptr;
}

void channels_reset_for_tests() {
    // Tested first because tidying up a set that is not set up logs a warning.
    if (analogs.is_setup) vanalog_tidyup();
    if (povs.is_setup) vpov_tidyup();
}
