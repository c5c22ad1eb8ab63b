// The figures of an aircraft's description that no aircraft can have. A description that
// passes its end marker may still give a wing of 3e38 ft² or a weight of zero; flown, such a
// record stops being a number at its first step. It is refused at load instead, by name.
#include <cmath>
#include <cstdio>
#include <string>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"

namespace {

// Generous: the largest aircraft ever built fit well inside every range.
constexpr float kMaxAreaFt2 = 20000.0f;
constexpr float kMaxLengthFt = 1000.0f;
constexpr float kMaxWeightLb = 2.0e6f;
constexpr float kMaxInertia = 1.0e9f;  // slug ft²
constexpr float kMaxThrustLb = 1.0e6f;
constexpr float kMaxTableValue = 1.0e4f;  // coefficients, also times an arm in feet
constexpr float kMaxTorque = 1.0e7f;
constexpr float kMaxFuel = 1.0e6f;

// One row of the table in AirframeFigureOutside: a run of `count` floats in the airframe record
// that share one name and one range. A single figure is a run of 1, and a two-dimensional table is
// given by its first element and its total number of entries.
struct sFigure {
    const char* name;
    const float* values;
    int32_t count;
    float lowest;  // at least this (or more than it when `above` is set)
    float highest;
    bool above;
    int32_t subFile;  // -1: the main description; else the sub-file it comes from (F1 = 0)
};

// Both ends of the range count as inside unless `above` is set. A tank capacity of 0 therefore
// passes, while a wing area of 0 is refused; a wing area of exactly 20000 still passes.
bool Outside(const sFigure& f, float v) {
    // Must come first: comparisons with NaN are false, so the range test below would let a NaN
    // through.
    if (!std::isfinite(v)) return true;
    return (f.above ? v <= f.lowest : v < f.lowest) || v > f.highest;
}

}  // namespace

// Returns true at the first figure out of range and describes it in `problem`, which may be null
// when the caller needs just the answer. When it returns false, `problem` is left untouched. Both
// load paths use it, for the text description and for the binary record.
bool AirframeFigureOutside(const sAirframeData& af, sFigureProblem* problem) {
    const int32_t n = kAngleTablePoints;
    // The order of the rows decides which fault is named when several figures are bad. The last
    // number in a row must match the F1 to F13 index in ReadDescription, which uses it to pick the
    // file name: the flap tables carry 7 because ReadWing reads them from F8. The propeller
    // diameter may be 0, since engine type 3 reads no propeller description.
    const sFigure figures[] = {
        {"wing area (ft²)", &af.wingArea, 1, 0.0f, kMaxAreaFt2, true, -1},
        {"wing span (ft)", &af.spanFt, 1, 0.0f, kMaxLengthFt, true, -1},
        {"side-force area (ft²)", &af.sideAreaSum, 1, -kMaxAreaFt2, kMaxAreaFt2, false, -1},
        {"fin side-force area (ft²)", &af.extraSideArea, 1, -kMaxAreaFt2, kMaxAreaFt2, false, -1},
        {"empty weight (lb)", &af.emptyWeightLb, 1, 0.0f, kMaxWeightLb, true, -1},
        {"pitch inertia (slug ft²)", &af.iyy, 1, 0.0f, kMaxInertia, true, -1},
        {"roll inertia (slug ft²)", &af.ixx, 1, 0.0f, kMaxInertia, true, -1},
        {"yaw inertia (slug ft²)", &af.izz, 1, 0.0f, kMaxInertia, true, -1},
        {"roll-yaw inertia product (slug ft²)", &af.ixz, 1, -kMaxInertia, kMaxInertia, false, -1},
        {"thrust line origin (ft)", &af.thrustOrigin[0][0], 12, -kMaxLengthFt, kMaxLengthFt, false,
         -1},
        {"fuel tank capacity", af.tankCapacity, kFuelTanks, 0.0f, kMaxFuel, false, -1},
        {"tail lift table (F1)", af.tailLift, n, -kMaxTableValue, kMaxTableValue, false, 0},
        {"fin table (F2)", af.finTable, n, -kMaxTableValue, kMaxTableValue, false, 1},
        {"inner drag table (F3)", af.dragInner, n, -kMaxTableValue, kMaxTableValue, false, 2},
        {"outer drag table (F4)", af.dragOuter, n, -kMaxTableValue, kMaxTableValue, false, 3},
        {"panel moment table (F5)", af.panelMoment, n, -kMaxTableValue, kMaxTableValue, false, 4},
        {"inner lift table (F6)", af.liftInner, n, -kMaxTableValue, kMaxTableValue, false, 5},
        {"outer lift table (F7)", af.liftOuter, n, -kMaxTableValue, kMaxTableValue, false, 6},
        {"Mach table (F11)", af.machDrag, 300, -kMaxTableValue, kMaxTableValue, false, 10},
        {"yaw table (F12)", af.yawMultiplier, n, -kMaxTableValue, kMaxTableValue, false, 11},
        {"flap lift table", af.flapLift, 6, -kMaxTableValue, kMaxTableValue, false, 7},
        {"flap moment table", af.flapMoment, 6, -kMaxTableValue, kMaxTableValue, false, 7},
        {"flap drag table", af.flapDrag, 6, -kMaxTableValue, kMaxTableValue, false, 7},
        {"lift-curve slopes", af.liftSlope, 6, -kMaxTableValue, kMaxTableValue, false, -1},
        {"maximum lift coefficients", af.clMax, 6, -kMaxTableValue, kMaxTableValue, false, -1},
        {"base lift coefficients", af.baseLift, 6, -kMaxTableValue, kMaxTableValue, false, -1},
        {"jet thrust table (lb)", af.jetThrust, kJetThrustEntries, -kMaxThrustLb, kMaxThrustLb,
         false, 12},
        {"exhaust thrust per horsepower", &af.exhaustThrustPerHp, 1, -kMaxTableValue,
         kMaxTableValue, false, 12},
        {"turboprop torque table", &af.torqueTable[0][0], kTorqueRows * kTorqueColumns, -kMaxTorque,
         kMaxTorque, false, 12},
        {"propeller thrust table (of the propeller description)", &af.propTable[0][0],
         kPropRows * kPropColumns, -kMaxTableValue, kMaxTableValue, false, -1},
        {"propeller diameter (ft, of the propeller description)", &af.propDiameterFt, 1, 0.0f,
         kMaxLengthFt, false, -1},
    };
    for (const sFigure& f : figures) {
        for (int32_t i = 0; i < f.count; ++i) {
            if (!Outside(f, f.values[i])) continue;
            if (problem) {
                // The name is a string literal, so the pointer stays valid after the local table
                // is gone.
                problem->figure = f.name;
                problem->value = f.values[i];
                // Counted from 0 through the whole run, row after row in a two-dimensional table.
                // -1 marks a lone figure, and AirframeFigureText chooses its wording by it.
                problem->index = f.count > 1 ? i : -1;
                problem->lowest = f.lowest;
                problem->highest = f.highest;
                problem->subFile = f.subFile;
            }
            return true;
        }
    }
    return false;
}

