#pragma once
// One flight of the free-flight game mode: it runs the world registry's passes, places the
// local player, passes keys on, watches the end conditions (the free-for-all's limits, the
// map's clock for the other games), and runs the end sequence (bulletin, lone aircraft, fade)
// before handing the result to the game state.
#include <cstdint>
#include <string>

#include "Include/Geometry.h"
#include "Include/cIGame.h"

class cIEffectsService;
class cIGameHelper;
class cILocalUser;
class cIMap;
class cINetworker;
class cIOccupant;
class cIOccupantFactory;
class cISimHost;
class cIWorld;
class cIWorldService;
class cOccupantData;

inline constexpr int kBulletinLines = 200;
inline constexpr int kBulletinChars = 80;

// Values the plug-in keeps for the whole process, from one game to the next.
struct sFreeFlightProcess {
    std::string respawnType = "P51D";  // what the cheat key T creates
    int32_t typeIndex = 0;
    int32_t hopIndex = 0;
    bool bulletinFontSelected = false;
};
sFreeFlightProcess& FreeFlightProcess();

class cFreeFlightGame : public cIGame {
  public:
    explicit cFreeFlightGame(cISimHost* host);
    ~cFreeFlightGame() override;
    cFreeFlightGame(const cFreeFlightGame&) = delete;
    cFreeFlightGame& operator=(const cFreeFlightGame&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool BeginFrame() override;
    bool UpdateFrame() override;
    bool HandleKey(int32_t key) override;
    bool IsGameOver() override { return mGameOver; }
    bool SetGameOver(bool over) override { return mGameOver = over; }
    bool HasStarted() override { return mStarted; }
    cIGameHelper* GetHelper() override { return mHelper; }
    void PlacePlayer(int32_t reserved, cIOccupant* occupant) override;
    bool AreMarkersOn() override { return mMarkersOn; }
    int32_t GetGameState() override { return mState; }
    int32_t SetGameState(int32_t state) override;
    int32_t ReduceAlliedPoints(int32_t amount) override;
    int32_t ReduceAxisPoints(int32_t amount) override;
    int32_t GetAlliedPoints() override { return mAlliedPoints; }
    int32_t GetAxisPoints() override { return mAxisPoints; }

    // For tests: the result field, whether free-for-all, and a bulletin line.
    int32_t GetResult() const { return mResult; }
    bool IsFreeForAll() const { return mFreeForAll; }
    const char* BulletinLine(int index) const;

  private:
    struct sChoice {
        cILocalUser* user;
        cIOccupantFactory* factory;
        const char* typeName;
        cOccupantData* data;
    };

    void Construct();
    bool TakeHelper();
    bool HasResult() const;
    // Placement.
    bool GetChoice(sChoice* choice);
    void PlaceFreeForAll(const sChoice& choice);
    void PlaceEngagement(const sChoice& choice);
    bool NextStartPoint(const char* side, sVector* position, sAspect* rotation);
    bool Occupied(const sVector& position);
    void CreatePlayer(const sChoice& choice, const char* typeName, const GUID& factoryId,
                      uint32_t netId, const sVector& position, const sAspect& rotation);
    void TakeOver(cILocalUser* user, cIOccupant* occupant);
    // Keys.
    void HopView();
    void CycleRespawnType();
    void SpawnRespawnType();
    void TurnSun(int32_t stepAu);
    void ChangeSeat();
    // End of the game.
    void CheckEndConditions();
    int32_t TimeAlarmOfThisGame() const;
    void CheckMapClock();
    void GivePlacings(struct sPilotRecord** players, int32_t count, int32_t multiplier);
    void RunEndSequence();
    void ComposeBulletin();
    const char* GameOverLine() const;
    void CreateLoneAircraft();
    void DrawBulletin();

    cISimHost* mHost;
    bool mGameOver = true;
    cIMap* mMap = nullptr;
    cINetworker* mNetworker = nullptr;
    cIWorldService* mWorldService = nullptr;
    cIGameHelper* mHelper = nullptr;
    bool mStarted = false;
    int32_t mNextStart = 0;
    bool mMarkersOn = false;
    cIWorld* mWorld = nullptr;
    cIEffectsService* mEffects = nullptr;
    int32_t mState = kGameStateRunning;
    int32_t mAlliedPoints = 0;
    int32_t mAxisPoints = 0;
    int32_t mResult = kGameStateRunning;
    char mBulletin[kBulletinLines][kBulletinChars] = {};
    uint32_t mEndStartMs = 0;
    bool mEndStarted = false;
    int32_t mTimeLimitS = 0;
    int32_t mKillLimit = 0;
    bool mFreeForAll = false;
    bool mEnded = false;
    uint32_t mLastCheckMs = 0;
    // Server time at construction: the time alarm is only this game's when it falls due later.
    int32_t mStartServerMs = 0;
};
