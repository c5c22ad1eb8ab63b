/*
 * Plays the networker interface for a game with no peers: ids come from counters, and operations
 * that would go out over a network are settled inside the call. The factory builds the networker
 * and passes on its own mOwner. Collisions, removals and scores go straight to Sink(), while Send
 * and SetAlarm take the message path through DispatchMessage and HandleSetAlarm. Init has to come
 * first for Work, Sync, Update, Collide, Send and Shutdown, which otherwise answer kNetErrNotInit.
 */
#include "Plugins/Network/LinkLocal/SoloNetworker.h"

#include <cstdio>
#include <new>

#include "Include/PluginEntry.h"
#include "Include/sPilotRecord.h"
#include "Include/sScoreDelta.h"
#include "Platform/Kernel.h"

namespace {
// {E6AA41C2-D861-11D1-A77A-00A0C973F43A}
constexpr GUID kSoloPluginId = {
    0xE6AA41C2, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};
}  // namespace

cSoloNetworkerFactory::cSoloNetworkerFactory(cISimHost* host) : cNetworkerFactory(host) {
    mGUID = kSoloPluginId;
    SetTexts("NETWORKSOLO", "for when you just want to play with yourself");
}

cSoloNetworkerFactory::~cSoloNetworkerFactory() {
    PluginEntryForget(this);
}

bool cSoloNetworkerFactory::CreateNetworker(cINetworker** out) {
    if (!out) return false;
    *out = new (std::nothrow) cSoloNetworker();
    // The nothrow form of new answers null when memory runs out, so the owner is set only on a
    // networker that exists. The cast is needed because *out is typed as the interface.
    if (*out) static_cast<cSoloNetworker*>(*out)->mOwner = mOwner;
    kernel_debug_output("999 ");
    kernel_debug_output("Creating SoloNetworker.\n");
    return *out != nullptr;
}

void cSoloNetworker::Log(const char* line) {
    // The debugger's output: a marker, then the line cut to 259 characters.
    char text[260];
    // The line is passed as an argument, so percent signs in it are printed as they are. A null
    // line becomes an empty one.
    std::snprintf(text, sizeof text, "%s", line ? line : "");
    kernel_debug_output("999 ");
    kernel_debug_output(text);
}

int32_t cSoloNetworker::Init(cINetEventSink* sink, int32_t wordCount, const char* const* words) {
    return cNetworker::Init(sink, wordCount, words);
}

int32_t cSoloNetworker::AddPlayer(const sPilotRecord* record, uint32_t* playerId) {
    // An id handed out is one the caller can see: without a place for it nothing is counted.
    if (!playerId) return Fail(kNetErrGeneric);
    // fetch_add answers the value before the step: the first player gets 1, which is kSoloHostId,
    // and the second gets 2.
    uint32_t id = mNextPlayer.fetch_add(1);
    *playerId = id;
    // The caller's record is read-only to the interface; its copy carries the id from the
    // out value.
    (void)record;
    return 0;
}

int32_t cSoloNetworker::Work() {
    return IsInitialised() ? 0 : kNetErrNotInit;
}

int32_t cSoloNetworker::Shutdown() {
    return IsInitialised() ? cNetworker::Shutdown() : kNetErrNotInit;
}

int32_t cSoloNetworker::Sync() {
    return IsInitialised() ? 0 : kNetErrNotInit;
}

int32_t cSoloNetworker::Create(uint32_t time, cNetObject* object) {
    Update(time, object, true);
    return 0;
}

int32_t cSoloNetworker::Update(uint32_t, cNetObject*, bool) {
    // Counted ahead of the check, so a call refused for want of Init still raises the count.
    // Create comes through here too and is counted as an update.
    ++mUpdates;
    return IsInitialised() ? 0 : kNetErrNotInit;
}

int32_t cSoloNetworker::Collide(int32_t impact, uint32_t netId1, uint32_t owner1, uint32_t netId2,
                                uint32_t owner2, uint32_t count, const uint8_t* bytes,
                                int32_t value) {
    if (!IsInitialised()) return kNetErrNotInit;
    // Unlike an update, a collision counts only once Init has succeeded; it counts even when there
    // is no sink to hear of it.
    ++mCollisions;
    if (Sink()) Sink()->OnCollision(impact, netId1, owner1, netId2, owner2, count, bytes, value);
    return 0;
}

int32_t cSoloNetworker::Remove(uint32_t firstNetId, uint32_t lastNetId) {
    if (!Sink()) return 0;
    // Both ends are included: 5 to 7 reports 5, 6 and 7, and a first id above the last reports
    // nothing. Without the break, a last id of 0xFFFFFFFF would wrap to 0 and the loop would not
    // end.
    for (uint32_t id = firstNetId; id <= lastNetId; ++id) {
        Sink()->OnObjectRemoved(id);
        if (id == lastNetId) break;  // the last id may be the largest of all
    }
    return 0;
}

int32_t cSoloNetworker::TallyPlayerScore(uint32_t playerId, uint32_t count,
                                         const sScoreDelta* deltas) {
    if (Sink()) Sink()->OnAssignScore(playerId, playerId, count, deltas);
    return 0;
}

int32_t cSoloNetworker::SetAlarm(int32_t alarmId, uint32_t delayMs) {
    // The present server time travels beside the delay. The message is turned into bytes because
    // HandleSetAlarm takes it in that form.
    sMsgSetAlarm m{uint32_t(alarmId), uint32_t(GetServerTime()), delayMs};
    std::vector<uint8_t> bytes = BuildNetMessage(m);
    HandleSetAlarm(bytes);
    return 0;
}

int32_t cSoloNetworker::Send(uint32_t, uint32_t length, const uint8_t* message, bool) {
    if (!IsInitialised()) return kNetErrNotInit;
    // The receiver and the guaranteed flag play no part here: whoever a message is addressed to,
    // it goes to this networker's own dispatch.
    DispatchMessage(message, length);
    return 0;
}
