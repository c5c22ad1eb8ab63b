// A front end for the engagement: once the host says the player is in, it asks for the
// engagement map, starts the game with the player in a raider over the airfield's guns, opens
// the throttle, watches the world (flak bursts, the destroyer under way), bails the player out
// and pulls the ripcord, saves the screen at each of those moments and at the end, then ends
// the game; when the game is gone it asks to quit. What it sees is logged.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Include/cIGame.h"
#include "Include/cILocalUser.h"
#include "Include/cIMap.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIOccupantFactory.h"
#include "Include/cISimHost.h"
#include "Include/cIWorld.h"
#include "Include/cIWorldService.h"
#include "Include/OccupantStates.h"
#include "Include/cIAircraftOccupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/integration/Engagement/EngagementApi.h"
#include "tests/integration/StandIns/StandIn.h"

namespace {

constexpr int32_t kInputCount = 128;
constexpr int32_t kInputThrottle = 2;  // +1 closed, -1 open
constexpr int32_t kKeyStartEngine = 'E';
constexpr int32_t kKeyRipcord = 'C';
constexpr int32_t kEngineStartFrame = 5;
// A start or an end the host never completes is a failure, not a hang.
constexpr int32_t kRequestFrames = 100;

class cFlightFrontEnd : public cStandIn<cFakeFrontEnd> {
  public:
    explicit cFlightFrontEnd(cISimHost* host)
        : cStandIn("FrontEnd", {IID_FrontEnd}),
          mHost(host),
          mFlightFrames(standin_setting(kEngagementFrames, 1500)),
          mEjectFrame(standin_setting(kEjectFrame, 600)),
          mInputs(size_t(kInputCount), 0.0f) {
        mInputs[kInputThrottle] = -1.0f;
    }

    bool Update() override { return true; }
    bool HandleInput(int32_t) override { return true; }
    bool IsCoveringScreen() override { return false; }
    void GetInputValues(int32_t* count, float** values) override {
        if (count) *count = kInputCount;
        if (values) *values = mInputs.data();
    }

    bool Draw() override {
        ++mFrames;
        switch (mStage) {
            case eStage::kWaiting:
                break;
            case eStage::kPreparing:
                if (!mPrepare) {
                    mStart = true;
                    Next(eStage::kStarting);
                } else if (Late()) {
                    Fail("the map was never chosen");
                }
                break;
            case eStage::kStarting:
                if (!mStart && mHost->GetGame()) {
                    standin_log("FrontEnd game started");
                    Log("start");
                    LogShip("start");
                    AddRaider();
                    Next(eStage::kFlying);
                } else if (!mStart || Late()) {
                    Fail("the game did not start");
                }
                break;
            case eStage::kFlying:
                // The aircraft takes keys once its first updates have bound its flight model.
                if (cIOccupant* aircraft = Aircraft(); aircraft && mFlown == kEngineStartFrame)
                    aircraft->HandleKey(kKeyStartEngine);
                Watch();
                if (++mFlown < mFlightFrames) break;
                Log("end");
                LogShip("end");
                mHost->SaveScreenPCX(mHost->GetCurrentPath(0), kEndShotFile);
                standin_log("FrontEnd shot saved after %d game frames", mFlown);
                mEnd = true;
                Next(eStage::kEnding);
                break;
            case eStage::kEnding:
                if (!mEnd && !mHost->GetGame()) {
                    standin_log("FrontEnd game ended");
                    Next(eStage::kDone);
                    mHost->RequestQuit(1);
                } else if (Late()) {
                    Fail("the game did not end");
                }
                break;
            case eStage::kDone:
                break;
        }
        return true;
    }

    void SetSoloMode(bool solo) override { standin_log("FrontEnd SetSoloMode %d", int(solo)); }
    bool SetNetworkReady(bool ready) override {
        standin_log("FrontEnd SetNetworkReady %d", int(ready));
        if (ready && mStage == eStage::kWaiting) {
            mHost->SetAutoFlip(true);
            mPrepare = true;
            Next(eStage::kPreparing);
        }
        return true;
    }

    bool GetScenarioToFly(bool* found, int32_t size, char* name, bool* flag) override {
        if (found) *found = true;
        if (flag) *flag = false;
        if (name && size > 0) std::snprintf(name, size_t(size), "%s", kEngagementMap);
        return true;
    }
    bool SelectScenario(bool, const char* name, int32_t) override {
        standin_log("FrontEnd map %s", name ? name : "(null)");
        return true;
    }

