#pragma once
// The table-driven flight model: its working area and the operations of one sub-step. Each
// instance keeps its own working area, so two aircraft flying this model at once do not share
// a sub-step length or an atmosphere.
//
// Threads: these operations keep no state of their own; they work on the records and the
// working area they are given, on the caller's thread (the main thread, through the instance).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include <string_view>

#include "Include/sFlightRecords.h"

class cDescriptionSource;

struct sTableWork {
    float h = 0.033f;          // sub-step, s
    float smoothedS = 0.033f;  // smoothed frame time, s
    float seaLevelTempF = 59.0f;
    float lapseRate = -0.00356f;  // °F per ft
    float seaLevelPressure = 29.92f;
    float seaLevelDensity = 0.002377f;
    float startX = 0.0f, startY = 0.0f, startAltitude = 0.0f, startAirspeedKnots = 0.0f;
    // The largest lift coefficient the description's tables can give, set at load. Turning at a
    // walking pace the wing's lift over the dynamic pressure at the centre of gravity means
    // nothing and is held to it.
    float liftLimit = std::numeric_limits<float>::max();
};

inline constexpr float kGravityFps2 = 32.2f;
inline constexpr float kMassPerPound = 0.031055901f;  // 1 / 32.2
inline constexpr float kRadPerDeg = 0.01745329237161969f;
inline constexpr float kDegPerRad = 57.29578f;

enum eRunMode : int32_t { kModeLoad = 0, kModeSubStep = 1, kModeRelease = 2, kModeSettle = 3 };

// Load: 0 done, 1 the description could not be read. Sub-step: 1 when h exceeds 0.1 s.
int32_t RunTableModel(cDescriptionSource& files, sTableWork& work, sFlightControls& controls,
                      sFlightState& state, sAirframeData& airframe, int32_t mode);
// One sub-step of length work.h (TableSubStep.cpp); 1 when h exceeds 0.1 s.
int32_t TableSubStep(const sTableWork& work, sFlightControls& controls, sFlightState& state,
                     sAirframeData& airframe);

// a / b, or 0 where b is 0: record values and speeds at rest may be.
inline float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// Empty weight and fuel, lb.
inline float AircraftWeight(const sFlightState& s, const sAirframeData& af) {
    return s.totalFuel * af.fuelWeightPerUnit + af.emptyWeightLb;
}

// ---- loading (AirframeLoader.cpp, DescriptionReader.cpp, EngineReader.cpp)
// 0 done; 2 the description's end marker is wrong; -1 a file the load needs is missing or short.
int32_t LoadAirframe(cDescriptionSource& files, sAirframeData* airframe, sTableWork* work,
                     sFlightState* state);
// The main description and every file it names; 0, or 2 on a bad end marker or token.
int32_t ReadDescription(cDescriptionSource& files, std::string_view text, sAirframeData* af);
// Sub-files; false when the engine description lacks its closing -999.
bool ReadEngineDescription(cDescriptionSource& files, std::string_view name, sAirframeData* af);
void ReadPropellerDescription(cDescriptionSource& files, std::string_view name, sAirframeData* af);
// Initial conditions into the record's copy; false when the file is missing.
bool ReadInitialConditions(cDescriptionSource& files, sAirframeData* af);
// The panels' table links, which the binary file does not carry usefully.
void RebuildPanelLinks(sAirframeData* af);
// True when the record can be flown: end marker, engines, weights, inertias and wing present.
bool AirframeUsable(const sAirframeData& af);
// A figure of the record outside what any aircraft can have: which one, where and its range.
struct sFigureProblem {
    const char* figure = "";
    float value = 0.0f;
    int32_t index = -1;  // the entry of a table or list; -1 for a single figure
    float lowest = 0.0f, highest = 0.0f;
    int32_t subFile = -1;  // -1: the main description; 0 .. 12: sub-files F1 .. F13
};
// True, with the first such figure, when the record holds one (not a number included).
bool AirframeFigureOutside(const sAirframeData& af, sFigureProblem* problem);
// "<file>: the wing area (ft²) is 3e+38: no aircraft has one outside 0 to 20000"
std::string AirframeFigureText(const sFigureProblem& problem, const std::string& file);

