/*
 * Sorts each world draw into repeated, first or first free, from the names remembered and its
 * address group's state. The answer Begin gave must be handed back to End, which starts the
 * group's waiting time.
 */
#include "MatchServer/Core/FirstDraws.h"

#include <algorithm>

eDraw cFirstDraws::Begin(const std::string& name, const std::string& group, uint32_t nowMs,
                         bool sharedOwesMuch) {
    // Tidied before the group is read, so an end 3000 ms old no longer denies a free draw.
    Tidy(nowMs);
    if (mNames.count(name)) return eDraw::kRepeated;
    if (mNames.size() >= kMaxDrawnNames) {
        mNames.erase(mNamesInOrder.front());
        mNamesInOrder.pop_front();
    }
    mNames.insert(name);
    mNamesInOrder.push_back(name);
    sGroup& g = mGroups[group];
    if (sharedOwesMuch || g.freeUnderWay || g.ended) return eDraw::kFirst;
    g.freeUnderWay = true;
    return eDraw::kFirstFree;
}

void cFirstDraws::End(const std::string& group, eDraw draw, uint32_t nowMs) {
    if (draw == eDraw::kRepeated) return;
    sGroup& g = mGroups[group];
    // A plain first draw may end while the group's free one still runs, so it leaves the flag
    // alone.
    if (draw == eDraw::kFirstFree) g.freeUnderWay = false;
    g.ended = true;
    g.endedMs = nowMs;
    Tidy(nowMs);
}

void cFirstDraws::Tidy(uint32_t nowMs) {
    for (auto& [group, g] : mGroups)
        if (g.ended && uint32_t(nowMs - g.endedMs) >= kFirstDrawAgainMs) g.ended = false;
    std::erase_if(mGroups, [](const auto& entry) {
        return !entry.second.freeUnderWay && !entry.second.ended;
    });
}
