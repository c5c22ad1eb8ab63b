#include "Platform/DirectPlay/JoinPacing.h"

#include <algorithm>

#include "Platform/DirectPlay/Link.h"

void cDpJoinPacing::Reset(uint32_t nowMs) {
    mHeld.clear();
    mTurns.clear();
    mHeldCount = 0;
    mTurnsLeft.Reset(nowMs);
    mMade = 0;
}

bool cDpJoinPacing::TakeNow(uint32_t nowMs) {
    if (mHeldCount != 0) return false;
    if (!mTurnsLeft.Due(nowMs)) return false;
    mTurnsLeft.Take();
    ++mMade;
    return true;
}

bool cDpJoinPacing::Hold(sDpLink& link) {
    if (mHeldCount >= kDpHeldJoins) return false;
    std::deque<sDpLink*>& mine = mHeld[link.peer];
    if (mine.size() >= kDpHeldJoinsPerAddress) return false;
    if (mine.empty()) mTurns.push_back(link.peer);
    mine.push_back(&link);
    link.createHeld = true;
    ++mHeldCount;
    return true;
}

void cDpJoinPacing::Forget(sDpLink& link) {
    if (!link.createHeld) return;
    link.createHeld = false;
    auto it = mHeld.find(link.peer);
    if (it == mHeld.end()) return;
    auto at = std::find(it->second.begin(), it->second.end(), &link);
    if (at == it->second.end()) return;
    it->second.erase(at);
    --mHeldCount;
    if (it->second.empty()) {
        mHeld.erase(it);
        auto turn = std::find(mTurns.begin(), mTurns.end(), link.peer);
        if (turn != mTurns.end()) mTurns.erase(turn);
    }
}

sDpLink* cDpJoinPacing::Next(uint32_t nowMs) {
    if (mTurns.empty()) return nullptr;
    if (!mTurnsLeft.Due(nowMs)) return nullptr;
    const std::string address = mTurns.front();
    mTurns.pop_front();
    std::deque<sDpLink*>& mine = mHeld[address];
    sDpLink* link = mine.front();
    mine.pop_front();
    link->createHeld = false;
    --mHeldCount;
    if (mine.empty())
        mHeld.erase(address);
    else
        mTurns.push_back(address);
    mTurnsLeft.Take();
    ++mMade;
    return link;
}