    bool SetStartRequest(bool on) override { return mStart = on, true; }
    bool GetStartRequest(bool* on) override { return Get(on, mStart); }
    bool SetEndRequest(bool on) override { return mEnd = on, true; }
    bool GetEndRequest(bool* on) override { return Get(on, mEnd); }
    bool SetPrepareRequest(bool on) override { return mPrepare = on, true; }
    bool GetPrepareRequest(bool* on) override { return Get(on, mPrepare); }
    bool GetUserRequest(bool* on) override { return Get(on, false); }

    // The player's aircraft at the first start point of its side, handed to the local user.
    bool CreatePlayerOccupant() override {
        cIOccupantFactory* factory = FlyableFactory();
        cIMap* map = mHost->GetMap();
        cINetworker* networker = mHost->GetNetworker();
        cILocalUser* user = mHost->GetLocalUser();
        cIWorld* world = World();
        if (!factory || !map || !networker || !user || !world) {
            standin_log("FrontEnd no %s", !factory     ? "flyable factory"
                                          : !map       ? "map"
                                          : !networker ? "networker"
                                          : !user      ? "local user"
                                                       : "world");
            return false;
        }
        const sRoutePoint* start = map->GetRoutePoint("AXIS", 0);
        if (!start) {
            standin_log("FrontEnd no start point");
            return false;
        }
        const uint32_t id = networker->GetNextObjectID();
        const sVector still{0, 0, 0};
        const GUID kind = factory->GetIIDGUID();
        cIOccupant* aircraft =
            world->CreateOccupant(0, kEngagementType, &start->position, &start->angles, &still,
                                  &kind, &kind, id, uint32_t(mHost->GetLocalUserId()));
        if (!aircraft) {
            standin_log("FrontEnd the world made no %s", kEngagementType);
            return false;
        }
        user->SetChosenType(kEngagementType, factory);
        mOccupantId = id;
        user->SetPlayerOccupant(aircraft);
        aircraft->SetShapeDisplay(true);
        standin_log("FrontEnd player occupant %s id %u", kEngagementType, unsigned(id));
        return true;
    }
    bool RemovePlayerOccupant() override {
        if (!mOccupantId) return true;
        const uint32_t id = mOccupantId;
        mOccupantId = 0;
        if (cILocalUser* user = mHost->GetLocalUser()) user->SetPlayerOccupant(nullptr);
        if (cIWorld* world = World()) world->RemoveOccupant(id);
        standin_log("FrontEnd player occupant removed");
        return true;
    }
    bool GetPlayerOccupant(cIOccupant** out) override {
        if (!out) return false;
        *out = Aircraft();
        return true;
    }

    bool IsQueryDialogShown(bool* shown) override { return Get(shown, false); }

  private:
    enum class eStage { kWaiting, kPreparing, kStarting, kFlying, kEnding, kDone };

    static bool Get(bool* out, bool value) {
        if (out) *out = value;
        return true;
    }
    void Next(eStage stage) {
        mStage = stage;
        mStageFrame = mFrames;
    }
    bool Late() const { return mFrames - mStageFrame > kRequestFrames; }
    void Fail(const char* why) {
        standin_log("FrontEnd failed: %s", why);
        Next(eStage::kDone);
        mHost->RequestQuit(1);
    }
    void Log(const char* when) {
        cIOccupant* aircraft = Aircraft();
        const sVector* at = aircraft ? aircraft->GetPosition() : nullptr;
        if (!at) {
            standin_log("FrontEnd %s no occupant", when);
            return;
        }
        standin_log("FrontEnd %s %d %d %d", when, int(at->x), int(at->y), int(at->z));
    }

