#pragma once
// The connections that have not given the password yet (the server's, under its loop's lock):
// at most kDpMaxUnjoined of them (fewer when the process may open fewer descriptors),
// kDpUnjoinedPerAddress of one address. Past either, and whenever the system has no descriptor
// for a new connection, one of them is closed so that the newcomer gets in. Never a newer one of
// an address group that gave no wrong password for an older one of a group that did: first a
// failed group's, then the others'; of either, first the oldest with no proof waiting (it has
// not even answered the challenge), then the newest proof of the group that holds the most (the
// older ones keep their turns, and a lone player's proof outlives a crowd's; of groups holding
// as many, the one whose oldest has waited longest).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/DirectPlay.h"

struct sDpLink;
class cDpIoLoop;
class cDpProofPacing;

class cDpUnjoined {
  public:
    // Room for this many at most.
    void Reset(size_t most);
    // A new connection, its peer and group known: those that make way for it are closed.
    void Accepted(cDpIoLoop& loop, sDpLink& link, const cDpProofPacing& proofs);
    // The system has no descriptor for a new connection: true when one was closed for room.
    bool NoDescriptor(cDpIoLoop& loop, const cDpProofPacing& proofs);
    // Closes a connection not joined to make room (counted).
    void Close(cDpIoLoop& loop, sDpLink& link);
    uint64_t Closed() const { return mClosed; }

  private:
    // The one to close: of this address only when given; never the newcomer.
    static sDpLink* ToClose(cDpIoLoop& loop, const cDpProofPacing& proofs,
                            const std::string* address, const sDpLink* newcomer);

    size_t mMost = kDpMaxUnjoined;
    uint64_t mClosed = 0;
};
