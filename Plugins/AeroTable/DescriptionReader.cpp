// The main description and the sub-files it names. Every value lands at its fixed place in the
// airframe record; a missing sub-file prints its message and leaves its part zero. File names
// are refused when they do not fit a token, never cut.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableModel.h"
#include "Plugins/AeroTable/TokenReader.h"

namespace {

// One for each name F1 to F13 in the main description. The propeller, ice profile and FLCS names
// are read separately.
constexpr int32_t kSubFiles = 13;
// Half the world's span: world units of 1/1024 m in 32 bits reach 2097 km either way.
constexpr float kMaxStartFt = 3.4e6f;

// An empty name counts as a file that cannot be read, and the source is not asked for it.
bool ReadFile(cDescriptionSource& files, std::string_view name, std::string* text) {
    return !name.empty() && files.Read(name, text);
}

// 361 raw numbers; a short table keeps what it read.
void ReadAngleTable(cDescriptionSource& files, const char* name, float* table) {
    std::string text;
    // On failure the table keeps what the caller put there, which is zeros when LoadAirframe
    // starts from its cleared record.
    if (!ReadFile(files, name, &text)) {
        std::printf("Cannot open file %s\n", name);
        NoteMissing(files, name, "its table");
        return;
    }
    cTokenReader in(text);
    // Rises only after a successful read, so it is both the number of figures held and the index
    // of the one that failed. Figures beyond the last table point are not looked at.
    int32_t read = 0;
    while (read < kAngleTablePoints && in.Raw(&table[read])) ++read;
    // With 200 figures and then the end of the file, the note says it holds 200 of its 361; with a
    // word after those 200, it says figure 201 is not a number.
    if (read < kAngleTablePoints)
        NoteSubFileProblem(
            files.Where(name),
            (in.Ended() ? "it holds " + std::to_string(read) + " of its " +
                              std::to_string(kAngleTablePoints) + " figures (cut short?)"
                        : "figure " + std::to_string(read + 1) + " in it is not a number") +
                "; the aircraft flies without the rest of its table");
}

void ReadMachTable(cDescriptionSource& files, const char* name, sAirframeData* af) {
    std::string text;
    // A Mach table that cannot be read leaves machDrag as it was, with no message and no note.
    if (!ReadFile(files, name, &text)) return;
    cTokenReader in(text);
    // Stops at the first token that is not a number; the entries after it keep their earlier
    // values.
    for (float& value : af->machDrag) {
        if (!in.Raw(&value)) break;
    }
    // Fewer than 300 figures is a table's own length; a word or nothing at all is a fault.
    if (in.Bad() || text.find_first_not_of(" \t\r\n") == std::string::npos)
        NoteFault(files, name, in, "the rest of its table");
}

// Panel normal = chord x span, chord (-cos a1, 0, -sin a1), span (0, cos a2, sin a2).
void SetPanelVectors(sWingPanel* p, float firstDeg, float secondDeg) {
    // With both angles 0 the chord is (-1, 0, 0), the span (0, 1, 0) and the normal (0, 0, -1). In
    // general the normal is (sin a1 cos a2, cos a1 sin a2, -cos a1 cos a2). It is not scaled to
    // length 1: it has that length when either angle is 0 and is a little shorter otherwise, about
    // 0.9999 for 5 and 10 degrees.
    const float a1 = firstDeg * kRadPerDeg, a2 = secondDeg * kRadPerDeg;
    const float chord[3] = {-std::cos(a1), 0.0f, -std::sin(a1)};
    const float span[3] = {0.0f, std::cos(a2), std::sin(a2)};
    p->normal[0] = chord[1] * span[2] - chord[2] * span[1];
    p->normal[1] = chord[2] * span[0] - chord[0] * span[2];
    p->normal[2] = chord[0] * span[1] - chord[1] * span[0];
    for (int i = 0; i < 3; ++i) p->span[i] = span[i];
}

// The figures carry no labels, so the order of the reads is the file format: moving one line gives
// every later field its neighbour's value. The same holds for the gear, contact point and FLCS
// readers below.
void ReadWing(cDescriptionSource& files, const char* name, sAirframeData* af) {
    std::string text;
    if (!ReadFile(files, name, &text)) {
        std::printf("Cannot open wing description file %s\n", name);
        NoteMissing(files, name, "the wing");
        return;
    }
    cTokenReader in(text);
    // The first point of each flap table is not in the file, which holds five figures per table,
    // 15 in all, for indices 1 to 5.
    af->flapLift[0] = af->flapMoment[0] = af->flapDrag[0] = 0.0f;
    for (int i = 1; i < 6; ++i) af->flapLift[i] = in.Value();
    for (int i = 1; i < 6; ++i) af->flapMoment[i] = in.Value();
    for (int i = 1; i < 6; ++i) af->flapDrag[i] = in.Value();
    for (float& v : af->clZeroInducedFlap) v = in.Value();
    for (float& v : af->inducedEfficiency) v = in.Value();
    for (sWingPanel& p : af->panels) {
        p.area = in.Value();
        p.chord = in.Value();
        for (float& v : p.position) v = in.Value();
        // The two angles are read into named variables because C++ does not fix the order in which
        // function arguments are evaluated; two reads inside the call could swap them.
        const float first = in.Value();
        const float second = in.Value();
        SetPanelVectors(&p, first, second);
        p.zero = 0.0f;
        p.controlGain = in.Value();
        // Still has to be read, or the next panel would start one figure early.
        p.unused = in.Value();
    }
    // One check after the last read is enough, since the reader keeps its fault. The panels' table
    // links are not set here but by RebuildPanelLinks at the end of ReadDescription.
    NoteFault(files, name, in, "the wing");
}

void ReadGear(cDescriptionSource& files, const char* name, sAirframeData* af) {
    std::string text;
    if (!ReadFile(files, name, &text)) {
        std::printf("Cannot open gear description file %s\n", name);
        NoteMissing(files, name, "the gear");
        return;
    }
    cTokenReader in(text);
    for (sGearLeg& leg : af->gear) {
        leg.stroke = in.Value();
        for (float& v : leg.attach) v = in.Value();
        for (float& v : leg.retractAxis) v = in.Value();
        for (float& v : leg.strut) v = in.Value();
        // Converted here from degrees in the file to radians in the record; the steering angle
        // below stays in degrees.
        leg.retractAngleRad = in.Value() * kRadPerDeg;
        leg.spring = in.Value();
        leg.damping = in.Value();
        leg.steeringDeg = in.Value();
        leg.rollingFriction = in.Value();
        leg.staticFriction = in.Value();
        leg.slidingFriction = in.Value();
        leg.frictionGain = in.Value();
    }
    NoteFault(files, name, in, "the gear");
}

void ReadContacts(cDescriptionSource& files, const char* name, sAirframeData* af) {
    std::string text;
    if (!ReadFile(files, name, &text)) {
        std::printf("Cannot open contact point description file %s\n", name);
        NoteMissing(files, name, "its contact points");
        return;
    }
    cTokenReader in(text);
    for (sContactPoint& c : af->contacts) {
        for (float& v : c.position) v = in.Value();
        c.spring = in.Value();
        c.damping = in.Value();
        c.frictionLb = in.Value();
    }
    NoteFault(files, name, in, "its contact points");
}

void ReadIceProfile(cDescriptionSource& files, const char* name, sAirframeData* af) {
    std::string text;
    if (!ReadFile(files, name, &text)) {
        std::printf("Cannot open ice profile curves %s\n", name);
        NoteMissing(files, name, "the icing");
        return;
    }
    cTokenReader in(text);
    // Stops at the first bad figure and keeps those before it. The return also skips the extra
    // value after the loop.
    for (float& v : af->iceProfile) {
        if (!in.Raw(&v)) {
            NoteFault(files, name, in, "the rest of the icing");
            return;
        }
    }
    // Whether this read succeeds is not checked, and the value does not last:
    // ReadInitialConditions runs after ReadDescription and writes the start x from its own file.
    in.Raw(&af->ic.startX);  // the 101st value shares the start x's slot
}

void ReadFlcs(cDescriptionSource& files, const char* name, sAirframeData* af) {
    std::string text;
    if (!ReadFile(files, name, &text)) {
        std::printf("Cannot open FLCS description file %s\n", name);
        NoteMissing(files, name, "the flight control system");
        return;
    }
    cTokenReader in(text);
    for (int k = 0; k < 22; ++k) af->flcs[k] = in.Value();
    // The 23rd figure is not stored itself; slot 22 gets a percentage made from it and slot 1.
    // With flcs[1] = 30 and x = 10 that is 1000 / 20 = 50. When the two are equal the slot is 0
    // instead of a division by zero.
    const float x = in.Value();
    const float denominator = af->flcs[1] - x;
    af->flcs[22] = denominator != 0.0f ? x * 100.0f / denominator : 0.0f;
    af->flcs[23] = in.Value();
    af->flcs[24] = in.Value();
    NoteFault(files, name, in, "the flight control system");
}

}  // namespace

