/*
 * Rations player creations: TakeNow grants one at once, Hold queues a link under its address
 * group, and Next hands out the oldest link of the group at the head of mTurns. Links leave the
 * queues singly through Forget, which keeps the counts, the turns and createHeld in step. The
 * queues hold bare pointers, so a link must be forgotten before it is freed.
 */
#include "Platform/DirectPlay/JoinPacing.h"

#include <algorithm>

#include "Platform/DirectPlay/Link.h"

void cDpJoinPacing::Reset(uint32_t nowMs) {
    mHeld.clear();
    mTurns.clear();
    mHeldPerAddress.clear();
    mHeldCount = 0;
    mTurnsLeft.Reset(nowMs);
    mMade = 0;
}

bool cDpJoinPacing::TakeNow(uint32_t nowMs) {
    // Those already waiting go first, even when a turn is free.
    if (mHeldCount != 0) return false;
    if (!mTurnsLeft.Refill(nowMs)) return false;
    mTurnsLeft.Take();
    ++mMade;
    return true;
}

bool cDpJoinPacing::Hold(sDpLink& link, sDpLink** madeWay) {
    *madeWay = nullptr;
    auto mine = mHeldPerAddress.find(link.peer);
    if (mine != mHeldPerAddress.end() && mine->second >= kDpHeldJoinsPerAddress) return false;
    if (mHeldCount >= kDpHeldJoins) {
        auto most = std::max_element(mHeld.begin(), mHeld.end(), [](const auto& a, const auto& b) {
            return a.second.size() < b.second.size();
        });
        auto ours = mHeld.find(link.group);
        const size_t held = ours == mHeld.end() ? 0 : ours->second.size();
        // Room is made only if the other group still holds no fewer than ours afterwards: with 2
        // of ours, a group of 3 keeps its place, while one of 4 gives up a link and both end at 3.
        if (most == mHeld.end() || most->second.size() <= held + 1) return false;
        sDpLink* newest = most->second.back();
        Forget(*newest);
        *madeWay = newest;
    }
    std::deque<sDpLink*>& group = mHeld[link.group];
    if (group.empty()) mTurns.push_back(link.group);
    group.push_back(&link);
    ++mHeldPerAddress[link.peer];
    link.createHeld = true;
    ++mHeldCount;
    return true;
}

void cDpJoinPacing::Forget(sDpLink& link) {
    if (!link.createHeld) return;
    link.createHeld = false;
    auto it = mHeld.find(link.group);
    if (it == mHeld.end()) return;
    auto at = std::find(it->second.begin(), it->second.end(), &link);
    if (at == it->second.end()) return;
    it->second.erase(at);
    --mHeldCount;
    if (auto mine = mHeldPerAddress.find(link.peer);
        mine != mHeldPerAddress.end() && --mine->second == 0)
        mHeldPerAddress.erase(mine);
    if (it->second.empty()) {
        mHeld.erase(it);
        mTurns.remove(link.group);
    }
}

sDpLink* cDpJoinPacing::Next(uint32_t nowMs) {
    if (mTurns.empty()) return nullptr;
    if (!mTurnsLeft.Refill(nowMs)) return nullptr;
    // The group's next creation waits for the others' turns.
    mTurns.splice(mTurns.end(), mTurns, mTurns.begin());
    // The splice put the chosen group last. Its queue cannot be empty, since Forget removes a
    // group along with its last link.
    sDpLink* link = mHeld[mTurns.back()].front();
    Forget(*link);
    mTurnsLeft.Take();
    ++mMade;
    return link;
}
