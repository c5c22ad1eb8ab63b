#include "MatchServer/Core/FirstDraws.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>

std::string DrawAddressGroup(const std::string& address) {
    std::array<uint8_t, 16> bytes{};
    if (inet_pton(AF_INET, address.c_str(), bytes.data()) == 1)
        return address.substr(0, address.rfind('.')) + ".0/24";
    if (inet_pton(AF_INET6, address.c_str(), bytes.data()) != 1) return address;
    static constexpr uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    char text[48];
    if (std::equal(bytes.begin(), bytes.begin() + 12, kMapped))
        std::snprintf(text, sizeof text, "%u.%u.%u.0/24", bytes[12], bytes[13], bytes[14]);
    else
        std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", bytes[0] << 8 | bytes[1],
                      bytes[2] << 8 | bytes[3], bytes[4] << 8 | bytes[5], bytes[6] << 8 | bytes[7]);
    return text;
}

eDraw cFirstDraws::Begin(const std::string& name, const std::string& group, uint32_t nowMs,
                         bool sharedOwesMuch) {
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
