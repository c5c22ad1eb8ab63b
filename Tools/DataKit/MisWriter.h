#pragma once
// Writer of mission scripts (".MIS"): one command a line, the keyword and then one word per
// field of its argument format, numbers in the form the reader takes back exactly; comment
// lines begin with "//". Windows line ends, as the other data files.
#include <string>
#include <vector>

#include "Tools/DataKit/OccWriter.h"

// One argument word: a number, or a text (one word: no blanks). Not explicit, so that numbers
// and texts mix in one list.
struct sMisWord {
    sMisWord(double number);
    sMisWord(int number);
    sMisWord(const char* text);
    std::string word;
};

class cMissionWriter : public cKeyFileWriter {
  public:
    cMissionWriter& Comment(const std::string& text);
    cMissionWriter& Command(const std::string& keyword, const std::vector<sMisWord>& words = {});
};

// The sample scripts of the default data set, by file name: an aircraft patrol, an aircraft
// intercept, the training's strikes, the free flight's fighter sweeps and a ship's route.
struct sSampleMission {
    std::string fileName;
    cMissionWriter script;
};
std::vector<sSampleMission> DefaultMissions();
// Where the maps look for a mission named on an occupant line, below the run tree.
inline constexpr const char* kMissionFolder = "Plugins/TheatreStock/Missions";
