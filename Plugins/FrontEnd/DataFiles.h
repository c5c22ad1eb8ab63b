#pragma once
// Every file the front end loads by a fixed name, in one place: each table of names that a screen
// keeps beside its code is listed here under its own name, and the data manifest walks this list.
// A table of names declared in the front end's headers and missing here is found by the
// manifest's test, so a new screen's table cannot be left out.
#include <iterator>
#include <string>
#include <vector>

#include "Plugins/FrontEnd/Aircraft/AircraftSelectPanel.h"
#include "Plugins/FrontEnd/Aircraft/AircraftTab.h"
#include "Plugins/FrontEnd/Core/QueryDialog.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Desktop/Desktop.h"
#include "Plugins/FrontEnd/Desktop/StartupSplash.h"
#include "Plugins/FrontEnd/Flight/FlightPanels.h"
#include "Plugins/FrontEnd/Flight/FlyLooks.h"
#include "Plugins/FrontEnd/Flight/FlyScreen.h"
#include "Plugins/FrontEnd/FrontEnd.h"
#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/MoviePlayer.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Online/Briefing.h"
#include "Plugins/FrontEnd/Online/BriefingTabs.h"
#include "Plugins/FrontEnd/Online/ChatPanel.h"
#include "Plugins/FrontEnd/Online/Debriefing.h"
#include "Plugins/FrontEnd/Online/MedalCertificate.h"
#include "Plugins/FrontEnd/Online/OnlineFlows.h"
#include "Plugins/FrontEnd/Online/PilotList.h"
#include "Plugins/FrontEnd/Solo/DropMenu.h"
#include "Plugins/FrontEnd/Solo/SoloMainMenu.h"
#include "Plugins/FrontEnd/Solo/SoloPages.h"
#include "Plugins/FrontEnd/Solo/SoloSetup.h"
#include "Plugins/PaneKit/DataFile.h"
#include "Plugins/PaneKit/FontManager.h"

// One table: its name in the code and the files it names, each with the least size its screen
// loads it at (0 x 0: any size; an empty folder is the front end's own, or, for a table read
// from the player's aircraft type, that type's folder).
struct sDataFileTable {
    std::string name;
    std::vector<sDataFile> files;
    bool inAircraftTypeFolders = false;
};

namespace front_end_data {

inline std::vector<sDataFile> Files(const sDataFile& file) {
    return {file};
}
template <size_t N>
std::vector<sDataFile> Files(const sDataFile (&table)[N]) {
    return {std::begin(table), std::end(table)};
}
template <size_t N, size_t M>
std::vector<sDataFile> Files(const sDataFile (&table)[N][M]) {
    std::vector<sDataFile> files;
    for (const auto& row : table) files.insert(files.end(), std::begin(row), std::end(row));
    return files;
}
inline std::vector<sDataFile> Files(const sDropMenuLook& look) {
    return {{"", look.image, look.width, look.imageHeight}};
}
inline std::vector<sDataFile> Files(const sRowImages& row) {
    std::vector<sDataFile> files;
    for (const char* name : {row.on, row.off, row.disabled})
        files.push_back({"", name, kLoadoutRowImageW, kLoadoutRowImageH});
    return files;
}
template <size_t N>
std::vector<sDataFile> Files(const sRowImages (&table)[N]) {
    std::vector<sDataFile> files;
    for (const sRowImages& row : table) {
        const std::vector<sDataFile> three = Files(row);
        files.insert(files.end(), three.begin(), three.end());
    }
    return files;
}
// A file read whole at any size, not an image.
inline std::vector<sDataFile> Files(const char* name) {
    return {{"", name, 0, 0}};
}

}  // namespace front_end_data

// clang-format off
#define FRONT_END_DATA_TABLE(table) sDataFileTable{#table, front_end_data::Files(table), false}
#define FRONT_END_AIRCRAFT_TABLE(table) sDataFileTable{#table, front_end_data::Files(table), true}
// clang-format on