std::string AirframeFigureText(const sFigureProblem& p, const std::string& file) {
    char value[160];
    if (p.index >= 0)
        std::snprintf(value, sizeof value, "value %d of the %s is %g", int(p.index), p.figure,
                      double(p.value));
    else
        std::snprintf(value, sizeof value, "the %s is %g", p.figure, double(p.value));
    char range[96];
    std::snprintf(range, sizeof range, "no aircraft has one outside %g to %g", double(p.lowest),
                  double(p.highest));
    return file + ": " + value + ": " + range;
}

namespace {
// The single slot shared by ReportDescriptionProblem and TakeDescriptionProblem. As a static
// inside a function it is built on first use, whatever order the program's other statics start in.
std::string& KeptDescriptionProblem() {
    static std::string kept;
    return kept;
}
}  // namespace

void ReportDescriptionProblem(const std::string& line) {
    std::fprintf(stderr, "AeroTable: %s\n", line.c_str());
    std::fflush(stderr);
    // Replaces a line that was not yet taken, so the latest problem is the one a caller gets.
    KeptDescriptionProblem() = line;
}

std::string TakeDescriptionProblem() {
    std::string line;
    // Swapping with an empty string hands the line over and clears the slot in one step. A second
    // call returns an empty string until another problem is reported.
    line.swap(KeptDescriptionProblem());
    return line;
}

namespace {
// A list, where the description problem has one slot: a faulty sub-file does not stop the load, so
// one aircraft can gather several.
std::vector<sSubFileProblem>& KeptSubFileProblems() {
    static std::vector<sSubFileProblem> kept;
    return kept;
}
}  // namespace

// Adds without printing and without looking for duplicates; the notes stay in the order the
// sub-files were read.
void NoteSubFileProblem(const std::string& file, const std::string& problem) {
    KeptSubFileProblems().push_back({file, problem});
}

// Empties the list as it returns it, so notes not taken after one load are still there, ahead of
// the new ones, after the next.
std::vector<sSubFileProblem> TakeSubFileProblems() {
    std::vector<sSubFileProblem> problems;
    problems.swap(KeptSubFileProblems());
    return problems;
}
