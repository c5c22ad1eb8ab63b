#pragma once
// The pacing of password checks (the server's, under its loop's lock). The first proof of an
// address group (an IPv4 /24, an IPv6 /64) that gave no wrong password lately is checked at
// once: a player is let in however many strangers wait, and a stranger learns one answer so for
// each network he holds, then his network is one that failed. Every other proof waits for a
// check that all addresses share (kDpProofChecksPerSecond, in bursts up to kDpProofCheckBurst),
// so however many addresses guess from networks that failed, they learn no more than that many
// answers a second. The address groups with waiting proofs take turns, each with its oldest,
// and a group that never gave a wrong password goes before every group that did. Once as many
// groups are remembered for their wrong passwords as the table holds, a group not among them
// waits too, so the answers given at once are bounded in all. An address that gave a wrong
// password holds at most kDpHeldProofsPerAddress of them (a newer one is closed: the older keep
// their places), and its next proof also waits its own time, longer after each failure.
// Failures are counted and reported per address.
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Platform/DirectPlay.h"
#include "Platform/DirectPlay/Turns.h"

struct sDpLink;

class cDpProofPacing {
  public:
    struct sReport {
        std::string address;
        uint32_t since, total;
    };

    void Reset(uint32_t nowMs);
    // True, the check counted, when the link's proof is to be checked at once: neither its group
    // nor its address gave a wrong password lately, and the group could be remembered if it is
    // wrong.
    bool CheckNow(const sDpLink& link);
    // The link's proof waits for its check; false when its address, one that gave a wrong
    // password, already holds as many as it may (nothing changes: the link is to be closed).
    bool Hold(sDpLink& link);
    // The link is closed: its proof no longer waits.
    void Forget(sDpLink& link);
    // The waiting proof whose turn it is and that may be checked now, its check taken; null
    // when none.
    sDpLink* Next(uint32_t nowMs);
    // Whether the link's proof still waits.
    bool Holds(const sDpLink& link) const;
    // Whether an address of the group gave a wrong password lately.
    bool GroupFailed(const std::string& group) const { return mFailedGroups.count(group) != 0; }
    void Failed(const sDpLink& link, uint32_t nowMs);
    void Passed(const sDpLink& link, uint32_t nowMs);
    // Once a second: failures not reported within their minute are; quiet addresses forgotten.
    void Tidy(uint32_t nowMs);
    // What is to be reported (once per call).
    std::vector<sReport> TakeReports();
    bool HasReports() const { return !mReports.empty(); }
    uint64_t Checks() const { return mChecks; }

  private:
    // The failed joins of one address.
    struct sFailed {
        uint32_t total = 0;
        uint32_t unreported = 0;
        uint32_t lastMs = 0;       // the last failure
        uint32_t checkFromMs = 0;  // no proof of the address is checked before
        bool reported = false;
        uint32_t reportedMs = 0;
    };
    void Report(const std::string& address, sFailed& f, uint32_t nowMs);
    // A proof of the group that may be checked now, oldest first; null when none.
    sDpLink* Checkable(const std::deque<sDpLink*>& held, uint32_t nowMs) const;

    std::map<std::string, std::deque<sDpLink*>> mHeld;  // by address group, oldest first
    std::list<std::string> mTurns;                      // the groups with any, in turn
    std::map<std::string, size_t> mHeldPerAddress;
    cDpTurns mChecksLeft{kDpProofCheckBurst, 1000 / kDpProofChecksPerSecond};
    std::map<std::string, sFailed> mFailed;
    // The failures of addresses the full table had no room for, reported together.
    sFailed mOthers;
    // Groups with a wrong password lately: the last one's time. One that finds the table full
    // is not remembered, as its address is not.
    std::map<std::string, uint32_t> mFailedGroups;
    std::vector<sReport> mReports;
    uint64_t mChecks = 0;
};