// A description or record that cannot be flown, said once in one line with its file and what is
// wrong: printed on the standard error ("AeroTable: " before it) and kept for the model that
// asked, which shows the same line to the player. The loads run on one thread at a time.
void ReportDescriptionProblem(const std::string& line);
std::string TakeDescriptionProblem();  // the line kept since the last call; "" when none
// A sub-file that cannot give its part (missing, empty, cut short, a word where a figure
// belongs): the load goes on without that part, as the description asks, and the file is kept
// here, with what is wrong, for the model that asked to name once to the player.
struct sSubFileProblem {
    std::string file;  // as the source names it (cDescriptionSource::Where)
    std::string problem;
};
void NoteSubFileProblem(const std::string& file, const std::string& problem);
std::vector<sSubFileProblem> TakeSubFileProblems();  // those kept since the last call
class cDescriptionSource;
class cTokenReader;
// The sub-file noted missing, or with what its reader met (cTokenReader::Fault), if anything;
// `part` says what the aircraft flies without ("the gear").
void NoteMissing(cDescriptionSource& files, std::string_view name, const char* part);
void NoteFault(cDescriptionSource& files, std::string_view name, const cTokenReader& in,
               const char* part);
// The largest lift coefficient the panels' tables, the flaps and the ground effect give together.
float LiftCoefficientLimit(const sAirframeData& af);
// The record's initial conditions into the working area and the state.
void ApplyInitialConditions(const sAirframeData& af, sTableWork* work, sFlightState* state);

// ---- lookups (TableLookups.cpp)
void Atmosphere(const sTableWork& work, sFlightState* state);
float AngleTable(const float* table, float degrees);
// Flap table of seven points from a field of the record, at x degrees (clamped to 0 .. 60).
float FlapTable(const sAirframeData& af, size_t offset, float degrees);
// The angle (degrees) at which lift table F6 reaches x, searched upward from a0 to limit.
float InverseLift(const sAirframeData& af, float x, int32_t a0, int32_t limit);
float MachTable(const sAirframeData& af, float mach);
float TwoArgAngle(float y, float x);
void IntegrateRate(float* triple, float derivative, float h);
void RotationMatrix(float heading, float pitch, float roll, float* m);
void MatVec(const float* m, const float* v, float* out);   // M v
void MatTVec(const float* m, const float* v, float* out);  // Mᵀ v

// ---- engines (Engines.cpp, Propeller.cpp)
float RunEngine(int32_t engine, sFlightControls& controls, sFlightState& state,
                const sAirframeData& af, const sTableWork& work);
void RunPropeller(int32_t engine, float power, const sFlightControls& controls, sFlightState& state,
                  const sAirframeData& af);

// ---- wing, gear, contacts, actuators (WingPanels.cpp, Gear.cpp)
void WingPanels(float* forceModel, float* momentBody, const sAirframeData& af, sFlightState& state,
                const sFlightControls& controls);
// drivenYaw (when given) receives the part of the yawing moment that turns the aircraft, not
// only resists a turn: the steerable wheel's and the brakes' pull.
void GearForces(const float* bodyForce, float yawMoment, float* force, float* moment,
                const sAirframeData& af, sFlightState& state, sFlightControls& controls,
                float* drivenYaw = nullptr);
void ContactForces(float* force, float* moment, const sAirframeData& af, sFlightState& state,
                   const sFlightControls& controls);
void GearActuator(sFlightControls& controls, sFlightState& state, const sAirframeData& af, float h);
void FlapActuator(const sFlightControls& controls, sFlightState& state, const sAirframeData& af,
                  float h);
void AutoFlaps(sFlightControls& controls, sFlightState& state, const sAirframeData& af, float h);
float FrictionLaw(float normal, float share, float lateralSpeed, float staticMu, float slidingMu,
                  float gain);

// ---- tail and flight control system (Tail.cpp)
float TailLift(const sFlightState& state, const sFlightControls& controls, const float* wash,
               const float* bodyAir, float liftCoefficient, float flapFactor,
               const sAirframeData& af);
float FinForce(const sFlightState& state, const sFlightControls& controls, const float* wash,
               const float* bodyAir, const sAirframeData& af);
// Also sets the airframe's working value for the "F-16" deep-stall override.
float FlcsPitchCommand(const sFlightControls& controls, const sFlightState& state, float weight,
                       sAirframeData& af);
float FlcsYawCommand(const sFlightControls& controls, const sFlightState& state);
void FlcsRoll(sFlightControls& controls, const sFlightState& state, const sAirframeData& af);
// The wheel of a gear leg in body axes at an extension (0 up .. 1 down).
void WheelPoint(const sGearLeg& leg, float extension, float* out);
