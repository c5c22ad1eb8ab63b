#include "Plugins/Weapons/WeaponDefinition.h"

#include <cstring>

#include "Include/DataFileLines.h"

namespace {

std::string Cut(const char* text, size_t chars) {
    return std::string(text, strnlen(text, chars));
}

bool HasKey(const char* line, const char* key) {
    return std::strncmp(line, key, std::strlen(key)) == 0;
}

}  // namespace

void WeaponDefinitionReadLine(sWeaponDefinition* definition, char* line) {
    if (!definition || !line) return;
    for (char* c = line; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 20) {
            *c = '\0';
            break;
        }
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    }
    if (HasKey(line, "NAME: ")) {
        definition->name = Cut(line + 6, kWeaponTextChars);
    } else if (HasKey(line, "DESCRIPTION: ")) {
        definition->description = Cut(line + 13, kWeaponTextChars);
    } else if (HasKey(line, "SOUND: ")) {
        cDataWords words(line);
        if (words.Has(1)) definition->sound = Cut(words[1], kWeaponWordChars);
    } else if (HasKey(line, "EFFECT: ")) {
        cDataWords words(line);
        if (words.Has(1)) definition->effect = Cut(words[1], kWeaponWordChars);
        if (words.Has(2)) definition->effectOnProjectile = DataWhole(words[2]) != 0;
    } else if (HasKey(line, "FFB: ")) {
        definition->forceFeedbackEffect = Cut(line + 5, kWeaponWordChars);
    } else if (HasKey(line, "PROJECTILE: ")) {
        cDataWords words(line + 12);
        if (words.Count() == 0) return;
        const bool one = words.Count() == 1;
        definition->projectileFactories.push_back(one ? "PROJECTILE" : words[0]);
        definition->projectileTypes.push_back(one ? words[0] : words[1]);
        definition->projectileMissions.push_back(words.Has(2) ? words[2] : "0");
    } else if (HasKey(line, "ROUNDS: ")) {
        definition->rounds = DataWhole(line + 8);
    } else if (HasKey(line, "RPM: ")) {
        definition->rate = DataWhole(line + 5);
        if (definition->rate == 0) definition->rate = kWeaponDefaultRate;
    }
}
