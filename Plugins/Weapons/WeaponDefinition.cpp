/*
 * Reads a weapon definition line by line: each line is normalised in place, matched against the
 * known keys and stored in the definition, and lines with other keys are ignored. WeaponLineCut
 * then inspects a line already read that way, since its keys match upper case only, and words the
 * reason if the line looks cut short.
 */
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
        // Without the cast, bytes above 127 would be negative where char is signed and would end
        // the line.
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
        // Skipping the key makes word 0 the first value, unlike the SOUND and EFFECT lines.
        // "PROJECTILE: SHELL" gives factory PROJECTILE, type SHELL and mission "0"; "PROJECTILE:
        // ROCKET M8 RUN" gives ROCKET, M8 and RUN.
        cDataWords words(line + 12);
        // Leaving before the first push keeps the three lists equally long.
        if (words.Count() == 0) return;
        const bool one = words.Count() == 1;
        definition->projectileFactories.push_back(one ? "PROJECTILE" : words[0]);
        definition->projectileTypes.push_back(one ? words[0] : words[1]);
        definition->projectileMissions.push_back(words.Has(2) ? words[2] : "0");
    } else if (HasKey(line, "ROUNDS: ")) {
        definition->rounds = DataWhole(line + 8);
    } else if (HasKey(line, "RPM: ")) {
        definition->rate = DataWhole(line + 5);
        // A negative rate is kept here; cWeapon::Fire treats it as 1.
        if (definition->rate == 0) definition->rate = kWeaponDefaultRate;
    }
}

std::string WeaponLineCut(const char* line, bool lineEnded) {
    if (!line) return "";
    if (DataLineIsCutKey(line, lineEnded,
                         {"NAME: ", "DESCRIPTION: ", "SOUND: ", "EFFECT: ", "FFB: ", "PROJECTILE: ",
                          "ROUNDS: ", "RPM: "}))
        return std::string("its last line, \"") + line + "\", is only the start of a key";
    // The keys whose value the weapon cannot do without.
    const struct {
        const char* key;
        bool number;
    } kValued[] = {{"PROJECTILE: ", false},
                   {"ROUNDS: ", true},
                   {"RPM: ", true},
                   {"SOUND: ", false},
                   {"EFFECT: ", false}};
    for (const auto& k : kValued) {
        if (!HasKey(line, k.key)) continue;
        const char* value = line + std::strlen(k.key);
        while (DataIsBlank(*value)) ++value;
        // A sign alone is no value: "ROUNDS: -" is reported, "ROUNDS: -5" is not.
        if (*value == '-' || *value == '+') ++value;
        const bool given = k.number ? (*value >= '0' && *value <= '9') : *value != '\0';
        if (given) return "";
        std::string key(k.key);
        // Drops the key's trailing space, giving "its ROUNDS: line gives no number".
        key.pop_back();
        return "its " + key + " line gives no " + (k.number ? "number" : "name");
    }
    return "";
}
