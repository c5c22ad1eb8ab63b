// Writes the table flight model's aircraft folders into the run tree: MakeFlightData <folder>,
// the AeroTable plug-in's folder.
#include <cstdio>
#include <filesystem>

#include "Tools/DataKit/AeroTableWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeFlightData <AeroTable folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const sAircraftFigures* craft : TableAircraft()) {
        if (!AeroTableSave(*craft, folder / craft->name)) {
            std::fprintf(stderr, "cannot write %s\n", (folder / craft->name).c_str());
            return 1;
        }
    }
    return 0;
}
