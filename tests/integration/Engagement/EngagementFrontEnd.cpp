// A front end for the engagement: once the host says the player is in, it asks for the
// engagement map, starts the game with the player in a raider over the airfield's guns, opens
// the throttle, watches the world (flak bursts, the destroyer under way), bails the player out
// and pulls the ripcord, saves the screen at each of those moments and at the end, then ends
// the game; when the game is gone it asks to quit. What it sees is logged.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Include/FlightModelBuffers.h"
#include "Include/OccupantStates.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIFlightModel.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/Engagement/EngagementApi.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kKeyRipcord = 'C';

constexpr sFlightPlan kEngagementPlan{.type = kEngagementType,
                                      .side = "AXIS",
                                      .framesSetting = kEngagementFrames,
                                      .frames = 1500,
                                      .endShot = kEndShotFile};

class cEngagementFrontEnd : public cFlightFrontEnd {
  public:
    explicit cEngagementFrontEnd(cISimHost* host)
        : cFlightFrontEnd(host, kEngagementPlan), mEjectFrame(standin_setting(kEjectFrame, 600)) {}

  protected:
    const char* MapName() const override { return kEngagementMap; }

    void OnStarted() override {
        LogShip("start");
        AddRaider();
    }

    bool FlyFrame(int32_t flown) override {
        Watch(flown);
        if (flown < mFlightFrames) return false;
        LogShip("end");
        return true;
    }