// Records that a sub-file gave nothing. An empty name is passed over, as there is no file to point
// at. The source's own reason is used when it has one, and the general wording otherwise. `part`
// completes the sentence, as in "the aircraft flies without the gear".
void NoteMissing(cDescriptionSource& files, std::string_view name, const char* part) {
    if (name.empty()) return;
    const std::string why = files.Unreadable(name);
    NoteSubFileProblem(files.Where(name),
                       (why.empty() ? std::string("the file is missing or cannot be read") : why) +
                           "; the aircraft flies without " + part);
}

// Does nothing when the reader met no fault, so the sub-file readers can call it unconditionally
// after their last figure.
void NoteFault(cDescriptionSource& files, std::string_view name, const cTokenReader& in,
               const char* part) {
    const std::string fault = in.Fault();
    if (!fault.empty() && !name.empty())
        NoteSubFileProblem(files.Where(name), fault + "; the aircraft flies without " + part);
}

// Fills `af` strictly in file order and returns 0, or 2 after reporting why the description is
// refused. On a refusal `af` is partly filled; LoadAirframe passes a temporary record and copies
// it only after a 0. Faults in sub-files are noted and the reading goes on.
int32_t ReadDescription(cDescriptionSource& files, std::string_view text, sAirframeData* af) {
    cTokenReader in(text);
    bool namesFit = in.Word(af->name, sizeof af->name);
    // The read stands to the left of && on purpose: with namesFit first, one name that did not fit
    // would skip the later reads and shift everything after them.
    namesFit = in.Word(af->engineName, sizeof af->engineName) && namesFit;
    af->wingArea = in.Value();
    // Read and dropped: the figure has a place in the file but no field in the record. The same is
    // done once more below.
    in.Value();
    // Kept in its own variable so that the sum on the next line has one read in it; two reads in
    // one expression would have no fixed order.
    const float side1 = in.Value();
    af->sideAreaSum = side1 + in.Value();
    in.Value();
    af->extraSideArea = in.Value();
    af->spanFt = in.Value();
    // A span of 30 ft on 300 ft² gives 900 / 300 = 3. The area is not range-checked until the end
    // of this function.
    af->aspectRatio = Ratio(af->spanFt * af->spanFt, af->wingArea);
    // The two distances wait in locals because the wing reference they are added to comes after
    // them in the file. With a reference of 1.5 and a tail distance of 15, the tail arm is 16.5.
    const float tailDistance = in.Value();
    const float finDistance = in.Value();
    af->wingRefX = in.Value();
    af->tailArm = af->wingRefX + tailDistance;
    af->finArm = af->wingRefX + finDistance;
    const int32_t engines = in.Int();
    // The count indexes four-engine arrays: refuse it before anything is written by it.
    if (engines < 1 || engines > kMaxEngines) {
        ReportDescriptionProblem(
            files.Where("FM.dat") + ": Error in description file: " + std::to_string(engines) +
            " engines, where 1 to " + std::to_string(kMaxEngines) + " are flown");
        // Nothing after this point can be read once the count is wrong, because it decides how
        // many figures follow.
        return 2;
    }
    af->engineCount = engines;
    for (int32_t i = 0; i < engines; ++i) {
        af->thrustOrigin[i][0] = in.Value();
        af->thrustOrigin[i][1] = in.Value();
        // The third coordinate changes sign on the way in: 2 in the file is stored as -2.
        af->thrustOrigin[i][2] = -in.Value();
        af->turningSense[i] = in.Value();
    }
    // Cleared, so a name that is never filled reads as an empty string, which ReadFile and
    // NoteMissing both handle.
    char names[kSubFiles][kMaxTokenChars + 1] = {};
    for (auto& name : names) namesFit = in.Word(name, sizeof name) && namesFit;
    // Indices into `names`, from 0. They must stay in step with the sub-file numbers in
    // AirframeBounds.cpp, which are used on `names` at the end of this function.
    enum { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13 };

    // Comes before the test of engineType below, which this function does not set itself. A
    // failure prints a line and the reading goes on.
    if (!ReadEngineDescription(files, names[F13], af)) {
        std::printf("Error in description file\n");
    }
    char name[kMaxTokenChars + 1] = {};
    // For engine type 3 the main description has no propeller name. The next word is then already
    // the ice profile, so reading a name here regardless would take the wrong word and shift the
    // rest.
    if (af->engineType != 3) {
        namesFit = in.Word(name, sizeof name) && namesFit;
        ReadPropellerDescription(files, name, af);
    }
    namesFit = in.Word(name, sizeof name) && namesFit;
    ReadIceProfile(files, name, af);

    // These calls open files of their own and do not move the main reader, so their order need not
    // follow the numbering; it does set the order of the notes about faulty sub-files.
    ReadAngleTable(files, names[F3], af->dragInner);
    ReadAngleTable(files, names[F4], af->dragOuter);
    ReadAngleTable(files, names[F5], af->panelMoment);
    ReadAngleTable(files, names[F6], af->liftInner);
    ReadAngleTable(files, names[F7], af->liftOuter);
    ReadAngleTable(files, names[F1], af->tailLift);
    ReadAngleTable(files, names[F2], af->finTable);
    ReadWing(files, names[F8], af);
    ReadGear(files, names[F9], af);
    ReadContacts(files, names[F10], af);
    ReadMachTable(files, names[F11], af);
    ReadAngleTable(files, names[F12], af->yawMultiplier);

    // The main description goes on here, right after the ice profile's name.
    for (float& v : af->liftSlope) v = in.Value();
    af->sideForceCoefficient = in.Value();
    for (float& v : af->clMax) v = in.Value();
    for (float& v : af->baseLift) v = in.Value();
    af->sideslipDrag = in.Value();
    // The file gives the drag of the whole gear, divided here over three legs: 0.03 becomes 0.01
    // each.
    af->gearDragPerLeg = in.Value() / 3.0f;
    af->groundEffectDrag = in.Value();
    af->groundEffectLift = in.Value();
    af->inducedDragExponent = in.Value();
    af->flapLeverDrag = in.Value();
    af->downwash = in.Value();
    af->sidewash = in.Value();
    // Uses the fin arm worked out near the top, so it cannot move ahead of that.
    af->sidewashRate = af->sidewash * af->finArm;
    // Stored in radians, while the tail incidence on the next line stays in degrees.
    af->wingIncidenceRad = in.Value() * kRadPerDeg;
    af->tailIncidenceDeg = in.Value();
    af->flapRateDegPerS = in.Value();
    af->iyy = in.Value();
    af->ixx = in.Value();
    af->izz = in.Value();
    af->ixz = in.Value();
    af->emptyWeightLb = in.Value();
    af->propWash = in.Value();
    af->unused19376 = in.Value();
    af->finYawRate = in.Value();
    af->tailPitchRate = in.Value();
    af->unused11712 = in.Value();
    af->unused10372 = in.Value();
    af->machMomentStart = in.Value();
    af->machMomentSlope = in.Value();
    af->elevatorRefFps = in.Value();
    af->aileronRefFps = in.Value();
    af->rudderGain = in.Value();
    // The file's figure is scaled by span and wing area: 0.05 with 30 ft and 300 ft² is stored as
    // 450.
    af->aileronFactor = af->spanFt * af->wingArea * in.Value();
    af->elevatorGain = in.Value();
    af->unused19488 = in.Value();
    // Stored per percent, so a figure of 1500 becomes 15.
    af->brakePerPercent = in.Value() / 100.0f;
    af->flcsFlag = in.Int();
    // The FLCS name is in the file only when the flag is exactly 1; for another value the next
    // token is already the first tank's capacity.
    if (af->flcsFlag == 1) {
        namesFit = in.Word(name, sizeof name) && namesFit;
        ReadFlcs(files, name, af);
    }
    // Capacity and arm alternate, tank by tank. ReadInitialConditions needs the capacities later
    // to turn fuel fractions into amounts.
    for (int k = 0; k < kFuelTanks; ++k) {
        af->tankCapacity[k] = in.Value();
        af->tankArm[k] = in.Value();
    }
    for (float& v : af->gearTransitS) v = in.Value();
    // The end marker and the closing -999 show whether the count of figures was right: one too
    // many or too few earlier puts another value here.
    af->endMarker = in.Int();
    const float closing = in.Value();

    for (int k = 0; k < 6; ++k) {
        // The angle at which a straight lift line reaches its maximum. A maximum of 1.4, a base of
        // 0.2 and a slope of 4.8 per radian give 1.2 / 4.8 = 0.25 rad.
        af->stallAngleRad[k] = Ratio(af->clMax[k] - af->baseLift[k], af->liftSlope[k]);
        // With the same slope, a downwash of 0.1 and a tail arm of 16 this is 7.68.
        af->tailFlapFactor[k] = af->liftSlope[k] * af->downwash * af->tailArm;
    }
    // The links come from the panel's position in the array, not from a file. The binary record's
    // path in LoadAirframe calls this as well.
    RebuildPanelLinks(af);
    // Comparing the closing float exactly works because -999 has an exact float form. Later
    // figures are read even after an early fault, so the different causes are gathered into this
    // one test.
    if (af->endMarker != kAirframeEndMarker || closing != -999.0f || !namesFit || in.Bad() ||
        !in.WordForFigure().empty()) {
        // More engines than its lines describe shift every figure after them.
        const std::string engineHint = engines > 1 ? ", or its figures do not match its " +
                                                         std::to_string(engines) + " engines"
                                                   : "";
        // The first matching cause is the one told, so the order matters: a word among the figures
        // also upsets the end marker and is named before it. For two engines the hint is ", or its
        // figures do not match its 2 engines"; where it stands alone in brackets, substr(5) drops
        // the leading ", or ".
        std::string why;
        if (!in.WordForFigure().empty())
            why = "a word, \"" + in.WordForFigure() + "\", stands where a figure belongs" +
                  (engineHint.empty() ? "" : " (" + engineHint.substr(5) + "?)");
        else if (in.Ended())
            why = "it ends before its closing 74719 -999 (cut short" + engineHint + "?)";
        else if (!namesFit)
            why = "a file name in it is longer than " + std::to_string(kMaxTokenChars) +
                  " characters";
        else if (in.Bad())
            why = "a figure in it is not a number";
        else
            why = "it closes with " + std::to_string(af->endMarker) + " " +
                  std::to_string(int64_t(closing)) + " where 74719 -999 belongs";
        ReportDescriptionProblem(files.Where("FM.dat") + ": Error in description file: " + why);
        return 2;
    }
    // Comes after the marker test, because figures shifted out of place would be blamed here one
    // by one for a fault of the whole file.
    sFigureProblem problem;
    if (AirframeFigureOutside(*af, &problem)) {
        // Sub-file number 5 gives names[5], the file named as F6; -1 blames the main description.
        const char* file = problem.subFile >= 0 ? names[problem.subFile] : "FM.dat";
        ReportDescriptionProblem(AirframeFigureText(problem, files.Where(file)));
        return 2;
    }
    return 0;
}

