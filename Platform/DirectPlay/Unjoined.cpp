#include "Platform/DirectPlay/Unjoined.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>
#include <map>

#include "Platform/DirectPlay/Link.h"
#include "Platform/DirectPlay/ProofPacing.h"

namespace {

// A connection that has not given the password yet.
bool Unjoined(const sDpLink& l) {
    return l.state != eDpLinkState::kJoined && !l.drop && !l.lingering && !l.closeWhenSent;
}

}  // namespace

std::string DpAddressGroup(const std::string& address) {
    std::array<uint8_t, 16> bytes{};
    if (inet_pton(AF_INET, address.c_str(), bytes.data()) == 1)
        return address.substr(0, address.rfind('.')) + ".0/24";
    if (inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) return address;
    static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(bytes.begin(), bytes.begin() + 12, kMapped)) {
        char text[32];
        std::snprintf(text, sizeof text, "%u.%u.%u.0/24", bytes[12], bytes[13], bytes[14]);
        return text;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", bytes[0] << 8 | bytes[1],
                  bytes[2] << 8 | bytes[3], bytes[4] << 8 | bytes[5], bytes[6] << 8 | bytes[7]);
    return text;
}

void cDpUnjoined::Reset(size_t most) {
    mMost = most;
    mClosed = 0;
}

void cDpUnjoined::Close(cDpIoLoop& loop, sDpLink& link) {
    ++mClosed;
    loop.Drop(link, kDpDropCrowded);
}

sDpLink* cDpUnjoined::ToClose(cDpIoLoop& loop, const cDpProofPacing& proofs,
                              const std::string* address, const sDpLink* newcomer) {
    // By kind: [a failed group's][0: no proof waiting, 1: a proof waiting].
    sDpLink* oldestSilent[2] = {};
    // Per group with proofs waiting: how many, the newest, and when its oldest came (the links
    // are oldest first): of groups that hold as many, the one waiting longest gives way, so a
    // tie falls on no group for its name.
    struct sHeld {
        size_t count = 0;
        sDpLink* newest = nullptr;
        size_t since = 0;
    };
    std::map<std::string, sHeld> held[2];
    size_t at = 0;
    for (auto& entry : loop.Links()) {
        sDpLink& l = *entry;
        ++at;
        if (&l == newcomer || !Unjoined(l) || (address && l.peer != *address)) continue;
        const int kind = proofs.GroupFailed(l.group) ? 0 : 1;
        if (!l.proofHeld) {
            // A failed group's first is the one.
            if (kind == 0) return &l;
            if (!oldestSilent[kind]) oldestSilent[kind] = &l;
            continue;
        }
        sHeld& group = held[kind][l.group];
        if (group.count++ == 0) group.since = at;
        group.newest = &l;
    }
    for (int kind = 0; kind < 2; ++kind) {
        if (oldestSilent[kind]) return oldestSilent[kind];
        const sHeld* most = nullptr;
        for (const auto& [name, group] : held[kind])
            if (!most || group.count > most->count ||
                (group.count == most->count && group.since < most->since))
                most = &group;
        if (most) return most->newest;
    }
    return nullptr;
}

void cDpUnjoined::Accepted(cDpIoLoop& loop, sDpLink& l, const cDpProofPacing& proofs) {
    size_t all = 0, mine = 0;
    for (auto& link : loop.Links()) {
        if (!Unjoined(*link)) continue;
        ++all;
        mine += link->peer == l.peer;
    }
    if (mine > kDpUnjoinedPerAddress) {
        if (sDpLink* oldest = ToClose(loop, proofs, &l.peer, &l)) {
            Close(loop, *oldest);
            --all;
        }
    }
    if (all > mMost)
        if (sDpLink* other = ToClose(loop, proofs, nullptr, &l)) Close(loop, *other);
}

bool cDpUnjoined::NoDescriptor(cDpIoLoop& loop, const cDpProofPacing& proofs) {
    sDpLink* other = ToClose(loop, proofs, nullptr, nullptr);
    if (!other) return false;
    Close(loop, *other);
    return true;
}
