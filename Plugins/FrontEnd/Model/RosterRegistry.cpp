// The roster's lifetime, its access to the player registry and the local record, and the
// player colours.
#include "Include/cILocalUser.h"
#include "Include/cINetPlayerRegistry.h"
#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/Surface.h"

namespace {
// Rows between two samples in the colour key picture; colour n is read at y = 20 * n, so colour 3
// comes from row 60.
constexpr int32_t kColourRowStep = 20;
}  // namespace

cRoster::cRoster() {
    LoadColours();
}

// A host passed here takes precedence in Host(); with null the roster falls back to GetHost(). The
// destructor does not delete it.
cRoster::cRoster(cISimHost* host) : mHost(host) {
    LoadColours();
}

cRoster::~cRoster() {
    mRefusals.clear();
    mFormation.clear();
    mOwners.clear();
    mColours.clear();
}

// Reads the player colours from column 0 of the key picture. If the picture can't be loaded,
// mColours stays empty and GetPlayerColor answers with a default colour.
void cRoster::LoadColours() {
    cSurface key;
    if (!key.Load(kPlayerColourKeyFile.width, kPlayerColourKeyFile.height,
                  kPlayerColourKeyFile.folder, kPlayerColourKeyFile.name))
        return;
    for (int32_t n = 0; n < kColours; ++n) {
        sColor colour{};
        // The pixel is read while the surface is locked, and the lock is given up before the next
        // round.
        key.Lock();
        key.GetPixel(0, kColourRowStep * n, &colour);
        key.Unlock();
        mColours.push_back(colour);
    }
    key.Release();
}

// The accessors below go through here on every call and keep no pointer of their own, so they
// follow a change of the global host and return null when a link in the chain is missing.
cISimHost* cRoster::Host() const {
    return mHost ? mHost : GetHost();
}

cINetworker* cRoster::Networker() const {
    cISimHost* host = Host();
    return host ? host->GetNetworker() : nullptr;
}

cINetPlayerRegistry* cRoster::Registry() const {
    cISimHost* host = Host();
    return host ? host->GetNetPlayerRegistry() : nullptr;
}

cILocalUser* cRoster::LocalUser() const {
    cISimHost* host = Host();
    return host ? host->GetLocalUser() : nullptr;
}

cIWorld* cRoster::World() const {
    cISimHost* host = Host();
    cIWorldService* service = host ? host->GetWorldService() : nullptr;
    return service ? service->GetWorld() : nullptr;
}

bool cRoster::GetPlayerRegistry(cINetPlayerRegistry** out) {
    cINetPlayerRegistry* registry = Registry();
    if (out) *out = registry;
    return registry != nullptr;
}

// This is the stamp RefreshOccupantOwners compares; 0 stands for no registry.
int32_t cRoster::GetLastChangeTime() {
    cINetPlayerRegistry* registry = Registry();
    return registry ? registry->GetLastChangeTime() : 0;
}

void cRoster::PlayerJoined(const sPilotRecord* record) {
    if (cINetPlayerRegistry* registry = Registry()) registry->PlayerJoined(record);
}

void cRoster::PlayerLeft(int32_t playerId, bool hostLeft) {
    if (cINetPlayerRegistry* registry = Registry())
        registry->PlayerLeft(uint32_t(playerId), hostLeft ? 1 : 0);
}

void cRoster::PlayerChanged(const sPilotRecord* record) {
    if (cINetPlayerRegistry* registry = Registry()) registry->PlayerChanged(record);
}

// JoinSide, LeaveSide and SetPilotState write through this pointer, and PublishLocalRecord then
// fetches the record anew. They rely on the registry handing out its own record and not a copy.
sPilotRecord* cRoster::GetPlayerRecord(int32_t playerId) {
    cINetPlayerRegistry* registry = Registry();
    return registry ? registry->GetPlayer(uint32_t(playerId)) : nullptr;
}

sPilotRecord** cRoster::GetPlayers(int32_t* count) {
    // Zeroed first so that a caller looping up to count does nothing without a registry. The array
    // goes back through ReleasePlayers.
    if (count) *count = 0;
    cINetPlayerRegistry* registry = Registry();
    return registry ? registry->GetPlayers(count) : nullptr;
}

void cRoster::ReleasePlayers(sPilotRecord** players) {
    if (cINetPlayerRegistry* registry = Registry()) registry->ReleasePlayers(players);
}

int32_t cRoster::GetPlayersAdded() {
    cINetPlayerRegistry* registry = Registry();
    return registry ? registry->GetJoinCount() : 0;
}

int32_t cRoster::GetPlayersRemoved() {
    cINetPlayerRegistry* registry = Registry();
    return registry ? registry->GetLeaveCount() : 0;
}

int32_t cRoster::GetPlayerUpdates() {
    cINetPlayerRegistry* registry = Registry();
    return registry ? registry->GetChangeCount() : 0;
}

int32_t cRoster::GetPlayerCount() {
    cINetPlayerRegistry* registry = Registry();
    return registry ? registry->GetPlayerCount() : 0;
}

bool cRoster::GetLocalRecord(sPilotRecord** out) {
    if (out) *out = nullptr;
    int32_t id = 0;
    if (!GetLocalPlayerId(&id)) return false;
    sPilotRecord* record = GetPlayerRecord(id);
    if (out) *out = record;
    return record != nullptr;
}

// Has to follow every edit of the local record: it sends the record to the network first and then
// tells the local registry. Without a networker the local half still happens, so true doesn't
// prove that anything was sent.
bool cRoster::PublishLocalRecord() {
    sPilotRecord* record = nullptr;
    if (!GetLocalRecord(&record)) return false;
    if (cINetworker* networker = Networker()) networker->ChangePlayer(record->playerId, record);
    PlayerChanged(record);
    return true;
}

bool cRoster::GetPlayerColor(int32_t index, sColor* out) const {
    // An index outside the loaded colours gives a default sColor, and the result is true all the
    // same.
    if (out) *out = index >= 0 && index < int32_t(mColours.size()) ? mColours[index] : sColor{};
    return true;
}

void cRoster::ShowChat(const cWideText& text) {
    // A sink, once set, takes the text in place of the front end's chat line. With neither present
    // the text is dropped.
    if (mChatSink) {
        mChatSink(text);
    } else if (cFrontEndServices* services = cFrontEndServices::Instance()) {
        services->AddChatLine(text);
    }
}
