#pragma once
// The pacing of player creations (the server's, under its loop's lock): all addresses together
// may make kDpJoinBurst players at once, then one each kDpJoinEveryMs, so strangers with the
// password, however many addresses they come from, make players no faster than that. While
// creations wait, the addresses take turns (each its oldest first), so one that makes players in
// a loop holds a newcomer elsewhere up by its turn only, and nobody inherits its debt.
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Turns.h"

struct sDpLink;

class cDpJoinPacing {
  public:
    void Reset(uint32_t nowMs);
    // True, the turn taken, when a player may be made at once: none waits and one is due.
    bool TakeNow(uint32_t nowMs);
    // The link's creation waits for its turn; false when no more may wait (nothing changes).
    bool Hold(sDpLink& link);
    void Forget(sDpLink& link);
    // The next waiting creation whose turn it is, its turn taken; null when none.
    sDpLink* Next(uint32_t nowMs);
    uint64_t Made() const { return mMade; }

  private:
    std::map<std::string, std::deque<sDpLink*>> mHeld;  // by address, oldest first
    std::deque<std::string> mTurns;                     // the addresses with any, in turn
    size_t mHeldCount = 0;
    cDpTurns mTurnsLeft{kDpJoinBurst, kDpJoinEveryMs};
    uint64_t mMade = 0;
};
