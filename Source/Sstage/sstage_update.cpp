// The per-frame update: derived values, channel choice and stealing, starting and stopping
// instances on channels, and the parameters pushed to the mixer.
#include <algorithm>
#include <cmath>

#include "Source/Sstage/sstage_state.h"
#include "Source/Replay/replay.h"

namespace {

// The mixer's axes are the engine's x, z and y.
sQmix_vector mixer_axes(const sSstage_vector& v) {
    return {v.x, v.z, v.y};
}

// The player's volume for every sound, 0.0..1.0; kept across set-ups for the whole run.
float master_volume = 1.0f;

int32_t mixer_volume(float effective) {
    return int32_t(effective * master_volume * 32767.0f);
}

// Every instance in a list, copied first: starting, stopping and destroying change the lists.
int snapshot(sList_node* list, sSstage_instance** out) {
    int n = 0;
    for (sList_node* node = list->next; node != list && n < kSstageInstances; node = node->next) {
        out[n++] = static_cast<sSstage_instance*>(node->data);
    }
    return n;
}

}  // namespace

void sstage_set_master_volume(float volume) {
    if (volume >= 0.0f && volume <= 1.0f) master_volume = volume;
}

float sstage_master_volume() {
    return master_volume;
}

void sstage_derive(sSstage_instance* in) {
    const sSstage_state& s = sstage_state();
    if (in->flags & SSTAGE_FLAT) {
        in->to_listener = {0, 0, 0};
        in->distance_m = 0;
        in->priority_value = in->priority;
        in->effective_volume = in->volume;
    } else {
        sSstage_vector v = {in->position.x - s.listener_position.x,
                            in->position.y - s.listener_position.y,
                            in->position.z - s.listener_position.z};
        in->to_listener = v;
        float a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
        // The largest component plus a quarter of the other two: no square root.
        float largest = std::max({a, b, c});
        in->distance_m = largest + (a + b + c - largest) / 4.0f;
        float t;
        if (in->distance_m < in->near_m)
            t = 0.0f;
        else if (in->distance_m > in->far_m || in->far_m <= in->near_m)
            t = 1.0f;
        else
            t = (in->distance_m - in->near_m) / (in->far_m - in->near_m);
        in->priority_value = in->priority >= kSstageTopPriority
                                 ? kSstageTopPriority
                                 : int32_t((1.0f - t) * float(in->priority));
        in->effective_volume = (1.0f - t) * in->volume;
    }
    bool mine = in->owner == s.listener_owner;
    if (((in->flags & SSTAGE_OWNER_ONLY) && !mine) || ((in->flags & SSTAGE_OWNER_SILENT) && mine)) {
        in->effective_volume = 0.0f;
    }
}

int sstage_choose_channel(const sSstage_instance* in, bool may_steal) {
    const sSstage_state& s = sstage_state();
    for (int c = 0; c < kSstageChannels; ++c) {
        if (s.channels[c] == 0) return c;
    }
    if (!may_steal) return -1;
    int chosen = -1;
    int32_t lowest = in->priority_value;
    for (int c = 0; c < kSstageChannels; ++c) {
        const sSstage_instance* holder = s.instances[s.channels[c]];
        if (holder && holder->priority_value < lowest) {
            lowest = holder->priority_value;
            chosen = c;
        }
    }
    return chosen;
}

void sstage_push(sSstage_instance* in) {
    sSstage_state& s = sstage_state();
    int c = in->channel;
    if (c < 0 || c >= kSstageChannels) return;
    if (in->frequency_request) {
        qmix_set_frequency(s.session, c, 0, in->frequency_request);
        in->frequency = in->frequency_request;
        in->frequency_request = 0;
    }
    if (in->flags & SSTAGE_FLAT) {
        const sQmix_vector origin{0, 0, 0};
        qmix_set_source_position(s.session, c, 0, &origin);
    } else {
        float far = in->far_m > 0 ? in->far_m : 1.0f;
        sSstage_vector v = in->to_listener;
        sQmix_vector position = mixer_axes({v.x / far, v.y / far, v.z / far});
        qmix_set_source_position(s.session, c, 0, &position);
        sQmix_vector velocity = mixer_axes({in->velocity.x - s.listener_velocity.x,
                                            in->velocity.y - s.listener_velocity.y,
                                            in->velocity.z - s.listener_velocity.z});
        qmix_set_source_velocity(s.session, c, 0, &velocity);
    }
    int32_t volume = mixer_volume(in->effective_volume);
    if (volume != in->last_volume) {
        qmix_set_volume(s.session, c, 0, volume);
        in->last_volume = volume;
    }
}

