#pragma once
// The aircraft types of the default data set: for each, its type file, its loadouts and its
// input-state description, as the aircraft plug-in reads them from its folder (one sub-folder a
// type). Two fighters fly the table model's two aircraft; the bomber flies the vector model.
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DataKit/OccWriter.h"

struct sAircraftTypeFiles {
    std::string typeName;  // the type file's and the folder's name
    cOccWriter occ;
    std::vector<std::pair<std::string, cLoadoutWriter>> loadouts;  // file name, contents
    cInputStatesWriter inputs;                                     // saved as kAircraftInputFile
    std::vector<std::pair<std::string, std::string>> partFiles;    // file name, contents
};

inline constexpr const char* kAircraftInputFile = "INPUTS.TXT";

std::vector<sAircraftTypeFiles> DefaultAircraftTypes();
// Writes every file of the type into <pluginFolder>/<typeName>/; false when one failed.
bool SaveAircraftType(const sAircraftTypeFiles& type, const std::filesystem::path& pluginFolder);
