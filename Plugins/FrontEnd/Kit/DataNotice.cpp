/*
 * Gathers the problems the scenario and occupant catalogues hold, and either returns them as lines
 * or passes them one at a time to the host's data notice. Both catalogues go through one template,
 * which needs only GetCount and GetProblem from them. A missing catalogue gives no lines, and
 * without a host nothing is shown.
 */
#include "Plugins/FrontEnd/Kit/DataNotice.h"

#include <string>

#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"

namespace {

// The problems a catalogue holds, one line each, in its order.
template <typename tCatalog>
std::vector<std::string> ProblemLines(tCatalog* catalog) {
    std::vector<std::string> lines;
    std::string problem;
    for (int32_t i = 0; catalog && i < catalog->GetCount(); ++i) {
        if (catalog->GetProblem(i, &problem) && !problem.empty()) lines.push_back(problem);
    }
    return lines;
}

}  // namespace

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
        // Entries without a problem are passed over inside ShowMapProblem, so its false result
        // needs no handling.
        for (int32_t i = 0; i < catalog->GetCount(); ++i) ShowMapProblem(i);
    }
}

bool ShowRefusedTypes() {
    cISimHost* host = GetHost();
    if (!host) return false;
    const std::vector<std::string> lines = RefusedTypeLines();
    for (const std::string& line : lines) host->ShowDataNotice(line.c_str());
    // Without a host the answer is false too, even if types were refused.
    return !lines.empty();
}

std::vector<std::string> RefusedMapLines() {
    return ProblemLines(cScenarioCatalog::Instance());
}

std::vector<std::string> RefusedTypeLines() {
    return ProblemLines(cOccupantCatalog::Instance());
}
