// A front end for the engagement: once the host says the player is in, it asks for the
// engagement map, starts the game with the player in a raider over the airfield's guns, opens
// the throttle, watches the world (flak bursts, the destroyer under way), bails the player out
// and pulls the ripcord, saves the screen at each of those moments and at the end, then ends
// the game; when the game is gone it asks to quit. Early on the camera visits the destroyer's
// wake and an aircraft made to smoke and explode beside the player, for their pictures. What
// it sees is logged.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Include/FlightModelBuffers.h"
#include "Include/OccupantStates.h"
#include "Include/cIAircraftOccupant.h"
#include "Include/cIGame.h"
#include "Include/cIGameHelper.h"
#include "Include/cIFlightModel.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/Engagement/EngagementApi.h"
#include "tests/integration/FreeFlight/FlightFrontEnd.h"

namespace {

constexpr int32_t kKeyRipcord = 'C';

// The flight is timed on the game's clock (the base's frame count is not used).
constexpr sFlightPlan kEngagementPlan{
    .type = kEngagementType, .side = "AXIS", .endShot = kEndShotFile};

class cEngagementFrontEnd : public cFlightFrontEnd {
  public:
    explicit cEngagementFrontEnd(cISimHost* host)
        : cFlightFrontEnd(host, kEngagementPlan),
          mEjectS(standin_setting(kEjectSeconds, 7)),
          mFlightS(standin_setting(kEngagementSeconds, 18)) {}

  protected:
    const char* MapName() const override { return kEngagementMap; }

    void OnStarted() override {
        LogShip("start");
        AddRaider();
    }

    bool FlyFrame(int32_t flown) override {
        LookAtEffects(flown);
        const bool last = FlownSeconds() >= mFlightS;
        Watch(flown, last);
        if (!last) return false;
        LogShip("end");
        return true;
    }

  private:
    // The camera's tour of the effects, on the game's clock: to the destroyer, then to an
    // aircraft that is hit, smokes and explodes, then back to the player once the explosion is
    // saved. Each stop comes its time after the one before and no sooner than the second frame
    // after it (one to start what it did, one to draw it), so that on a slow machine, where one
    // frame is a third of a second, each is still drawn before the next.
    enum eTourStop { kToShip, kWakeShot, kHitVictim, kSmokeShot, kExplode, kBack, kTourStops };
    static constexpr double kTourAfterS[kTourStops] = {0.5, 1.0, 0.1, 0.7, 0.1, 0.3};
    static constexpr int32_t kDrawnAfterFrames = 2;
    // The explosion is saved a tenth of a second of game time after it began: timed by frames,
    // a slow machine's picture would come when the fireball has burnt out.
    static constexpr double kExplosionShotS = 0.1;
    // The ripcord is pulled this long after the bail-out.
    static constexpr double kRipcordAfterS = 0.15;

