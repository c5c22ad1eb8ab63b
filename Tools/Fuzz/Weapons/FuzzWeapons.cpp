// Weapon definition files: every line of the input goes through the definition reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Plugins/Weapons/WeaponDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sWeaponDefinition definition;
    char line[kWeaponLineChars + 1];
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n' && end - start < kWeaponLineChars) ++end;
        std::memcpy(line, data + start, end - start);
        line[end - start] = '\0';
        WeaponDefinitionReadLine(&definition, line);
        start = end + 1;
    }
    return 0;
}
