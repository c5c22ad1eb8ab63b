#include "Platform/DirectPlay/ProofPacing.h"

#include <algorithm>

#include "Platform/DirectPlay/Link.h"

namespace {
// What the failed joins of the addresses the table had no room for are reported as.
const std::string kOtherAddresses = "addresses not remembered";
}  // namespace

void cDpProofPacing::Reset(uint32_t nowMs) {
    mHeld.clear();
    mHeldPerAddress.clear();
    mChecksLeft.Reset(nowMs);
    mFailed.clear();
    mOthers = sFailed{};
    mReports.clear();
    mChecks = 0;
}

sDpLink* cDpProofPacing::Hold(sDpLink& link) {
    link.proofHeld = true;
    mHeld.push_back(&link);
    if (++mHeldPerAddress[link.peer] <= kDpHeldProofsPerAddress) return nullptr;
    for (sDpLink* held : mHeld)
        if (held->peer == link.peer) return held;
    return nullptr;
}

void cDpProofPacing::Forget(sDpLink& link) {
    if (!link.proofHeld) return;
    link.proofHeld = false;
    mHeld.remove(&link);
    auto it = mHeldPerAddress.find(link.peer);
    if (it != mHeldPerAddress.end() && --it->second == 0) mHeldPerAddress.erase(it);
}

bool cDpProofPacing::Holds(const sDpLink& link) const {
    return link.proofHeld;
}

sDpLink* cDpProofPacing::Next(uint32_t nowMs) {
    if (mHeld.empty()) return nullptr;
    if (!mChecksLeft.Due(nowMs)) return nullptr;
    for (sDpLink* link : mHeld) {
        if (link->closeWhenSent || link->drop) continue;
        auto failed = mFailed.find(link->peer);
        if (failed != mFailed.end() && int32_t(failed->second.checkFromMs - nowMs) > 0) continue;
        Forget(*link);
        mChecksLeft.Take();
        ++mChecks;
        return link;
    }
    return nullptr;
}

void cDpProofPacing::Failed(const std::string& address, uint32_t nowMs) {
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

void cDpProofPacing::Passed(const std::string& address, uint32_t nowMs) {
    auto failed = mFailed.find(address);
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
}

std::vector<cDpProofPacing::sReport> cDpProofPacing::TakeReports() {
    std::vector<sReport> taken;
    taken.swap(mReports);
    return taken;
}