bool sstage_start(sSstage_instance* in, int channel) {
    sSstage_state& s = sstage_state();
    in->playing = true;
    in->channel = channel;
    sstage_derive(in);
    sstage_push(in);
    qmix_enable_channel(s.session, channel, 0, (in->flags & SSTAGE_FLAT) ? 0 : 1);
    sQmix_play play{};
    play.size = sizeof play;
    play.session = s.session;
    play.channel = channel;
    play.wave = s.handles[in->handle].wave;
    play.notify_window = nullptr;
    play.flags = QMIX_PLAY_NOW;
    play.loops = int16_t(in->loops);
    play.volume = int16_t(mixer_volume(in->effective_volume));
    play.user_value = -1;
    int error = qmix_play(&play);
    if (error != QMIX_OK) {
        sstage_log_mixer(__LINE__, error);
        in->playing = false;
        in->channel = -1;
        s.channels[channel] = 0;
        return false;
    }
    s.channels[channel] = in->number;
    in->frequency_request = 0;
    in->frequency = -1;
    qmix_set_frequency(s.session, channel, 0, -1);
    list_add_tail(in, s.playing);
    return true;
}

void sstage_stop_channel(int channel) {
    sSstage_state& s = sstage_state();
    qmix_flush_channel(s.session, channel, 0);
    sSstage_instance* victim = s.instances[s.channels[channel]];
    s.channels[channel] = 0;
    if (!victim) return;
    victim->playing = false;
    victim->channel = -1;
    list_remove(victim, s.playing);
    if (victim->loops == kSstageLoopForever)
        list_add_tail(victim, s.waiting);
    else
        sstage_destroy(victim);
}

void sstage_update_replay() {
    sSstage_state& s = sstage_state();
    if (!s.active) return;
    if (sstage_recording()) {
        s.replay_frames++;
        replay_record("sstage_update_replay", 1);
        replay_signed(s.replay_frames);
    }

    for (int c = 0; c < kSstageChannels; ++c) {
        if (!qmix_is_channel_done(s.session, c)) continue;
        if (sSstage_instance* in = s.instances[s.channels[c]]) sstage_destroy(in);
        s.channels[c] = 0;
    }

    sSstage_instance* list[kSstageInstances];
    int n = snapshot(s.waiting, list);
    for (int i = 0; i < n; ++i) {
        sSstage_instance* in = list[i];
        if (in->playing) continue;
        int channel = sstage_choose_channel(in, true);
        if (channel < 0) {
            if (in->loops == kSstageLoopForever)
                sstage_derive(in);
            else
                sstage_destroy(in);
            continue;
        }
        if (s.channels[channel]) sstage_stop_channel(channel);
        list_remove(in, s.waiting);
        if (!sstage_start(in, channel)) sstage_destroy(in);
    }

    for (int c = 0; c < kSstageChannels; ++c) {
        if (sSstage_instance* in = s.instances[s.channels[c]]) {
            sstage_derive(in);
            sstage_push(in);
        }
    }

    for (sList_node* node = s.to_free->next; node != s.to_free;) {
        sList_node* next = node->next;
        auto handle = int32_t(reinterpret_cast<intptr_t>(node->data));
        if (s.handles[handle].instances <= 0) {
            sstage_free_now(handle);
            list_remove_node(node);
        }
        node = next;
    }
}
