// Loading an aircraft: the text description when it is there, else the binary record a
// previous load wrote. The binary record is only a cache: failing to write it costs the next
// load some time, not this load its aircraft.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"

namespace {

constexpr const char* kDescriptionName = "FM.dat";
constexpr const char* kRecordName = "FM.bdr";

void ReportError(const char* message) {
    std::fprintf(stderr, "%s: %s\n", message, std::strerror(errno));
}

bool Positive(float value) {
    return std::isfinite(value) && value > 0.0f;
}

}  // namespace

void RebuildPanelLinks(sAirframeData* af) {
    for (int32_t k = 0; k < kWingPanels; ++k) {
        sWingPanel& p = af->panels[k];
        const bool outer = k < 2 || k > 5;
        p.liftTable = outer ? kTableLiftOuter : kTableLiftInner;
        p.dragTable = outer ? kTableDragOuter : kTableDragInner;
        p.momentTable = kTablePanelMoment;
        p.flapLiftTable = kTableFlapLift;
        p.flapMomentTable = kTableFlapMoment;
        p.flapDragTable = kTableFlapDrag;
    }
}

bool AirframeUsable(const sAirframeData& af) {
    return af.endMarker == kAirframeEndMarker && af.engineCount >= 1 &&
           af.engineCount <= kMaxEngines && af.engineType >= 0 && af.engineType <= 4 &&
           Positive(af.emptyWeightLb) && Positive(af.iyy) && Positive(af.ixx) && Positive(af.izz) &&
           std::isfinite(af.ixz) && Positive(af.wingArea) && Positive(af.spanFt);
}

float LiftCoefficientLimit(const sAirframeData& af) {
    float table = 0.0f, flap = 0.0f;
    for (int32_t i = 0; i < kAngleTablePoints; ++i)
        table = std::max({table, std::fabs(af.liftInner[i]), std::fabs(af.liftOuter[i])});
    for (float point : af.flapLift) flap = std::max(flap, std::fabs(point));
    const float limit = table + flap + std::fabs(af.groundEffectLift);
    return std::isfinite(limit) ? limit : std::numeric_limits<float>::max();
}

void ApplyInitialConditions(const sAirframeData& af, sTableWork* work, sFlightState* state) {
    const sInitialConditions& ic = af.ic;
    work->startX = ic.startX;
    work->startY = ic.startY;
    work->startAltitude = ic.altitudeFt;
    work->startAirspeedKnots = ic.airspeedKnots;
    work->seaLevelTempF = ic.seaLevelTempF;
    work->lapseRate = ic.lapseRateFPerFt;
    work->seaLevelPressure = ic.seaLevelPressureInHg;
    work->seaLevelDensity = ic.seaLevelDensity;
    state->pitchRad = ic.pitchRad;
    state->rollRad = ic.rollRad;
    state->headingRad = ic.headingRad;
    state->windSpeedKnots = ic.windSpeedKnots;
    state->windDirectionDeg = ic.windDirectionDeg;
    state->windVerticalFpm = ic.windVertical;
    state->wind[0] = ic.windX;
    state->wind[1] = ic.windY;
    state->wind[2] = 0.0f;
    float total = 0.0f;
    for (int k = 0; k < kFuelTanks; ++k) {
        state->tankFuel[k] = ic.tankFuel[k];
        total += ic.tankFuel[k];
    }
    state->totalFuel = total;
}

int32_t LoadAirframe(cDescriptionSource& files, sAirframeData* af, sTableWork* work,
                     sFlightState* state) {
    std::string text;
    if (!files.Read(kDescriptionName, &text)) {
        // Only a description that is not there at all leaves the record to fly: one that stands
        // there but cannot be read (a folder, a named pipe, a loop of links) would have the
        // record of an earlier description flown, unseen, in place of this one.
        if (const std::string why = files.Unreadable(kDescriptionName); !why.empty()) {
            ReportDescriptionProblem(files.Where(kDescriptionName) + ": " + why + "; the record " +
                                     kRecordName +
                                     " of an earlier description is not flown in its place");
            return -1;
        }
        std::string bytes;
        if (!files.Read(kRecordName, &bytes)) {
            if (const std::string why = files.Unreadable(kRecordName); !why.empty())
                ReportDescriptionProblem(files.Where(kRecordName) + ": " + why);
            return -1;
        }
        if (bytes.size() < sizeof *af) {
            ReportError("Problem reading file");
            return -1;
        }
        sAirframeData loaded;
        std::memcpy(&loaded, bytes.data(), sizeof loaded);
        // A record from another layout or a damaged file would fly garbage: its end marker
        // must sit where this layout puts it.
        if (loaded.endMarker != kAirframeEndMarker) {
            ReportDescriptionProblem(files.Where(kRecordName) +
                                     ": Error in description file: the record is not one this "
                                     "program wrote (its end marker is not 74719)");
            return -1;
        }
        sFigureProblem problem;
        if (AirframeFigureOutside(loaded, &problem)) {
            ReportDescriptionProblem(AirframeFigureText(problem, files.Where(kRecordName)));
            return 2;
        }
        loaded.name[sizeof loaded.name - 1] = '\0';
        loaded.engineName[sizeof loaded.engineName - 1] = '\0';
        *af = loaded;
        RebuildPanelLinks(af);
        ApplyInitialConditions(*af, work, state);
        return 0;
    }

    sAirframeData loaded{};
    const int32_t result = ReadDescription(files, text, &loaded);
    if (result != 0) return result;
    if (!ReadInitialConditions(files, &loaded)) return -1;
    *af = loaded;
    ApplyInitialConditions(*af, work, state);
    if (!files.Write(kRecordName, af, sizeof *af)) {
        // Only a cache: the aircraft loaded, so it flies; the next load reads the text again.
        // Said once per file, however many aircraft of the type a flight loads.
        const int error = errno;
        static std::mutex saying;
        static std::set<std::string> said;
        const std::string where = files.Where(kRecordName);
        std::lock_guard hold(saying);
        if (said.insert(where).second)
            std::fprintf(stderr, "Problem writing model data to file %s: %s\n", where.c_str(),
                         std::strerror(error));
    }
    return 0;
}
