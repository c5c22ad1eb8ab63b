#pragma once
// One weapon definition file (".WPN"): what a gun, rack or launcher fires, how fast and how
// much, and what it sounds and looks like when it does.
#include <cstdint>
#include <string>
#include <vector>

#include "Include/Guid.h"

inline constexpr int kWeaponTextChars = 255;
inline constexpr int kWeaponWordChars = 63;
inline constexpr int kWeaponLineChars = 1000;
inline constexpr int32_t kWeaponDefaultRate = 10000;  // rounds per minute

struct sWeaponDefinition {
    std::string name;
    std::string description;
    std::string folder;
    // Three parallel lists, one entry per "PROJECTILE: " line.
    std::vector<std::string> projectileTypes;
    std::vector<std::string> projectileFactories;
    std::vector<std::string> projectileMissions;
    std::vector<GUID> projectileFactoryIds;  // filled once, by the first weapon made
    bool factoriesResolved = false;
    int32_t rounds = 0;
    int32_t rate = kWeaponDefaultRate;
    std::string sound;
    std::string effect;
    bool effectOnProjectile = false;
    std::string forceFeedbackEffect;
};

// Reads one line of a definition file into the definition. The line is upper-cased and cut at
// its first control character in place.
void WeaponDefinitionReadLine(sWeaponDefinition* definition, char* line);
// What a line read above shows of a file cut short: a key whose value is missing, or a last
// line (without its line break) that spells only the start of a key. "" when nothing.
std::string WeaponLineCut(const char* line, bool lineEnded);
