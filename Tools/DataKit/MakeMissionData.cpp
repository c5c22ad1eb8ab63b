// Generates the sample mission scripts of the run tree into Plugins/TheatreStock/Missions,
// where the maps look for the scripts their occupant lines name.
//
// MakeMissionData <run tree folder>
#include <cstdio>
#include <filesystem>

#include "Tools/DataKit/MisWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeMissionData <run tree folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / kMissionFolder;
    int failed = 0;
    for (const sSampleMission& mission : DefaultMissions()) {
        if (!mission.script.Save(folder / mission.fileName)) {
            std::fprintf(stderr, "MakeMissionData: cannot write %s\n",
                         (folder / mission.fileName).c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
