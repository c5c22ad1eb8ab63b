#include "Platform/DirectPlay/ProofPacing.h"

#include <algorithm>

#include "Platform/DirectPlay/Link.h"

namespace {
// What the failed joins of the addresses the table had no room for are reported as.
const std::string kOtherAddresses = "addresses not remembered";
}  // namespace

void cDpProofPacing::Reset(uint32_t nowMs) {
    mHeld.clear();
    mTurns.clear();
    mHeldPerAddress.clear();
    mChecksLeft.Reset(nowMs);
    mFailed.clear();
    mOthers = sFailed{};
    mFailedGroups.clear();
    mReports.clear();
    mChecks = 0;
}

bool cDpProofPacing::CheckNow(const sDpLink& link) {
    if (GroupFailed(link.group) || mFailed.count(link.peer) ||
        mFailedGroups.size() >= kDpFailedJoinAddresses)
        return false;
    ++mChecks;
    return true;
}

bool cDpProofPacing::Hold(sDpLink& link) {
    // Players behind one address that never guessed wrong are as many as its connections. Of
    // one that did, the proofs that came first keep their places: a guesser behind a player's
    // address cannot push the player's proof out with later ones.
    auto mine = mHeldPerAddress.find(link.peer);
    if (mine != mHeldPerAddress.end() && mine->second >= kDpHeldProofsPerAddress &&
        mFailed.count(link.peer))
        return false;
    link.proofHeld = true;
    std::deque<sDpLink*>& held = mHeld[link.group];
    if (held.empty()) mTurns.push_back(link.group);
    held.push_back(&link);
    ++mHeldPerAddress[link.peer];
    return true;
}

void cDpProofPacing::Forget(sDpLink& link) {
    if (!link.proofHeld) return;
    link.proofHeld = false;
    auto group = mHeld.find(link.group);
    if (group != mHeld.end()) {
        std::deque<sDpLink*>& held = group->second;
        held.erase(std::remove(held.begin(), held.end(), &link), held.end());
        if (held.empty()) {
            mHeld.erase(group);
            mTurns.remove(link.group);
        }
    }
    auto it = mHeldPerAddress.find(link.peer);
    if (it != mHeldPerAddress.end() && --it->second == 0) mHeldPerAddress.erase(it);
}

bool cDpProofPacing::Holds(const sDpLink& link) const {
    return link.proofHeld;
}

sDpLink* cDpProofPacing::Checkable(const std::deque<sDpLink*>& held, uint32_t nowMs) const {
    for (sDpLink* link : held) {
        if (link->closeWhenSent || link->drop) continue;
        auto failed = mFailed.find(link->peer);
        if (failed != mFailed.end() && int32_t(failed->second.checkFromMs - nowMs) > 0) continue;
        return link;
    }
    return nullptr;
}

sDpLink* cDpProofPacing::Next(uint32_t nowMs) {
    if (mTurns.empty()) return nullptr;
    if (!mChecksLeft.Refill(nowMs)) return nullptr;
    // The groups that never failed first, then the others; each in its turn.
    for (const bool failedGroups : {false, true}) {
        for (auto turn = mTurns.begin(); turn != mTurns.end(); ++turn) {
            if (GroupFailed(*turn) != failedGroups) continue;
            sDpLink* link = Checkable(mHeld[*turn], nowMs);
            if (!link) continue;
            // The group's next proof waits for the others' turns.
            mTurns.splice(mTurns.end(), mTurns, turn);
            Forget(*link);
            mChecksLeft.Take();
            ++mChecks;
            return link;
        }
    }
    return nullptr;
}

void cDpProofPacing::Failed(const sDpLink& link, uint32_t nowMs) {
    const std::string& address = link.peer;
    if (mFailedGroups.size() < kDpFailedJoinAddresses || mFailedGroups.count(link.group))
        mFailedGroups[link.group] = nowMs;
    auto known = mFailed.find(address);
    // No address is pushed out to make room: one that finds the table full is counted with the
    // others the table had no room for.
    sFailed& f = known != mFailed.end()                    ? known->second
                 : mFailed.size() < kDpFailedJoinAddresses ? mFailed[address]
                                                           : mOthers;
    const std::string& name = &f == &mOthers ? kOtherAddresses : address;
    if (f.total != 0 && uint32_t(nowMs - f.lastMs) >= kDpFailedJoinForgetMs) f = sFailed{};
    ++f.total;
    ++f.unreported;
    f.lastMs = nowMs;
    const uint32_t doublings = std::min<uint32_t>(f.total - 1, 16);
    f.checkFromMs =
        nowMs + std::min<uint32_t>(kDpFailedJoinFirstWaitMs << doublings, kDpFailedJoinMostWaitMs);
    if (!f.reported || uint32_t(nowMs - f.reportedMs) >= kDpFailedJoinReportMs)
        Report(name, f, nowMs);
}

void cDpProofPacing::Passed(const sDpLink& link, uint32_t nowMs) {
    // Whoever knows the password has nothing to guess: its group is a player's again.
    mFailedGroups.erase(link.group);
    auto failed = mFailed.find(link.peer);
    if (failed == mFailed.end()) return;
    if (failed->second.unreported != 0) Report(failed->first, failed->second, nowMs);
    mFailed.erase(failed);
}

void cDpProofPacing::Report(const std::string& address, sFailed& f, uint32_t nowMs) {
    mReports.push_back({address, f.unreported, f.total});
    f.unreported = 0;
    f.reported = true;
    f.reportedMs = nowMs;
}

void cDpProofPacing::Tidy(uint32_t nowMs) {
    if (mOthers.unreported != 0 && uint32_t(nowMs - mOthers.reportedMs) >= kDpFailedJoinReportMs)
        Report(kOtherAddresses, mOthers, nowMs);
    for (auto it = mFailed.begin(); it != mFailed.end();) {
        sFailed& f = it->second;
        if (f.unreported != 0 && uint32_t(nowMs - f.reportedMs) >= kDpFailedJoinReportMs)
            Report(it->first, f, nowMs);
        if (f.unreported == 0 && uint32_t(nowMs - f.lastMs) >= kDpFailedJoinForgetMs)
            it = mFailed.erase(it);
        else
            ++it;
    }
    std::erase_if(mFailedGroups, [&](const auto& group) {
        return uint32_t(nowMs - group.second) >= kDpFailedJoinForgetMs;
    });
}

std::vector<cDpProofPacing::sReport> cDpProofPacing::TakeReports() {
    std::vector<sReport> taken;
    taken.swap(mReports);
    return taken;
}
