#include "Plugins/FrontEnd/Kit/DataNotice.h"

#include <string>

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"

bool ShowMapProblem(int32_t index) {
    cISimHost* host = GetHost();
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    std::string problem;
    if (!host || !catalog || !catalog->GetProblem(index, &problem) || problem.empty()) return false;
    host->ShowDataNotice(problem.c_str());
    return true;
}

void ShowRefusedMaps() {
    if (cScenarioCatalog* catalog = cScenarioCatalog::Instance()) {
        for (int32_t i = 0; i < catalog->GetCount(); ++i) ShowMapProblem(i);
    }
}

bool ShowRefusedTypes() {
    cISimHost* host = GetHost();
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    if (!host || !catalog) return false;
    std::string problem;
    bool refused = false;
    for (int32_t i = 0; i < catalog->GetCount(); ++i) {
        if (!catalog->GetProblem(i, &problem) || problem.empty()) continue;
        host->ShowDataNotice(problem.c_str());
        refused = true;
    }
    return refused;
}

std::vector<std::string> RefusedMapLines() {
    std::vector<std::string> lines;
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    std::string problem;
    for (int32_t i = 0; catalog && i < catalog->GetCount(); ++i) {
        if (catalog->GetProblem(i, &problem) && !problem.empty()) lines.push_back(problem);
    }
    return lines;
}

std::vector<std::string> RefusedTypeLines() {
    std::vector<std::string> lines;
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    std::string problem;
    for (int32_t i = 0; catalog && i < catalog->GetCount(); ++i) {
        if (catalog->GetProblem(i, &problem) && !problem.empty()) lines.push_back(problem);
    }
    return lines;
}
