#pragma once
// One running game of a game mode, driven by the host every frame.
#include <cstdint>

#include "Include/cIPlugin.h"

class cIGameHelper;
class cIOccupant;

// Game states: running, waiting for the front end, seen by the front end; then a result.
inline constexpr int32_t kGameStateRunning = 18;
inline constexpr int32_t kGameStateResultPending = 15;
inline constexpr int32_t kGameStateResultSeen = 16;
inline constexpr int32_t kGameResultAlliedVictory = 2;
inline constexpr int32_t kGameResultAxisVictory = 5;
inline constexpr int32_t kGameResultGameOver = 6;

class cIGame : public cIPlugin {
  public:
    virtual bool BeginFrame() = 0;
    virtual bool UpdateFrame() = 0;
    virtual bool HandleKey(int32_t key) = 0;
    virtual bool IsGameOver() = 0;
    virtual bool SetGameOver(bool over) = 0;  // returns the value set
    virtual bool HasStarted() = 0;
    virtual cIGameHelper* GetHelper() = 0;  // null without a game-helper plug-in
    virtual void PlacePlayer(int32_t reserved, cIOccupant* occupant) = 0;
    virtual bool AreMarkersOn() = 0;
    virtual int32_t GetGameState() = 0;
    virtual int32_t SetGameState(int32_t state) = 0;
    virtual int32_t ReduceAlliedPoints(int32_t amount) = 0;  // the points left
    virtual int32_t ReduceAxisPoints(int32_t amount) = 0;    // the points left
    virtual int32_t GetAlliedPoints() = 0;
    virtual int32_t GetAxisPoints() = 0;
};
