// The engagement's front end: the player sits on the engagement map's airfield while a fighter
// scrambles from the runway ahead of it and a raider comes in from the east, each flown by its
// AI pilot from the scripts the test wrote. It watches every AI aircraft and logs when one
// leaves the ground, fires, and is hit, saving the screen at the first two; the flight ends
// a while after the first take-off (or at the frame limit).
#include <map>

#include "Include/InterfaceIds.h"
#include "Include/OccupantStates.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kWu = 1024;                 // world units a metre
constexpr int32_t kOnGroundWu = 5 * kWu;      // wheels on the ground, with room for the gear
constexpr int32_t kAirborneWu = 30 * kWu;     // clearly flying
constexpr int32_t kAfterTakeOffFrames = 600;  // frames flown after the first take-off
constexpr int32_t kScrambleAheadM = 100;
constexpr int32_t kScrambleAsideM = 0;
constexpr int32_t kRaiderEastM = 2200;
constexpr int32_t kRaiderHeightM = 300;

class cEngagementFrontEnd : public cFlightFrontEnd {
  public:
    using cFlightFrontEnd::cFlightFrontEnd;

  protected:
    const char* MapName() const override { return kEngagementMap; }
    bool StartsEngine() const override { return false; }

    void OnStarted() override {
        if (!mOccupant) return;
        const sVector player = *mOccupant->GetPosition();
        const sAspect facing = *mOccupant->GetRotation();
        // On the runway ahead of the player (which faces west), facing the same way.
        sVector runway = player;
        runway.x -= kScrambleAheadM * kWu;
        runway.z += kScrambleAsideM * kWu;
        runway.y = mHost->GetTerrainHeight(runway.x, runway.z, 0);
        Create("P51D", runway, facing, kScrambleMission);
        // High to the east, coming the other way.
        sVector raid = player;
        raid.x += kRaiderEastM * kWu;
        raid.y = mHost->GetTerrainHeight(raid.x, raid.z, 0) + kRaiderHeightM * kWu;
        Create("ZELT", raid, facing, kRaidMission);
    }

    bool FlyFrame(int32_t flown) override {
        Watch();
        if (mTookOffAt < 0 && mTookOff) mTookOffAt = flown;
        if (mTookOffAt >= 0 && flown - mTookOffAt >= kAfterTakeOffFrames) return true;
        return flown >= mFlightFrames;
    }

  private:
    struct sSeen {
        bool grounded = false;
        bool airborne = false;
        bool fired = false;
        bool hit = false;
    };

    void Create(const char* type, const sVector& at, const sAspect& facing, const char* mission) {
        cIWorld* world = World();
        cINetworker* networker = mHost->GetNetworker();
        cIOccupantFactory* factory = FlyableFactory();
        if (!world || !networker || !factory) return;
        const sVector still{0, 0, 0};
        const uint32_t id = networker->GetNextObjectID();
        const GUID kind = factory->GetIIDGUID();
        cIOccupant* made = world->CreateOccupant(0, type, &at, &facing, &still, &kind, &kind, id,
                                                 uint32_t(mHost->GetLocalUserId()));
        if (!made) {
            standin_log("FrontEnd the world made no %s", type);
            return;
        }
        made->SetMissionFile(mission);
        standin_log("FrontEnd AI %s id %u at %d %d %d", type, unsigned(id), int(at.x), int(at.y),
                    int(at.z));
    }

    void Watch() {
        cIWorld* world = World();
        if (!world) return;
        uint32_t count = 0;
        uint32_t* ids = world->GetAllOccupants(&count);
        for (uint32_t i = 0; ids && i < count; ++i) {
            cIOccupant* occupant = world->FindOccupant(ids[i]);
            void* aircraft = nullptr;
            if (!occupant || occupant == mOccupant ||
                !occupant->QueryInterface(IID_AircraftOccupant, &aircraft))
                continue;
            sSeen& seen = mSeen[ids[i]];
            const sVector* at = occupant->GetPosition();
            const int32_t aboveWu = at->y - mHost->GetTerrainHeight(at->x, at->z, ids[i]);
            const uint32_t states = occupant->GetStates();
            if (aboveWu < kOnGroundWu) seen.grounded = true;
            if (seen.grounded && !seen.airborne && aboveWu > kAirborneWu) {
                seen.airborne = true;
                standin_log("FrontEnd AI %u left the ground", unsigned(ids[i]));
                Shot(kEngagementTakeOffShot, mTookOff);
                mTookOff = true;
            }
            if (!seen.fired && (states & kOccFiring)) {
                seen.fired = true;
                standin_log("FrontEnd AI %u fired at %d m above the ground", unsigned(ids[i]),
                            int(aboveWu / kWu));
                Shot(kEngagementFightShot, mFired);
                mFired = true;
            }
            if (!seen.hit && ((states & (kOccDamaged | kOccDead)) || occupant->GetDamage() > 0)) {
                seen.hit = true;
                standin_log("FrontEnd AI %u hit", unsigned(ids[i]));
            }
        }
        if (ids) world->FreeOccupantList(ids);
    }

    // The first time only.
    void Shot(const char* file, bool already) {
        if (already) return;
        mHost->SaveScreenPCX(mHost->GetCurrentPath(0), file);
    }

    std::map<uint32_t, sSeen> mSeen;
    bool mTookOff = false;
    bool mFired = false;
    int32_t mTookOffAt = -1;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cEngagementFrontEnd>>("FrontEnd", host,
                                                                            folder);
}