    cIGameHelper* Helper() {
        cIGame* game = mHost->GetGame();
        return game ? game->GetHelper() : nullptr;
    }
    // The camera rides `metres` from the occupant, turned from the game's view angles by
    // `turn`: from the side, so that what trails behind the occupant is seen along its length.
    void Follow(uint32_t id, float metres, sAspect turn) {
        cIGameHelper* helper = Helper();
        if (!helper || !id) return;
        if (!mAnglesSaved) {
            mSavedAngles = helper->GetViewAngles();
            mAnglesSaved = true;
        }
        const sAspect angles{mSavedAngles.pitch + turn.pitch, mSavedAngles.heading + turn.heading,
                             mSavedAngles.roll + turn.roll};
        helper->SetViewAngles(&angles);
        helper->SetFollowedOccupant(id);
        helper->SetCameraDistance(metres);
    }
    void Shot(const char* file) {
        mHost->SaveScreenPCX(mHost->GetCurrentPath(0), file);
        standin_log("FrontEnd saved %s", file);
    }
    void LookAtEffects(int32_t flown) {
        cIWorld* world = World();
        if (!world) return;
        cIOccupant* victim = mVictim ? world->FindOccupant(mVictim) : nullptr;
        const bool due = mTourStop < kTourStops &&
                         FlownSeconds() - mStopAtS >= kTourAfterS[mTourStop] &&
                         flown >= mStopAtFrame + kDrawnAfterFrames &&
                         (mTourStop != kBack || mExplosionSaved || !mVictim);
        if (due) {
            mStopAtS = FlownSeconds();
            mStopAtFrame = flown;
        }
        switch (due ? mTourStop++ : kTourStops) {
            case kToShip:
                Follow(mShip, 200.0f, {-4096, 12288, 0});  // 22 degrees down, 67 round
                break;
            case kWakeShot:
                if (mShip) Shot(kWakeShotFile);
                AddVictim();
                Follow(mVictim, 60.0f, {-1820, 14336, 0});  // 10 degrees down, 79 round
                break;
            case kHitVictim:
                if (victim) victim->SetState(kOccDamaged, true);
                break;
            case kSmokeShot:
                if (victim) Shot(kSmokeShotFile);
                break;
            case kExplode:
                if (victim) victim->SetState(kOccExploding, true);
                mExplodedAt = flown;
                mExplodedAtS = FlownSeconds();
                break;
            case kBack:
                if (cIOccupant* player = mHost->GetPlayerOccupant())
                    Follow(player->GetNetID(), 20.0f, {0, 0, 0});
                break;
            default:
                break;
        }
        if (mExplodedAt >= 0 && !mExplosionSaved) {
            const double since = FlownSeconds() - mExplodedAtS;
            if (flown >= mExplodedAt + kDrawnAfterFrames && since >= kExplosionShotS) {
                mExplosionSaved = true;
                if (mVictim) Shot(kExplosionShotFile);
                standin_log("FrontEnd explosion seen %.2f s and %d frames after it began", since,
                            flown - mExplodedAt);
            }
        }
    }
    // An aircraft 300 m beside the player, flying the same way, for the smoke and explosion.
    void AddVictim() {
        const sVector* at = mOccupant ? mOccupant->GetPosition() : nullptr;
        if (!at) return;
        const sVector start{at->x + 300 * 1024, at->y, at->z};
        const sAspect* turn = mOccupant->GetRotation();
        cIOccupant* victim = AddAircraft(start, turn ? *turn : sAspect{0, 0, 0});
        mVictim = victim ? victim->GetNetID() : 0;
    }
    // A computer aircraft of the raiders' type at 100 m/s ahead; null when it cannot be made.
    cIOccupant* AddAircraft(const sVector& start, const sAspect& angles) {
        cIOccupantFactory* factory = FlyableFactory();
        cINetworker* networker = mHost->GetNetworker();
        cIWorld* world = World();
        if (!factory || !networker || !world) return nullptr;
        const sVector cruise{0, 0, 100 * 1024};
        const GUID kind = factory->GetIIDGUID();
        return world->CreateOccupant(0, kRaiderType, &start, &angles, &cruise, &kind, &kind,
                                     networker->GetNextObjectID(),
                                     uint32_t(mHost->GetLocalUserId()));
    }
    // Looks at the world every frame: the first flak shell, the bail-out, the open chute.
    void Watch(int32_t flown, bool last) {
        cIWorld* world = World();
        if (!world) return;
        // Out at the set time, or sooner once the hands-off aircraft has sunk to half the
        // height above the ground it started at: a bail-out needs height under it. A refusal
        // may pass (a pilot blacked out by the pull of a dive comes round), so the bail-out is
        // tried again each frame until the pilot is out.
        if (mEjectedAtS < 0 && (FlownSeconds() >= mEjectS || Sunk()) && Eject())
            mEjectedAtS = FlownSeconds();
        if (mEjectedAtS >= 0 && !mRipcordPulled && FlownSeconds() >= mEjectedAtS + kRipcordAfterS) {
            mRipcordPulled = true;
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
        if (last) standin_log("FrontEnd most shells %d", mMostShells);
        if (flown % 100 == 0) {
            cIOccupant* raider = world->FindOccupant(mRaider);
            const sVector* at = raider ? raider->GetPosition() : nullptr;
            if (at) standin_log("FrontEnd raider at %d %d %d", int(at->x), int(at->y), int(at->z));
        }
    }
    // The player starts where the game puts its side; a computer raider flies over the field.
    void AddRaider() {
        // 1000 m up, 3 km north-east of the field, heading south past its guns.
        constexpr int32_t kField = kTerrainKitFieldM * 1024;
        cIOccupant* raider =
            AddAircraft({kField + 2000 * 1024, 1000 * 1024, kField + 3000 * 1024}, {0, 32760, 0});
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
            mShip = o->GetNetID();
        }
        if (ids) world->FreeOccupantList(ids);
    }

    const double mEjectS, mFlightS;
    double mEjectedAtS = -1.0;  // the game time of the bail-out
    bool mRipcordPulled = false;
    int mTourStop = 0;      // the next stop of the camera's tour
    double mStopAtS = 0.0;  // the game time and frame of its last stop
    int32_t mStopAtFrame = -kDrawnAfterFrames;
    bool mEjectRefused = false;
    int64_t mStartHeight = -1;  // the player's aircraft's above the ground, at its first look
    bool mFlakSeen = false;
    bool mChuteSeen = false;
    int mMostShells = 0;
    uint32_t mRaider = 0;
    uint32_t mShip = 0;             // the destroyer
    sAspect mSavedAngles{0, 0, 0};  // the game's view angles, before the camera's tour
    bool mAnglesSaved = false;
    int32_t mExplodedAt = -1;   // the frame the victim was made to explode
    double mExplodedAtS = 0.0;  // and the game time
    bool mExplosionSaved = false;
    uint32_t mVictim = 0;  // the aircraft that smokes and explodes for the pictures
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cEngagementFrontEnd>>("FrontEnd", host,
                                                                            folder);
}
