#pragma once
// Which whole-world draws go first. A draw is a first one when its player's name has drawn no
// world before in this server run (a rejoin under a name that drew, a "ready" said again and
// any later draw are repeated ones). First draws go ahead of every repeated one, and outside
// the dump allowance all players share, paced by their own reading alone: a newcomer's world
// never waits behind strangers who draw worlds over and over. Names cost a stranger nothing,
// so an address group (an IPv4 /24, an IPv6 /64) has one such draw at a time, and a first draw
// of the group within kFirstDrawAgainMs of the end of its last one takes the shared allowance
// (still ahead of the repeated ones); so does every first draw while the shared allowance owes
// more than its burst, so what all addresses draw stays bounded together. A first draw is
// charged to the shared allowance all the same: repeated draws pay for it. A repeated draw that
// has waited for the first ones takes turns with them (NetServer::ContinueDumps).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_set>

enum class eDraw : uint8_t {
    kRepeated,
    kFirst,      // ahead of repeated draws, within the shared allowance
    kFirstFree,  // ahead of repeated draws, paced by its reading alone
};

inline constexpr uint32_t kFirstDrawAgainMs = 3000;
// Names remembered at most; the longest remembered are forgotten first (a forgotten name is
// worth no more to a stranger than a new one).
inline constexpr size_t kMaxDrawnNames = 4096;

class cFirstDraws {
  public:
    // A player of this name, from this address group, begins to draw the world; sharedOwesMuch:
    // the shared dump allowance owes more than its burst.
    eDraw Begin(const std::string& name, const std::string& group, uint32_t nowMs,
                bool sharedOwesMuch);
    // Its draw ended (whole or not).
    void End(const std::string& group, eDraw draw, uint32_t nowMs);

  private:
    struct sGroup {
        bool freeUnderWay = false;
        bool ended = false;
        uint32_t endedMs = 0;
    };
    // Lets go of the groups with no free draw under way whose last first draw ended long ago.
    void Tidy(uint32_t nowMs);

    std::unordered_set<std::string> mNames;
    std::deque<std::string> mNamesInOrder;  // oldest first
    std::map<std::string, sGroup> mGroups;
};