// Has to run after ReadDescription, which supplies the tank capacities. Reports its own problem
// before returning false, and LoadAirframe then gives up the load; a missing sub-file, by
// contrast, is noted and flown without.
bool ReadInitialConditions(cDescriptionSource& files, sAirframeData* af) {
    constexpr const char* kName = "FM.icd";
    std::string text;
    if (!files.Read(kName, &text)) {
        const std::string why = files.Unreadable(kName);
        ReportDescriptionProblem(files.Where(kName) + ": " +
                                 (why.empty() ? "the initial conditions are missing" : why) +
                                 "; the aircraft is not flown");
        return false;
    }
    // The figures in file order with the range an aircraft can start in. A start beyond the
    // world, a negative or thousandfold fuel fraction, air of no pressure: flown, each leaves
    // the aircraft without fuel or the air without density, so none is taken.
    sInitialConditions& ic = af->ic;
    // Held apart from the record, which stores amounts of fuel and not fractions.
    float fraction[kFuelTanks] = {};
    // Each row names where its figure is written, so the order of the rows is the file's order.
    // Pitch, roll and heading sit in their radian fields in degrees until the checks have passed,
    // which is why their limits are 360. The two stored values accept any finite number.
    const struct {
        const char* name;
        float* value;
        float lowest, highest;
    } kFigures[] = {
        {"start x (ft)", &ic.startX, -kMaxStartFt, kMaxStartFt},
        {"start y (ft)", &ic.startY, -kMaxStartFt, kMaxStartFt},
        {"first stored value", &ic.stored[0], -FLT_MAX, FLT_MAX},
        {"second stored value", &ic.stored[1], -FLT_MAX, FLT_MAX},
        {"start airspeed (knots)", &ic.airspeedKnots, 0.0f, 2000.0f},
        {"pitch (degrees)", &ic.pitchRad, -360.0f, 360.0f},
        {"roll (degrees)", &ic.rollRad, -360.0f, 360.0f},
        {"heading (degrees)", &ic.headingRad, -360.0f, 360.0f},
        {"start altitude (ft)", &ic.altitudeFt, -2000.0f, 200000.0f},
        {"sea-level temperature (°F)", &ic.seaLevelTempF, -100.0f, 200.0f},
        {"temperature lapse rate (°F per ft)", &ic.lapseRateFPerFt, -0.1f, 0.1f},
        {"sea-level pressure (inHg)", &ic.seaLevelPressureInHg, 15.0f, 45.0f},
        {"wind direction (degrees)", &ic.windDirectionDeg, -360.0f, 360.0f},
        {"wind speed (knots)", &ic.windSpeedKnots, 0.0f, 500.0f},
        {"fuel fraction of tank 0", &fraction[0], 0.0f, 1.0f},
        {"fuel fraction of tank 1", &fraction[1], 0.0f, 1.0f},
        {"fuel fraction of tank 2", &fraction[2], 0.0f, 1.0f},
        {"fuel fraction of tank 3", &fraction[3], 0.0f, 1.0f},
        {"fuel fraction of tank 4", &fraction[4], 0.0f, 1.0f},
        {"fuel fraction of tank 5", &fraction[5], 0.0f, 1.0f},
        {"fuel fraction of tank 6", &fraction[6], 0.0f, 1.0f},
    };
    // Fails the build if the number of tanks changes without its rows; a tank lacking a row would
    // keep a fraction of 0 and start empty.
    static_assert(std::size(kFigures) == 14 + kFuelTanks);
    cTokenReader in(text);
    std::string outside;
    for (const auto& f : kFigures) {
        *f.value = in.Value();
        // Tested only while the reader has met no word and not run out, since after that the value
        // does not come from its own place in the file. The first figure out of range is kept, but
        // the loop reads on so that a fault further down is still found.
        if (outside.empty() && in.WordForFigure().empty() && !in.Ended() &&
            (*f.value < f.lowest || *f.value > f.highest)) {
            char said[200];
            // Written at once, while the reader still stands at this figure and Line() can tell
            // where it is.
            std::snprintf(said, sizeof said, "line %d: the %s is %g, outside %g to %g",
                          int(in.Line()), f.name, double(*f.value), double(f.lowest),
                          double(f.highest));
            outside = said;
        }
    }
    // Every figure is needed: one left out would start the aircraft without fuel, in no air,
    // or upside down.
    std::string fault = in.Fault();
    // A fault of the reader takes precedence over a figure out of range, because a word or a
    // missing figure can be what put the wrong number there. The line number is added for a word;
    // the range message already carries its own.
    if (!in.WordForFigure().empty())
        fault = "line " + std::to_string(in.WordForFigureLine()) + ": " + fault;
    else if (fault.empty())
        fault = outside;
    if (!fault.empty()) {
        ReportDescriptionProblem(files.Where(kName) + ": " + fault +
                                 "; its start, air and fuel cannot be known, so the aircraft "
                                 "is not flown");
        return false;
    }
    // Left until the limits, which are in degrees, have been applied.
    ic.pitchRad *= kRadPerDeg;
    ic.rollRad *= kRadPerDeg;
    ic.headingRad *= kRadPerDeg;
    // A fraction of 0.5 with a capacity of 60 gives 30, in the unit of the capacity.
    for (int k = 0; k < kFuelTanks; ++k) ic.tankFuel[k] = fraction[k] * af->tankCapacity[k];
    // Pressure over absolute temperature, where 459.7 takes °F to degrees above absolute zero. At
    // 29.92 inHg and 59 °F that is 29.92 / 518.7 × 0.0412, about 0.002377. The lowest temperature
    // let through, -100, still leaves a divisor of 359.7.
    ic.seaLevelDensity =
        Ratio(ic.seaLevelPressureInHg, ic.seaLevelTempF + 459.7f) * 0.04120648495989304f;
    // The file has no figure for vertical wind, so it starts at zero.
    ic.windVertical = 0.0f;
    const float directionRad = ic.windDirectionDeg * 0.01745f;
    // The factor 1.688 turns knots into feet per second. A wind of 10 knots from direction 0 gives
    // x = -16.88 and y = 0; from 90 degrees it gives x near 0 and y = 16.88.
    ic.windX = -std::cos(directionRad) * ic.windSpeedKnots * 1.688f;
    ic.windY = std::sin(directionRad) * ic.windSpeedKnots * 1.688f;
    ic.zero = 0.0f;
    return true;
}
