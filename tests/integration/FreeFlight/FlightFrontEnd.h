#pragma once
// A front end that flies: once the host says the player is in, it asks for the map, starts
// the game with the player in an aircraft of the data kit at the map's first start point of
// its side, opens the throttle and starts the engine, and after the frames set in the settings
// file saves the screen and ends the game; when the game is gone it asks to quit. Everything it
// sees is logged, the aircraft's positions included. Variants change the map, the flight plan
// and what happens while the game runs. A setting (kStandInDrawDelayMs) makes each of its frames
// slow, as on a loaded machine.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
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
#include "tests/integration/FreeFlight/FreeFlightApi.h"
#include "tests/integration/StandIns/StandIn.h"

inline constexpr int32_t kInputCount = 128;
inline constexpr int32_t kInputThrottle = 2;  // +1 closed, -1 open
inline constexpr int32_t kInputHat = 6;       // below 0 centred; else the view turns
inline constexpr int32_t kKeyStartEngine = 'E';
inline constexpr int32_t kEngineStartFrame = 5;
// A start or an end the host never completes is a failure, not a hang.
inline constexpr int32_t kRequestFrames = 100;

// The aircraft type the player flies, the side whose first start point it takes, the setting
// that holds the game frames to fly (and their number when it is not set) and the screen shot
// saved in the last frame.
struct sFlightPlan {
    const char* type = kFlightType;
    const char* side = "ALLIED";
    const char* framesSetting = kFlightFrames;
    int32_t frames = 150;
    const char* endShot = kFlightShotFile;
};

class cFlightFrontEnd : public cStandIn<cFakeFrontEnd> {
  public:
    explicit cFlightFrontEnd(cISimHost* host, const sFlightPlan& plan = {})
        : cStandIn("FrontEnd", {IID_FrontEnd}),
          mHost(host),
          mFlightFrames(standin_setting(plan.framesSetting, plan.frames)),
          mPlan(plan),
          mDrawDelay(std::clamp(standin_setting(kStandInDrawDelayMs, 0), 0, 1000)),
          mInputs(size_t(kInputCount), 0.0f) {
        mInputs[kInputThrottle] = -1.0f;
        mInputs[kInputHat] = -1.0f;
    }

    bool Update() override { return true; }
    bool HandleInput(int32_t) override { return true; }
    bool IsCoveringScreen() override { return false; }
    void GetInputValues(int32_t* count, float** values) override {
        if (count) *count = kInputCount;
        if (values) *values = mInputs.data();
    }

