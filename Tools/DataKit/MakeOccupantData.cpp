// Generates the ground, naval, building and people types and the guns' default scripts into
// the run tree.
//
// MakeOccupantData <run tree folder>
#include <cstdio>

#include "Tools/DataKit/OccupantTypes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeOccupantData <run tree folder>\n");
        return 2;
    }
    if (!SaveOccupantData(argv[1])) {
        std::fprintf(stderr, "MakeOccupantData: cannot write the occupant types\n");
        return 1;
    }
    return 0;
}