inline std::vector<sDataFileTable> FrontEndDataTables() {
    // clang-format off
    return {
        // The window manager's defaults and font list, which the front end reads from its own
        // folder as well.
        FRONT_END_DATA_TABLE(kPlainDefaultImage),
        FRONT_END_DATA_TABLE(kKeyedDefaultImage),
        FRONT_END_DATA_TABLE(kFontListFile),
        FRONT_END_DATA_TABLE(kCursorFile),
        FRONT_END_DATA_TABLE(kLoadingFiles),
        FRONT_END_DATA_TABLE(kMusicFile),
        FRONT_END_DATA_TABLE(kCaretLightFile),
        FRONT_END_DATA_TABLE(kStartupSplashFile),
        FRONT_END_DATA_TABLE(kStartupMessageFile),
        FRONT_END_DATA_TABLE(kVersionBoxFile),
        FRONT_END_DATA_TABLE(kQueryPanelFile),
        FRONT_END_DATA_TABLE(kQueryTitleFile),
        FRONT_END_DATA_TABLE(kQueryButtonFile),
        FRONT_END_DATA_TABLE(kPlayerColourKeyFile),
        FRONT_END_DATA_TABLE(kSideSplashFiles),
        FRONT_END_DATA_TABLE(kDefaultIconFiles),
        FRONT_END_DATA_TABLE(kMapButtonPressedFiles),
        FRONT_END_DATA_TABLE(kMainMenuFile),
        FRONT_END_DATA_TABLE(kSoloListLook),
        FRONT_END_DATA_TABLE(kSoloSetupLook),
        FRONT_END_DATA_TABLE(kSetupPageFiles),
        FRONT_END_DATA_TABLE(kSoloPageFiles),
        FRONT_END_DATA_TABLE(kTrainingResultFiles),
        FRONT_END_DATA_TABLE(kSoloMapButtonFiles),
        FRONT_END_DATA_TABLE(kAircraftSelectFile),
        FRONT_END_DATA_TABLE(kMoreAircraftFile),
        FRONT_END_DATA_TABLE(kAircraftTabFile),
        FRONT_END_DATA_TABLE(kGunRowImages),
        FRONT_END_DATA_TABLE(kBombRowImages),
        FRONT_END_DATA_TABLE(kTorpedoRowImages),
        FRONT_END_DATA_TABLE(kRocketRowImages),
        FRONT_END_DATA_TABLE(kFlyMapPanelFile),
        FRONT_END_DATA_TABLE(kFlyOrderFiles),
        FRONT_END_DATA_TABLE(kFlyRosterPanelFile),
        FRONT_END_DATA_TABLE(kFlyRosterRowFile),
        FRONT_END_DATA_TABLE(kFlySwitchPanelFile),
        FRONT_END_DATA_TABLE(kFlySwitchLeverFiles),
        FRONT_END_DATA_TABLE(kKneeboardFile),
        FRONT_END_AIRCRAFT_TABLE(kStatusCardFile),
        FRONT_END_DATA_TABLE(kRearmTitleFile),
        FRONT_END_DATA_TABLE(kRearmDoneFiles),
        FRONT_END_DATA_TABLE(kBriefingPageFile),
        FRONT_END_DATA_TABLE(kBriefingFlagFile),
        FRONT_END_DATA_TABLE(kReadyPressedFile),
        FRONT_END_DATA_TABLE(kTasksTabFile),
        FRONT_END_DATA_TABLE(kGotoMapFiles),
        FRONT_END_DATA_TABLE(kMapPilotPanelFile),
        FRONT_END_DATA_TABLE(kMapPilotRowFile),
        FRONT_END_DATA_TABLE(kMapPilotOrderFiles),
        FRONT_END_DATA_TABLE(kMapSwitchLeverFiles),
        FRONT_END_DATA_TABLE(kChatPanelFile),
        FRONT_END_DATA_TABLE(kRadioSideFile),
        FRONT_END_DATA_TABLE(kPilotReadyFile),
        FRONT_END_DATA_TABLE(kSidePilotsFile),
        FRONT_END_DATA_TABLE(kFreeForAllPilotsFile),
        FRONT_END_DATA_TABLE(kDebriefingPageFile),
        FRONT_END_DATA_TABLE(kScoreListFile),
        FRONT_END_DATA_TABLE(kColumnButtonFiles),
        FRONT_END_DATA_TABLE(kCertificateFile),
        FRONT_END_DATA_TABLE(kCertificateButtonFiles),
        FRONT_END_DATA_TABLE(kEndSplashFile),
    };
    // clang-format on
}

#undef FRONT_END_DATA_TABLE
#undef FRONT_END_AIRCRAFT_TABLE
