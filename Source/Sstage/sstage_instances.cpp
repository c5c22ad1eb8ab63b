// Sound instances: making, moving, shaping and killing them.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Source/Sstage/sstage_state.h"
#include "Source/Base/block.h"
#include "Source/Replay/replay.h"

namespace {

constexpr float kMetresPerWorldUnit = 1.0f / 1024.0f;
constexpr float kVelocityToMps = 0.09765625f;  // world units a hundredth of a second
constexpr float kDegreesPerAngleUnit = 1.0f / 182.0f;
constexpr float kDefaultNearM = 1.0f;
constexpr float kDefaultFarM = 10000.0f;

sSstage_vector scaled(const sVector& v, float factor) {
    return {float(v.x) * factor, float(v.y) * factor, float(v.z) * factor};
}

float volume_in_range(float volume) {
    if (!(volume >= 0.0f)) return 0.0f;  // NaN as well
    return std::min(volume, 1.0f);
}

}  // namespace

sSstage_instance* sstage_find(int32_t instance) {
    sSstage_state& s = sstage_state();
    if (!s.active || instance < 1 || instance > kSstageInstances) return nullptr;
    return s.instances[instance];
}

int32_t sstage_make_inst(int32_t handle, int32_t flags, int32_t owner, float volume,
                         const sVector* position, int32_t priority, int32_t loops) {
    sSstage_state& s = sstage_state();
    if (!s.active) return 0;
    if (sstage_recording()) {
        replay_record("sstage_make_inst", 7);
        replay_signed(handle);
        replay_signed(flags);
        replay_signed(owner);
        replay_real(volume);
        replay_vector(position);
        replay_signed(priority);
        replay_signed(loops);
    }
    if (!sstage_handle_in_use(handle)) {
        sstage_log("Attempted to create instance with non-existant Sound handle %d", handle);
        return 0;
    }
    int32_t number = chain_take(&s.free_instances);
    if (number == 0) return 0;
    auto* in = static_cast<sSstage_instance*>(block_calloc(sizeof(sSstage_instance)));
    if (!in || !list_add_tail(in, s.waiting)) {
        if (in) block_free(in, sizeof(sSstage_instance));
        chain_give(&s.free_instances, number);
        return 0;
    }
    in->number = number;
    in->flags = flags;
    in->owner = owner;
    in->handle = handle;
    // The mixer takes a 16-bit loop count and a volume of 0..32767. Only -1 means without end:
    // any other negative count plays once rather than forever.
    in->loops = loops == kSstageLoopForever ? loops : std::clamp(loops, 0, 32767);
    in->priority = priority;
    in->position = position ? scaled(*position, kMetresPerWorldUnit) : sSstage_vector{0, 0, 0};
    in->volume = volume_in_range(volume);
    in->near_m = kDefaultNearM;
    in->far_m = kDefaultFarM;
    in->frequency = -1;
    in->last_volume = -1;
    in->channel = -1;
    s.instances[number] = in;
    s.handles[handle].instances++;
    sstage_derive(in);
    return number;
}

int32_t sstage_play_inst(int32_t instance) {
    sSstage_state& s = sstage_state();
    if (!s.active) return 0;
    if (sstage_recording()) {
        replay_record("sstage_play_inst", 1);
        replay_signed(instance);
    }
    sSstage_instance* in = sstage_find(instance);
    if (!in || in->playing || !list_contains(in, s.waiting)) return 0;
    int channel = sstage_choose_channel(in, false);
    if (channel < 0) return 0;
    list_remove(in, s.waiting);
    if (!sstage_start(in, channel)) {
        // It tries again at the next update.
        list_add_tail(in, s.waiting);
        return 0;
    }
    return instance;
}

int sstage_update_inst(int32_t instance, const sVector* position, const sVector* velocity,
                       const sVector* orientation) {
    if (!sstage_state().active) return 0;
    if (sstage_recording()) {
        replay_record("sstage_update_inst", 4);
        replay_signed(instance);
        replay_vector(position);
        replay_vector(velocity);
        replay_vector(orientation);
    }
    sSstage_instance* in = sstage_find(instance);
    if (!in) return 0;
    if (position) in->position = scaled(*position, kMetresPerWorldUnit);
    if (velocity) in->velocity = scaled(*velocity, kVelocityToMps);
    if (orientation) in->orientation = scaled(*orientation, kDegreesPerAngleUnit);
    return 1;
}

void sstage_set_volume(int32_t instance, float volume) {
    sSstage_instance* in = sstage_find(instance);
    if (in && volume >= 0.0f && volume <= 1.0f) in->volume = volume;
}

int sstage_set_frequency(int32_t instance, int32_t hz) {
    sSstage_instance* in = sstage_find(instance);
    if (!in || hz < 11025 || hz > 44100) return 0;
    in->frequency_request = hz;
    return 1;
}

bool sstage_inst_alive(int32_t instance) {
    return sstage_find(instance) != nullptr;
}

void sstage_sound_attenuation_shape(int32_t instance, int32_t near_wu, int32_t far_wu) {
    if (!sstage_state().active) return;
    if (sstage_recording()) {
        replay_record("sstage_sound_attenuation_shape", 3);
        replay_signed(instance);
        replay_signed(near_wu);
        replay_signed(far_wu);
    }
    sSstage_instance* in = sstage_find(instance);
    if (!in) return;
    in->near_m = float(near_wu >> 10);
    in->far_m = float(far_wu >> 10);
}

int sstage_kill_inst(int32_t instance) {
    sSstage_state& s = sstage_state();
    if (!s.active) return 0;
    if (sstage_recording()) {
        replay_record("sstage_kill_inst", 1);
        replay_signed(instance);
    }
    sSstage_instance* in = sstage_find(instance);
    if (!in) return 0;
    if (in->playing && in->channel >= 0) qmix_flush_channel(s.session, in->channel, 0);
    sstage_destroy(in);
    return 1;
}

void sstage_kill_all() {
    sSstage_state& s = sstage_state();
    if (!s.active) return;
    for (sList_node* list : {s.playing, s.waiting}) {
        while (list->next != list) {
            auto* in = static_cast<sSstage_instance*>(list->next->data);
            sstage_kill_inst(in->number);
        }
    }
}

void sstage_destroy(sSstage_instance* in) {
    sSstage_state& s = sstage_state();
    s.handles[in->handle].instances--;
    list_remove(in, s.playing);
    list_remove(in, s.waiting);
    // The channel is let go at once: a stale entry would outlive the number, which a new
    // instance may take.
    if (in->channel >= 0 && s.channels[in->channel] == in->number) s.channels[in->channel] = 0;
    s.instances[in->number] = nullptr;
    chain_give(&s.free_instances, in->number);
    block_free(in, sizeof(sSstage_instance));
}

const sSstage_instance* sstage_instance(int32_t instance) {
    return sstage_find(instance);
}

int32_t sstage_channel_instance(int channel) {
    return channel >= 0 && channel < kSstageChannels ? sstage_state().channels[channel] : 0;
}
