#pragma once
// Our special-effects service: the effects and markers that occupants start and stop, each
// under a handle that stays valid until it is stopped, and the two screen-tint levels set for
// every drawn frame. Effects that follow an occupant hold a reference on it, so a handle never
// outlives the occupant it points into.
#include <cstdint>
#include <map>
#include <string>

#include "Include/cIEffectsService.h"

class cISimHost;

inline constexpr int32_t kTintLevels = 16;  // 0..15

class cEffectsService : public cIEffectsService {
  public:
    explicit cEffectsService(cISimHost* host);
    ~cEffectsService() override;
    cEffectsService(const cEffectsService&) = delete;
    cEffectsService& operator=(const cEffectsService&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    void StopAll() override;
    void Step() override;
    void Draw() override;
    tEffectHandle StartMarker(int32_t kind, const sVector* position, cIOccupant* occupant,
                              const sVector* offset) override;
    void StopMarker(tEffectHandle marker) override { Stop(marker); }
    tEffectHandle StartEffect(const char* name, const sVector* position,
                              cIOccupant* occupant) override;
    void StopEffect(tEffectHandle effect) override { Stop(effect); }
    void SetFadeLevel(int32_t level) override;
    void SetDarkLevel(int32_t level) override;

    struct sEffect {
        std::string name;                // empty for a marker
        int32_t kind = 0;                // a marker's kind
        sVector position = {0, 0, 0};    // world position, or offset in the occupant's frame
        cIOccupant* occupant = nullptr;  // one reference while set
        uint32_t ageMs = 0;
    };
    // For the host's drawing and for tests: the live effects by handle.
    const std::map<tEffectHandle, sEffect>& Live() const { return mLive; }
    // Where the effect stands in the world now.
    sVector WorldPosition(const sEffect& effect) const;
    int32_t GetFadeLevel() const { return mFade; }
    int32_t GetDarkLevel() const { return mDark; }

  private:
    tEffectHandle Start(sEffect effect);
    void Stop(tEffectHandle handle);

    cISimHost* mHost;
    std::map<tEffectHandle, sEffect> mLive;
    tEffectHandle mLastHandle = 0;
    int32_t mFade = 0;
    int32_t mDark = 0;
};

// The module's plug-in object: answers IID_EffectsServiceFactory and makes the service.
class cEffectsServiceFactory : public cIEffectsServiceFactory {
  public:
    explicit cEffectsServiceFactory(cISimHost* host) : mHost(host) { mOwner = host; }
    ~cEffectsServiceFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cIEffectsService** out) override;

  private:
    cISimHost* mHost;
};
