// Writes the aircraft types of the default data set into the aircraft plug-in's folder:
// MakeAircraftData <UnitPlane folder>. The cockpit overlay's images go there too.
#include <cstdio>
#include <filesystem>

#include "Tools/DataKit/AircraftTypes.h"
#include "Tools/DataKit/CockpitImages.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeAircraftData <UnitPlane folder>\n");
        return 2;
    }
    int failed = 0;
    for (const sAircraftTypeFiles& type : DefaultAircraftTypes()) {
        if (!SaveAircraftType(type, argv[1])) {
            std::fprintf(stderr, "MakeAircraftData: cannot write %s\n", type.typeName.c_str());
            ++failed;
        }
    }
    if (!SaveCockpitImages(argv[1])) {
        std::fprintf(stderr, "MakeAircraftData: cannot write the cockpit images\n");
        ++failed;
    }
    return failed ? 1 : 0;
}
