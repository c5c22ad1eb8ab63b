#pragma once
// Our special-effects service: the effects and markers that occupants start and stop, each
// under a handle that stays valid until it is stopped or has run its course, and the two
// screen-tint levels set for every drawn frame. Each named effect runs the emitter the effects
// file gives that name; its particles live on in the world after the effect ends, so a stopped
// effect fades out. Effects that follow an occupant hold a reference on it, so a handle never
// outlives the occupant it points into; when the service holds the last reference, the
// occupant has left the world and its effects end with it.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Include/cIEffectsCanvas.h"
#include "Include/cIEffectsService.h"
#include "Platform/OutsidePlugins/EffectsService/EffectTable.h"

class cISimHost;

inline constexpr int32_t kTintLevels = 16;  // 0..15
// Past this many live particles new ones are not made, which bounds the frame's drawing.
inline constexpr int32_t kMaxParticles = 2000;

class cEffectsService : public cIEffectsService {
  public:
    // Reads the effects file from the folder; without a folder, or with a refused file, effects
    // keep their handles and draw nothing.
    explicit cEffectsService(cISimHost* host, const std::string& folder = {});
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
        const sEmitter* emitter = nullptr;
        uint32_t ageMs = 0;
        float ageS = 0.0f;
        float owed = 0.0f;  // particles due but not yet made
        bool started = false;
        int32_t light = 0;  // the host's light id, 0 for none
    };
    struct sParticle {
        double x, y, z;     // world units
        double vx, vy, vz;  // world units a second
        float ageS;
        const sEmitter* emitter;
    };
    // For the host's drawing and for tests: the live effects by handle, the live particles.
    const std::map<tEffectHandle, sEffect>& Live() const { return mLive; }
    const std::vector<sParticle>& Particles() const { return mParticles; }
    const cEffectTable& Table() const { return mTable; }
    bool LoadTable(const std::string& text);  // false: refused or empty, the table is left empty
    // Where the effect stands in the world now.
    sVector WorldPosition(const sEffect& effect) const;
    int32_t GetFadeLevel() const { return mFade; }
    int32_t GetDarkLevel() const { return mDark; }
    // The colour laid over the picture for these levels: the fade goes to black, the dark level
    // to a deep red; alpha 0 when both are 0.
    static sColour TintFor(int32_t fade, int32_t dark);

  private:
    tEffectHandle Start(sEffect effect);
    void Stop(tEffectHandle handle);
    void End(sEffect& effect);
    void Emit(sEffect& effect, int32_t count);
    bool Orphaned(cIOccupant* occupant) const;
    cIEffectsCanvas* Canvas();
    void Report(const std::string& problem) const;

    cISimHost* mHost;
    std::string mFileName;  // the effects file as the folder names it
    cEffectTable mTable;
    std::map<tEffectHandle, sEffect> mLive;
    std::vector<sParticle> mParticles;
    std::vector<sEffectSprite> mSprites;
    std::minstd_rand mRandom{12345};
    tEffectHandle mLastHandle = 0;
    int32_t mFade = 0;
    int32_t mDark = 0;
};

// The module's plug-in object: answers IID_EffectsServiceFactory and makes the service.
class cEffectsServiceFactory : public cIEffectsServiceFactory {
  public:
    explicit cEffectsServiceFactory(cISimHost* host);
    ~cEffectsServiceFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cIEffectsService** out) override;

  private:
    cISimHost* mHost;
    std::string mFolder;
};