    bool Draw() override {
        if (mDrawDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(mDrawDelay));
        ++mFrames;
        mOccupant = Aircraft();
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
                    OnStarted();
                    Next(eStage::kFlying);
                } else if (!mStart || Late()) {
                    Fail("the game did not start");
                }
                break;
            case eStage::kFlying:
                // The aircraft takes keys once its first updates have bound its flight model.
                if (mOccupant && mFlown == kEngineStartFrame && StartsEngine())
                    mOccupant->HandleKey(kKeyStartEngine);
                mFlownS += double(mHost->GetFrameSeconds());
                if (!FlyFrame(++mFlown)) break;
                Log("end");
                mHost->SaveScreenPCX(mHost->GetCurrentPath(0), mPlan.endShot);
                standin_log("FrontEnd shot saved after %d game frames (%.1f s)", mFlown, mFlownS);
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
        if (name && size > 0) std::snprintf(name, size_t(size), "%s", MapName());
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
        const sRoutePoint* start = map->GetRoutePoint(mPlan.side, 0);
        if (!start) {
            standin_log("FrontEnd no start point");
            return false;
        }
        const uint32_t id = networker->GetNextObjectID();
        const sVector still{0, 0, 0};
        const GUID kind = factory->GetIIDGUID();
        mOccupant = world->CreateOccupant(0, mPlan.type, &start->position, &start->angles, &still,
                                          &kind, &kind, id, uint32_t(mHost->GetLocalUserId()));
        if (!mOccupant) {
            standin_log("FrontEnd the world made no %s", mPlan.type);
            return false;
        }
        mOccupantId = id;
        user->SetChosenType(mPlan.type, factory);
        user->SetPlayerOccupant(mOccupant);
        mOccupant->SetShapeDisplay(true);
        standin_log("FrontEnd player occupant %s id %u", mPlan.type, unsigned(id));
        return true;
    }
    bool RemovePlayerOccupant() override {
        if (!mOccupantId) return true;
        const uint32_t id = mOccupantId;
        mOccupant = nullptr;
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

  protected:
    // What a variant of the flight changes: the map, what happens once the game runs, and
    // when the flight ends (true: save the shot and end the game after this frame).
    virtual const char* MapName() const { return kFlightMap; }
    virtual void OnStarted() {}
    virtual bool StartsEngine() const { return true; }
    virtual bool FlyFrame(int32_t flown) { return flown >= mFlightFrames; }

    // The game's time since the flight began: each frame steps the game by the time it took,
    // so what is timed by it happens alike on a fast machine and a slow one.
    double FlownSeconds() const { return mFlownS; }

    // The stick, throttle and pedal values the aircraft reads (-1 .. 1).
    void SetInput(int32_t index, float value) {
        if (index >= 0 && index < kInputCount) mInputs[size_t(index)] = value;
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
            if (factories[i] && factories[i]->HasOccupantType(mPlan.type)) return factories[i];
        }
        return nullptr;
    }

    // An AI aircraft of the type at the place, flying the mission; its id, or 0.
    uint32_t CreateAI(const char* type, const sVector& at, const sAspect& facing,
                      const char* mission) {
        cIWorld* world = World();
        cINetworker* networker = mHost->GetNetworker();
        cIOccupantFactory* factory = FlyableFactory();
        if (!world || !networker || !factory) return 0;
        const sVector still{0, 0, 0};
        const uint32_t id = networker->GetNextObjectID();
        const GUID kind = factory->GetIIDGUID();
        cIOccupant* made = world->CreateOccupant(0, type, &at, &facing, &still, &kind, &kind, id,
                                                 uint32_t(mHost->GetLocalUserId()));
        if (!made) {
            standin_log("FrontEnd the world made no %s", type);
            return 0;
        }
        made->SetMissionFile(mission);
        standin_log("FrontEnd AI %s id %u at %d %d %d", type, unsigned(id), int(at.x), int(at.y),
                    int(at.z));
        return id;
    }

    // Saves the screen the first time only.
    void ShotOnce(const char* file, bool* taken) {
        if (*taken) return;
        *taken = true;
        mHost->SaveScreenPCX(mHost->GetCurrentPath(0), file);
    }

    cISimHost* const mHost;
    const int32_t mFlightFrames;
    const sFlightPlan mPlan;
    const int32_t mDrawDelay;  // milliseconds slept in each frame drawn
    // The player's aircraft as the world had it at the start of this frame: the world may
    // remove it (once bailed out of, or when the game ends), so it is looked up by id.
    cIOccupant* mOccupant = nullptr;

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
        const sVector* at = mOccupant ? mOccupant->GetPosition() : nullptr;
        if (!at) {
            standin_log("FrontEnd %s no occupant", when);
            return;
        }
        standin_log("FrontEnd %s %d %d %d", when, int(at->x), int(at->y), int(at->z));
    }

    cIOccupant* Aircraft() {
        cIWorld* world = mOccupantId ? World() : nullptr;
        return world ? world->FindOccupant(mOccupantId) : nullptr;
    }

    uint32_t mOccupantId = 0;
    std::vector<float> mInputs;
    eStage mStage = eStage::kWaiting;
    int32_t mFrames = 0;
    int32_t mStageFrame = 0;
    int32_t mFlown = 0;
    double mFlownS = 0.0;
    bool mPrepare = false;
    bool mStart = false;
    bool mEnd = false;
};
