#pragma once
// The pacing of player creations (the server's, under its loop's lock): all addresses together
// may make kDpJoinBurst players at once, then one each kDpJoinEveryMs, so strangers with the
// password, however many addresses they come from, make players no faster than that. While
// creations wait, the address groups (an IPv4 /24, an IPv6 /64) take turns, each with its
// oldest, so strangers making players in a loop from a network of addresses hold a newcomer
// elsewhere up by their group's turn only, and nobody inherits their debt. When no more may
// wait, the group holding the most gives up its newest for a group that holds fewer.
#include <cstdint>
#include <deque>
#include <list>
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
    // The link's creation waits for its turn; false when it may not (nothing changes). When
    // another group's waiting creation made way for it, that link is given in madeWay (its
    // creation no longer waits), else null.
    bool Hold(sDpLink& link, sDpLink** madeWay);
    void Forget(sDpLink& link);
    // The next waiting creation whose turn it is, its turn taken; null when none.
    sDpLink* Next(uint32_t nowMs);
    uint64_t Made() const { return mMade; }

  private:
    std::map<std::string, std::deque<sDpLink*>> mHeld;  // by address group, oldest first
    std::list<std::string> mTurns;                      // the groups with any, in turn
    std::map<std::string, size_t> mHeldPerAddress;
    size_t mHeldCount = 0;
    cDpTurns mTurnsLeft{kDpJoinBurst, kDpJoinEveryMs};
    uint64_t mMade = 0;
};
