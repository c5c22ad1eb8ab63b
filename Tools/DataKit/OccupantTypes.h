#pragma once
// The ground, naval, building and people types of the default data set: for each plug-in's
// folder, its type files and their loadouts (one sub-folder a type), and the default mission
// scripts of the guns. Figures are our own.
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DataKit/MisWriter.h"
#include "Tools/DataKit/OccWriter.h"

struct sOccupantTypeFiles {
    std::string plugin;    // the plug-in folder's name below "Plugins"
    std::string typeName;  // the type file's and its folder's name
    cOccWriter occ;
    std::vector<std::pair<std::string, cLoadoutWriter>> loadouts;  // file name, contents
};

std::vector<sOccupantTypeFiles> DefaultOccupantTypes();
// The scripts every gun without one of its own runs, by path below the run tree.
std::vector<std::pair<std::string, cMissionWriter>> DefaultGunMissions();
// The routes of the engagement's vehicles, by file name in the maps' mission folder.
std::vector<std::pair<std::string, cMissionWriter>> DefaultVehicleMissions();
// Writes every type into <run tree>/Plugins/<plugin>/<type>/ and the scripts; false when a
// file could not be written.
bool SaveOccupantData(const std::filesystem::path& runTree);
