// Writes the default weapons and projectile types:
// MakeWeaponData <Weapons folder> <UnitMissile folder>.
#include <cstdio>

#include "Tools/DataKit/WeaponTypes.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeWeaponData <Weapons folder> <UnitMissile folder>\n");
        return 2;
    }
    if (!SaveWeaponData(argv[1], argv[2])) {
        std::fprintf(stderr, "MakeWeaponData: cannot write the weapon data\n");
        return 1;
    }
    return 0;
}