    // Looks at the world every frame: the first flak shell, the bail-out, the open chute.
    void Watch() {
        cIWorld* world = World();
        if (!world) return;
        // Out at the set frame, or sooner once the hands-off aircraft has sunk to half the
        // height it started at: the game runs by the clock, so on a slow machine each frame is
        // more flying, and a bail-out needs height under it.
        if (mEjectedAt < 0 && (mFlown >= mEjectFrame || Sunk())) {
            mEjectedAt = mFlown;
            Eject();
        }
        if (mEjectedAt >= 0 && mFlown == mEjectedAt + 10) {
            cIOccupant* player = mHost->GetPlayerOccupant();
            if (player && player != Aircraft()) {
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
                standin_log("FrontEnd chute open at frame %d", mFlown);
                mHost->SaveScreenPCX(mHost->GetCurrentPath(0), kChuteShotFile);
            }
        }
        if (ids) world->FreeOccupantList(ids);
        if (shells > 0 && !mFlakSeen) {
            mFlakSeen = true;
            standin_log("FrontEnd flak burst at frame %d", mFlown);
            mHost->SaveScreenPCX(mHost->GetCurrentPath(0), kFlakShotFile);
        }
        mMostShells = std::max(mMostShells, shells);
        if (mFlown + 1 == mFlightFrames) standin_log("FrontEnd most shells %d", mMostShells);
        if (mFlown % 100 == 0) {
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
        // 1000 m up, 3 km north-east of the field, heading south past its guns (the world files
        // occupants on its grid of positive coordinates only).
        const sVector start{2000 * 1024, 1000 * 1024, 3000 * 1024};
        const sAspect south{0, 32760, 0};
        const sVector cruise{0, 0, 100 * 1024};  // 100 m/s ahead
        const GUID kind = factory->GetIIDGUID();
        cIOccupant* raider =
            world->CreateOccupant(0, kRaiderType, &start, &south, &cruise, &kind, &kind,
                                  networker->GetNextObjectID(), uint32_t(mHost->GetLocalUserId()));
        standin_log("FrontEnd raider %s", raider ? "made" : "not made");
        mRaider = raider ? raider->GetNetID() : 0;
    }
    bool Sunk() {
        cIOccupant* aircraft = Aircraft();
        const sVector* at = aircraft ? aircraft->GetPosition() : nullptr;
        if (!at) return false;
        if (mStartHeight < 0) mStartHeight = at->y;
        return at->y < mStartHeight / 2;
    }
    void Eject() {
        void* answer = nullptr;
        cIOccupant* aircraft = Aircraft();
        if (!aircraft || !aircraft->QueryInterface(IID_AircraftOccupant, &answer) || !answer) {
            standin_log("FrontEnd no aircraft to leave");
            return;
        }
        static_cast<cIAircraftOccupant*>(answer)->Eject();
        cIOccupant* player = mHost->GetPlayerOccupant();
        const bool out = player && player != aircraft;
        // A refused bail-out says why it may have been refused: the aircraft's states and height.
        const sVector* at = aircraft->GetPosition();
        standin_log("FrontEnd bailed out: %s (states %08x, height %d)", out ? "yes" : "no",
                    unsigned(aircraft->GetStates()), at ? int(at->y) : 0);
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

    cIOccupant* Aircraft() {
        cIWorld* world = mOccupantId ? World() : nullptr;
        return world ? world->FindOccupant(mOccupantId) : nullptr;
    }
    cIWorld* World() {
        cIWorldService* service = mHost->GetWorldService();
        return service ? service->GetWorld() : nullptr;
    }
    // The first flyable factory that makes the type.
    cIOccupantFactory* FlyableFactory() {
        int32_t count = 0;
        cIOccupantFactory** factories = mHost->GetFlyableFactories(&count);
        for (int32_t i = 0; factories && i < count; ++i) {
            if (factories[i] && factories[i]->HasOccupantType(kEngagementType)) return factories[i];
        }
        return nullptr;
    }

    cISimHost* const mHost;
    const int32_t mFlightFrames;
    const int32_t mEjectFrame;
    int32_t mEjectedAt = -1;    // the frame of the bail-out
    int32_t mStartHeight = -1;  // of the player's aircraft, at its first look
    bool mFlakSeen = false;
    bool mChuteSeen = false;
    int mMostShells = 0;
    uint32_t mRaider = 0;
    std::vector<float> mInputs;
    eStage mStage = eStage::kWaiting;
    int32_t mFrames = 0;
    int32_t mStageFrame = 0;
    int32_t mFlown = 0;
    bool mPrepare = false;
    bool mStart = false;
    bool mEnd = false;
    // The player's aircraft, looked up by id whenever it is needed: the world may remove it
    // (after the bail-out it is no longer anyone's to keep).
    uint32_t mOccupantId = 0;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cFlightFrontEnd>>("FrontEnd", host, folder);
}