  private:
    // Looks at the world every frame: the first flak shell, the bail-out, the open chute.
    void Watch(int32_t flown) {
        cIWorld* world = World();
        if (!world) return;
        // Out at the set frame, or sooner once the hands-off aircraft has sunk to half the
        // height above the ground it started at: the game runs by the clock, so on a slow
        // machine each frame is more flying, and a bail-out needs height under it. A refusal
        // may pass (a pilot blacked out by the pull of a dive comes round), so the bail-out is
        // tried again each frame until the pilot is out.
        if (mEjectedAt < 0 && (flown >= mEjectFrame || Sunk()) && Eject()) mEjectedAt = flown;
        if (mEjectedAt >= 0 && flown == mEjectedAt + 10) {
            cIOccupant* player = mHost->GetPlayerOccupant();
            if (player && player != mOccupant) {
                player->HandleKey(kKeyRipcord);
                standin_log("FrontEnd ripcord pulled");
            }
        }
        uint32_t count = 0;
        uint32_t* ids = world->GetAllOccupants(&count);
        int shells = 0;
        for (uint32_t i = 0; ids && i < count; ++i) {
            cIOccupant* o = world->FindOccupant(ids[i]);
            cOccupantData* type = o ? o->GetOccupantData() : nullptr;
            if (!type) continue;
            if (std::strcmp(type->mTypeName, "FLAKSHELL") == 0) ++shells;
            if (!mChuteSeen && std::strcmp(type->mTypeName, "HUMAN") == 0 &&
                (o->GetStates() & kOccAircraftOwnB)) {  // bit 31: its chute is open
                mChuteSeen = true;
                standin_log("FrontEnd chute open at frame %d", flown);
                mHost->SaveScreenPCX(mHost->GetCurrentPath(0), kChuteShotFile);
            }
        }
        if (ids) world->FreeOccupantList(ids);
        if (shells > 0 && !mFlakSeen) {
            mFlakSeen = true;
            standin_log("FrontEnd flak burst at frame %d", flown);
            mHost->SaveScreenPCX(mHost->GetCurrentPath(0), kFlakShotFile);
        }
        mMostShells = std::max(mMostShells, shells);
        if (flown == mFlightFrames) standin_log("FrontEnd most shells %d", mMostShells);
        if (flown % 100 == 0) {
            cIOccupant* raider = world->FindOccupant(mRaider);
            const sVector* at = raider ? raider->GetPosition() : nullptr;
            if (at) standin_log("FrontEnd raider at %d %d %d", int(at->x), int(at->y), int(at->z));
        }
    }
    // The player starts where the game puts its side; a computer raider flies over the field.
    void AddRaider() {
        cIOccupantFactory* factory = FlyableFactory();
        cINetworker* networker = mHost->GetNetworker();
        cIWorld* world = World();
        if (!factory || !networker || !world) return;
        // 1000 m up, 3 km north-east of the field, heading south past its guns.
        constexpr int32_t kField = kTerrainKitFieldM * 1024;
        const sVector start{kField + 2000 * 1024, 1000 * 1024, kField + 3000 * 1024};
        const sAspect south{0, 32760, 0};
        const sVector cruise{0, 0, 100 * 1024};  // 100 m/s ahead
        const GUID kind = factory->GetIIDGUID();
        cIOccupant* raider =
            world->CreateOccupant(0, kRaiderType, &start, &south, &cruise, &kind, &kind,
                                  networker->GetNextObjectID(), uint32_t(mHost->GetLocalUserId()));
        standin_log("FrontEnd raider %s", raider ? "made" : "not made");
        mRaider = raider ? raider->GetNetID() : 0;
    }
    // True once the player is out of the aircraft. The first refusal is logged with what may
    // explain it: the aircraft's states, height and load factor.
    bool Eject() {
        void* answer = nullptr;
        if (!mOccupant || !mOccupant->QueryInterface(IID_AircraftOccupant, &answer) || !answer) {
            if (!mEjectRefused) standin_log("FrontEnd no aircraft to leave");
            mEjectRefused = true;
            return false;
        }
        auto* aircraft = static_cast<cIAircraftOccupant*>(answer);
        const float load = LoadFactor(aircraft);  // the model goes with the pilot
        aircraft->Eject();
        cIOccupant* player = mHost->GetPlayerOccupant();
        const bool out = player && player != mOccupant;
        if (out || !mEjectRefused) {
            const sVector* at = mOccupant->GetPosition();
            standin_log("FrontEnd bailed out: %s (states %08x, height %d, load %.1f g)",
                        out ? "yes" : "no", unsigned(mOccupant->GetStates()), at ? int(at->y) : 0,
                        double(load));
        }
        mEjectRefused = !out;
        return out;
    }
    static float LoadFactor(cIAircraftOccupant* aircraft) {
        cIFlightModel* model = aircraft->GetFlightModel();
        if (!model) return 0.0f;
        sFlightControls* controls = nullptr;
        sFlightState* state = nullptr;
        sAirframeData* airframe = nullptr;
        model->GetBuffers(&controls, &state, &airframe);
        return state ? state->loadNormal : 0.0f;
    }
    // Measured above the ground under it, which rises toward the field's hills.
    bool Sunk() {
        const sVector* at = mOccupant ? mOccupant->GetPosition() : nullptr;
        if (!at) return false;
        const int32_t ground = mHost->GetTerrainHeight(at->x, at->z, mOccupant->GetNetID());
        if (ground == INT32_MIN) return false;  // no ground loaded there yet
        const int64_t above = int64_t(at->y) - ground;
        if (mStartHeight < 0) mStartHeight = above;
        return above < mStartHeight / 2;
    }
    void LogShip(const char* when) {
        cIWorld* world = World();
        uint32_t count = 0;
        uint32_t* ids = world ? world->GetAllOccupants(&count) : nullptr;
        for (uint32_t i = 0; ids && i < count; ++i) {
            cIOccupant* o = world->FindOccupant(ids[i]);
            cOccupantData* type = o ? o->GetOccupantData() : nullptr;
            if (!type || std::strcmp(type->mTypeName, "DESTROYER") != 0) continue;
            const sVector* at = o->GetPosition();
            standin_log("FrontEnd ship %s %d %d %d", when, int(at->x), int(at->y), int(at->z));
        }
        if (ids) world->FreeOccupantList(ids);
    }

    const int32_t mEjectFrame;
    int32_t mEjectedAt = -1;  // the frame of the bail-out
    bool mEjectRefused = false;
    int64_t mStartHeight = -1;  // the player's aircraft's above the ground, at its first look
    bool mFlakSeen = false;
    bool mChuteSeen = false;
    int mMostShells = 0;
    uint32_t mRaider = 0;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cEngagementFrontEnd>>("FrontEnd", host,
                                                                            folder);
}
