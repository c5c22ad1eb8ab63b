#include "Platform/OutsidePlugins/EffectsService/EffectsService.h"

#include <algorithm>
#include <new>

#include "Include/PluginEntry.h"
#include "Include/cIOccupant.h"
#include "Include/cISimHost.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cEffectsServiceFactory>(host, pluginFolder);
}

namespace {

constexpr int32_t kMatrixOne = 4096;
constexpr float kMsPerSecond = 1000.0f;

}  // namespace

cEffectsService::cEffectsService(cISimHost* host) : mHost(host) {
    mOwner = host;
}

cEffectsService::~cEffectsService() {
    StopAll();
}

int32_t cEffectsService::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_EffectsService, IID_Plugin});
}

tEffectHandle cEffectsService::Start(sEffect effect) {
    // Handles are never reused, so a stale handle can only miss.
    const tEffectHandle handle = ++mLastHandle;
    if (effect.occupant) effect.occupant->AddRef();
    mLive.emplace(handle, std::move(effect));
    return handle;
}

void cEffectsService::Stop(tEffectHandle handle) {
    auto found = mLive.find(handle);
    if (found == mLive.end()) return;
    cIOccupant* occupant = found->second.occupant;
    mLive.erase(found);
    if (occupant) occupant->Release();
}

void cEffectsService::StopAll() {
    std::map<tEffectHandle, sEffect> live;
    live.swap(mLive);
    for (auto& [handle, effect] : live) {
        if (effect.occupant) effect.occupant->Release();
    }
}

tEffectHandle cEffectsService::StartMarker(int32_t kind, const sVector* position,
                                           cIOccupant* occupant, const sVector* offset) {
    sEffect effect;
    effect.kind = kind;
    effect.occupant = occupant;
    const sVector* at = occupant ? offset : position;
    if (at) effect.position = *at;
    return Start(std::move(effect));
}

tEffectHandle cEffectsService::StartEffect(const char* name, const sVector* position,
                                           cIOccupant* occupant) {
    sEffect effect;
    effect.name = name ? name : "";
    effect.occupant = occupant;
    if (position) effect.position = *position;
    return Start(std::move(effect));
}

void cEffectsService::Step() {
    const float frameS = mHost ? mHost->GetFrameSeconds() : 0.0f;
    const uint32_t stepMs = frameS > 0.0f && frameS < 10.0f ? uint32_t(frameS * kMsPerSecond) : 0;
    for (auto& [handle, effect] : mLive) effect.ageMs += stepMs;
}

void cEffectsService::Draw() {
    // The tints are set anew for every drawn frame.
    mFade = 0;
    mDark = 0;
}

void cEffectsService::SetFadeLevel(int32_t level) {
    mFade = std::clamp(level, 0, kTintLevels - 1);
}

void cEffectsService::SetDarkLevel(int32_t level) {
    mDark = std::clamp(level, 0, kTintLevels - 1);
}

sVector cEffectsService::WorldPosition(const sEffect& effect) const {
    if (!effect.occupant) return effect.position;
    const sVector* at = effect.occupant->GetPosition();
    const sMatrix* m = effect.occupant->GetTransform();
    if (!at) return effect.position;
    if (!m)
        return {at->x + effect.position.x, at->y + effect.position.y, at->z + effect.position.z};
    const int64_t x = effect.position.x, y = effect.position.y, z = effect.position.z;
    return {at->x + int32_t((m->r[0] * x + m->r[3] * y + m->r[6] * z) / kMatrixOne),
            at->y + int32_t((m->r[1] * x + m->r[4] * y + m->r[7] * z) / kMatrixOne),
            at->z + int32_t((m->r[2] * x + m->r[5] * y + m->r[8] * z) / kMatrixOne)};
}

cEffectsServiceFactory::~cEffectsServiceFactory() {
    PluginEntryForget(this);
}

int32_t cEffectsServiceFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_EffectsServiceFactory, IID_Plugin});
}

bool cEffectsServiceFactory::Create(cIEffectsService** out) {
    if (!out) return false;
    *out = new (std::nothrow) cEffectsService(mHost);
    return *out != nullptr;
}
