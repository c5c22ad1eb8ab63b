#pragma once
// The answer texts of the map's spawn choice (cIMap::ChooseSpawn): a granted type leaves the
// factory text as asked; a take-over puts "OOGA+", the occupant's net id in at least six
// digits and its factory's name into the factory text; "OOGA+NADA" in both texts means nothing
// is available. Both ends read the id with SpawnAnswerTakeOverId, which reads every digit, so
// ids past six digits are not cut to another occupant's.
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr char kSpawnTakeOver[] = "OOGA+";
inline constexpr char kSpawnNothing[] = "OOGA+NADA";

// The net id of a take-over answer. False for "OOGA+NADA", for any other text, for an answer
// without digits and for an id past 32 bits. The prefix is matched without regard to case.
inline bool SpawnAnswerTakeOverId(const char* factoryType, uint32_t* netId) {
    if (!factoryType || !netId) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const char* at = factoryType;
    for (const char* prefix = kSpawnTakeOver; *prefix; ++prefix, ++at) {
        if (upper(*at) != *prefix) return false;
    }
    const char* digits = at;
    uint64_t value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + uint64_t(*at - '0');
        if (value > 0xFFFFFFFFull) return false;
    }
    if (at == digits) return false;  // "NADA", or no id at all
    *netId = uint32_t(value);
    return true;
}

inline std::string SpawnAnswerTakeOverText(uint32_t netId, const char* factoryName) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06u", netId);
    return std::string(kSpawnTakeOver) + digits + (factoryName ? factoryName : "");
}
