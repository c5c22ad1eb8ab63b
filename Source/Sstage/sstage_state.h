#pragma once
// The sound stage's private state, shared by its files.
#include "Source/FileIO/fileio.h"
#include "Source/Base/engine_list.h"
#include "Source/Sstage/sstage.h"

// Numbers 1..N handed out front first and given back at the back.
template <int N>
struct sFree_chain {
    int32_t next[N + 1];  // a free number's successor; 0 ends the chain
    int32_t head, tail;
};

struct sSstage_handle {
    bool in_use;
    int32_t instances;
    uint32_t open_flags;
    char* path;  // sample folder + name; block_alloc_sized
    sQmix_wave* wave;
};

struct sSstage_state {
    sQmix_session* session;
    bool active;
    bool recording;
    int32_t replay_frames;
    char sample_dir[kFileioPathChars];
    sSstage_handle handles[kSstageHandles + 1];  // [0] unused
    sFree_chain<kSstageHandles> free_handles;
    sSstage_instance* instances[kSstageInstances + 1];  // [0] unused
    sFree_chain<kSstageInstances> free_instances;
    int32_t channels[kSstageChannels];  // instance numbers; 0: free
    sList_node* waiting;                // of sSstage_instance*
    sList_node* playing;                // of sSstage_instance*
    sList_node* to_free;                // of handle numbers (as pointers)
    sSstage_vector listener_position;
    sSstage_vector listener_velocity;
    int32_t listener_owner;
    char error_text[kSstageErrorChars];
    int32_t error_count;
};

sSstage_state& sstage_state();

void sstage_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A mixer error: "<source name> <line> <mixer's text>" into the error log.
void sstage_log_mixer(int line, int error);
bool sstage_recording();

template <int N>
void chain_fill(sFree_chain<N>* chain) {
    for (int32_t n = 1; n <= N; ++n) chain->next[n] = n < N ? n + 1 : 0;
    chain->head = 1;
    chain->tail = N;
}

template <int N>
int32_t chain_take(sFree_chain<N>* chain) {
    int32_t n = chain->head;
    if (n == 0) return 0;
    chain->head = chain->next[n];
    if (chain->head == 0) chain->tail = 0;
    chain->next[n] = 0;
    return n;
}

// Takes a given number out of the chain; 0 when it is not free.
template <int N>
int32_t chain_take_number(sFree_chain<N>* chain, int32_t wanted) {
    int32_t before = 0;
    for (int32_t n = chain->head; n != 0; before = n, n = chain->next[n]) {
        if (n != wanted) continue;
        if (before)
            chain->next[before] = chain->next[n];
        else
            chain->head = chain->next[n];
        if (chain->tail == n) chain->tail = before;
        chain->next[n] = 0;
        return n;
    }
    return 0;
}

template <int N>
void chain_give(sFree_chain<N>* chain, int32_t n) {
    chain->next[n] = 0;
    if (chain->tail)
        chain->next[chain->tail] = n;
    else
        chain->head = n;
    chain->tail = n;
}

// Instances (sstage_instances.cpp and sstage_update.cpp).
sSstage_instance* sstage_find(int32_t instance);  // null unless active and it exists
void sstage_derive(sSstage_instance* in);
int sstage_choose_channel(const sSstage_instance* in, bool may_steal);  // -1: none
bool sstage_start(sSstage_instance* in, int channel);
void sstage_stop_channel(int channel);  // for an instance about to take it over
void sstage_push(sSstage_instance* in);
void sstage_destroy(sSstage_instance* in);
void sstage_free_now(int32_t handle);
