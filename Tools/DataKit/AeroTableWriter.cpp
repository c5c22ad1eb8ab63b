/*
 * Turns one aircraft's figures into the set of text files a flight model reads. AeroTableFiles
 * builds every file in memory as a map from file name to contents, and AeroTableSave writes that
 * map into a folder. Small curve functions supply the angle tables, and cText lays out the files
 * that mix numbers, words and comments. The files refer to each other by name and their values
 * have meaning by position, so names, row counts and order have to stay in step between the
 * functions here.
 */
#include "Tools/DataKit/AeroTableWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

namespace {

constexpr double kRad = 3.14159265358979 / 180.0;

// The shortest text that reads back as the same single-precision number.
std::string Num(double value) {
    char text[64];
    // Narrowing to float first gives 0.07 as "0.07" and not a long tail of digits. to_chars
    // ignores the locale, so the decimal mark is a point, and it picks exponent form when that is
    // shorter: 100000 becomes "1e+05".
    const auto result = std::to_chars(text, text + sizeof text, float(value));
    return std::string(text, result.ptr);
}

// A comment runs to the first ')': brackets inside one become square ones.
std::string Plain(std::string words) {
    for (char& c : words) c = c == '(' ? '[' : c == ')' ? ']' : c;
    return words;
}

// Collects lines ending in CR LF. Each method returns the object so that calls can be chained, and
// mText is open because lists built at run time are appended to it directly; Values takes only a
// braced list.
class cText {
  public:
    cText& Comment(const std::string& words) {
        mText += "(" + Plain(words) + ")\r\n";
        return *this;
    }
    cText& Values(std::initializer_list<double> values, const std::string& what = {}) {
        for (double v : values) mText += Num(v) + " ";
        if (!what.empty()) mText += "(" + Plain(what) + ")";
        mText += "\r\n";
        return *this;
    }
    cText& Word(const std::string& word, const std::string& what = {}) {
        mText += word;
        if (!what.empty()) mText += " (" + Plain(what) + ")";
        mText += "\r\n";
        return *this;
    }
    std::string mText;
};

// Lift of a flat plate: zero at 0, 90 and 180 degrees, with a peak of 1.05 at 45, and the sign
// turning with the angle.
double Plate(double deg) {
    return 1.05 * std::sin(2.0 * deg * kRad);
}

// A lift curve: straight between the two stalls, then down to a flat plate within 12 degrees.
double LiftCurve(double deg, double cl0, double perDeg, double clMax, double clMin) {
    // The stall angles follow from where the straight line meets the two limits, so perDeg must
    // not be zero and clMin has to lie below clMax. For the tail, 0.98 / 0.07 puts the stall at 14
    // degrees. From there the lift goes in a straight line to the plate's value at 26 degrees,
    // about 0.83, so the curve has no jump at either end of the blend.
    const double stall = (clMax - cl0) / perDeg, negative = (clMin - cl0) / perDeg;
    if (deg >= negative && deg <= stall) return cl0 + perDeg * deg;
    if (deg > stall && deg < stall + 12.0) {
        const double t = (deg - stall) / 12.0;
        return clMax + (Plate(stall + 12.0) - clMax) * t;
    }
    if (deg < negative && deg > negative - 12.0) {
        const double t = (negative - deg) / 12.0;
        return clMin + (Plate(negative - 12.0) - clMin) * t;
    }
    return Plate(deg);
}

// Gives 361 lines, one per whole degree from -180 to 180, so the value for angle a is on line a +
// 180 counted from zero.
std::string AngleTable(double (*f)(const sAircraftFigures&, double), const sAircraftFigures& s) {
    std::string text;
    for (int a = -180; a <= 180; ++a) text += Num(f(s, a)) + "\r\n";
    return text;
}

double WingLift(const sAircraftFigures& s, double deg) {
    return LiftCurve(deg, s.cl0, s.clPerDeg, s.clMax, s.clMinNeg);
}
double WingDrag(const sAircraftFigures& s, double deg) {
    // Fades the separated-flow drag in: 0 up to 12 degrees either way, 0.5 at 16 and 1 from 20 on.
    // At 90 degrees the result is cd0 + 1.3. Below 12 degrees only cd0 is left.
    const double beyond = std::clamp((std::fabs(deg) - 12.0) / 8.0, 0.0, 1.0);
    return s.cd0 + 1.3 * std::pow(std::sin(deg * kRad), 2.0) * beyond;
}
double WingMoment(const sAircraftFigures& s, double deg) {
    const double beyond = std::clamp((std::fabs(deg) - 12.0) / 8.0, 0.0, 1.0);
    // The sine is not squared here, so the added moment changes sign with the angle; at 90 degrees
    // it is -0.3 and at -90 it is +0.3.
    return s.cm0 - 0.3 * std::sin(deg * kRad) * beyond;
}
// The tail tables carry area x arm: the model uses them as moments.
double TailTable(const sAircraftFigures& s, double deg) {
    // The section is symmetrical: no lift at zero angle and equal limits both ways.
    return s.tailArea * s.tailArmFt * LiftCurve(deg, 0.0, 0.07, 0.98, -0.98);
}
double FinTable(const sAircraftFigures& s, double deg) {
    // Same form as the tail with a gentler slope, so the stall comes later, at 0.9 / 0.05 = 18
    // degrees.
    return s.finArea * s.finArmFt * LiftCurve(deg, 0.0, 0.05, 0.9, -0.9);
}
// Has the unused parameters only to fit AngleTable, which then writes 1 for every angle.
double YawMultiplier(const sAircraftFigures&, double) {
    return 1.0;
}

// Thrust coefficient from momentum theory with a blade efficiency that is low at rest and
// falls off when the tips near the speed of sound; a little windmill drag at high advance.
double ThrustCoefficient(double j, double cp) {
    // The efficiency climbs from 0.55 at j = 0 to 0.85 at j = 1.5 and stays there until 2.6. At j
    // = 3 it is down to 0.85 - 0.14 = 0.71.
    double blade = 0.55 + 0.30 * std::min(j / 1.5, 1.0);
    if (j > 2.6) blade -= 0.35 * (j - 2.6);
    const double target = blade * cp;
    // The power needed for a given ct has no handy inverse, but it rises steadily with ct, so
    // halving the range finds the answer. Sixty halvings of a range of 2 go beyond what a double
    // can tell apart. With cp = 0 the search closes on 0 and only the windmill drag is left,
    // -0.036 at j = 3.
    double low = 0.0, high = 2.0;
    for (int i = 0; i < 60; ++i) {
        const double ct = (low + high) / 2.0;
        const double used = ct * (j + std::sqrt(j * j + 8.0 * ct / 3.14159265358979)) / 2.0;
        (used > target ? high : low) = ct;
    }
    return (low + high) / 2.0 - 0.004 * j * j;
}

std::string Gear(const sAircraftFigures& s) {
    cText t;
    t.Comment(
        "per leg: stroke, attach x y z, retraction axis x y z, strut x y z, retraction "
        "angle (deg), spring, damping, steering angle, rolling friction, static and "
        "sliding friction, friction gain; leg 0 tail wheel, 1 right main, 2 left main");
    for (const sAeroGearLeg& g : s.gear) {
        // Each leg is one line of 18 numbers, and the order of s.gear decides which leg is which.
        t.Values({g.stroke, g.attach[0], g.attach[1], g.attach[2], g.retractAxis[0],
                  g.retractAxis[1], g.retractAxis[2], g.strut[0], g.strut[1], g.strut[2],
                  g.retractDeg, g.spring, g.damping, g.steeringDeg, g.rollingFriction, g.staticMu,
                  g.slidingMu, g.frictionGain});
    }
    return t.mText;
}

std::string Wing(const sAircraftFigures& s) {
    cText t;
    // Five points at 10, 20, 30, 40 and 50 degrees, scaled from the value at 50. Power 1 is a
    // straight line; power 2, used for drag, gives only 0.04 of the full value at 10 degrees.
    auto flapPoints = [](double at50, double power) {
        std::vector<double> v;
        for (int f = 10; f <= 50; f += 10) v.push_back(at50 * std::pow(f / 50.0, power));
        return v;
    };
    // Unlike cText's methods this does not pass the words through Plain, so a description given
    // here must not contain round brackets.
    auto line = [&](const std::vector<double>& v, const std::string& what) {
        for (double x : v) t.mText += Num(x) + " ";
        t.mText += "(" + what + ")\r\n";
    };
    line(flapPoints(s.flapLift50, 1.0), "flap lift, 10 to 50 degrees");
    line(flapPoints(s.flapMoment50, 1.0), "flap moment");
    line(flapPoints(s.flapDrag50, 2.0), "flap drag");
    // These two lists start with the flaps-up entry and so have six values, against five in the
    // flap lists above.
    std::vector<double> clZero{0.1}, efficiency{s.inducedEfficiency};
    for (double f : flapPoints(s.flapLift50, 1.0)) {
        clZero.push_back(0.1 + f);
        efficiency.push_back(s.inducedEfficiency);
    }
    line(clZero, "lift coefficient of least induced drag, 0 to 50 degrees");
    line(efficiency, "induced-drag efficiency");
    t.Comment(
        "panels: area, chord, x, y, z, incidence, dihedral, aileron gain, unused; "
        "0 left tip to 3 left root, 4 right root to 7 right tip");
    const double tanDihedral = std::tan(s.dihedralDeg * kRad);
    for (int k = 0; k < 8; ++k) {
        const bool left = k < 4;
        // The figures are stored from root to tip for one side. Panels 0 to 3 read them backwards
        // and 4 to 7 forwards, so panel 0 and panel 7 both use entry 3.
        const int i = left ? 3 - k : k - 4;  // root 0 .. tip 3
        // The side is carried by the sign of y and of the dihedral, while the height keeps the
        // same sign on both sides.
        const double y = left ? s.panelY[i] : -s.panelY[i];
        // Only the two outer panels of each side, entries 2 and 3, respond to the ailerons.
        const double gain = i >= 2 ? s.aileronGain : 0.0;
        t.Values({s.panelArea[i], s.panelChord[i], 0.0, y, s.panelY[i] * tanDihedral,
                  s.incidenceDeg, left ? s.dihedralDeg : -s.dihedralDeg, gain, 0.0});
    }
    return t.mText;
}

std::string Contacts(const sAircraftFigures& s) {
    cText t;
    t.Comment("x, y, z, spring, damping, friction (lb): spinner, tail, wing tips, belly");
    // The tips are raised by the dihedral: a 40 ft span at 5 degrees gives 20 * tan(5) = 1.75 ft.
    const double half = s.span / 2.0, tip = half * std::tan(s.dihedralDeg * kRad);
    const double points[5][3] = {{s.noseFt, 0.0, 0.0},
                                 {-s.tailArmFt - 2.0, 0.0, 1.0},
                                 {0.0, half, tip},
                                 {0.0, -half, tip},
                                 {0.0, 0.0, -3.0}};
    // All five points share the same spring, damping and friction.
    for (const auto& p : points) t.Values({p[0], p[1], p[2], 20000.0, 3000.0, 3000.0});
    return t.mText;
}

std::string Engine(const sAircraftFigures& s) {
    cText t;
    t.Word(s.engineName, "engine");
    t.Values({double(s.engineType)}, "supercharged piston engine");
    t.Values({6.0}, "lb of fuel per US gallon");
    t.Values({s.sfcGalPerHpHr, s.idleGalPerHr}, "gallons per hp per hour, and per hour");
    t.Values({s.lagS, s.fullRpm, s.fullRpm}, "lag (s), full and rated rev/min");
    t.Values({s.idleRpm, 1.0, 80.0}, "idle rev/min, gauge factors");
    t.Values({70.0, 16.0, 0.0}, "gauge targets");
    t.Values({s.engineType == 2 ? 1.0 : 0.0, 0.0, s.exhaustLbPerHp},
             "injection carburettor, unused, exhaust thrust (lb per hp)");
    t.Values({s.wepBoostInHg, s.boostInHg, 0.0}, "manifold pressures: emergency, military");
    t.Values({0.0, 0.0, s.ramFactor}, "manifold and speed offsets, ram factor");
    t.Values({1e-6, 100.0, 100.0}, "manifold loss, single-magneto drops");
    t.Values({0.05, s.torqueFactor / 0.15, s.gearRatio, 0.0},
             "fuel line (gal), torque factor, propeller gear ratio, mixture fuel");
    t.Values({1.3, 1.0, -1.3, s.powerFactor[0], s.ratedManifold[0]},
             "low gear: manifold, speed and temperature exponents, power factor, rated manifold");
    // The extra line is written only for type 2, so the number of lines depends on the type given
    // near the top of the file. Index 0 of powerFactor and ratedManifold belongs to the low gear
    // and index 1 to the high one.
    if (s.engineType == 2) {
        t.Values({0.0, 0.0, 1.3, 1.0, -1.3, s.powerFactor[1], s.ratedManifold[1], s.shiftUpFt,
                  s.shiftDownFt},
                 "high gear, and the automatic shift altitudes");
    }
    // Has to match the key under which AeroTableFiles stores the output of Profile.
    t.Word("PROFILE.TBL");
    t.Values({-999.0});
    return t.mText;
}

std::string Profile() {
    std::string text;
    for (int i = 0; i <= 100; ++i) {
        // Rises with i / 60 between two limits: 0.2 up to row 12, 0.5 at row 30 and 1 from row 60
        // to the last row, 100.
        const double mixture = std::clamp(i / 60.0, 0.2, 1.0);
        text += std::to_string(i) + " 1 1 " + Num(mixture) + " " + Num(0.07) + " " +
                Num(i / 100.0) + "\r\n";
    }
    return text;
}

std::string Propeller(const sAircraftFigures& s) {
    cText t;
    t.Values({1.0, s.propDiameterFt, s.propInertia, 0.0}, "type, diameter, inertia, unused");
    t.Values({200.0, s.windmill, 3.0, 0.48}, "thrust angle, windmill, highest J and CP");
    // These describe the grid that PropellerTable fills, and its loops hold the same numbers
    // again. 24 steps of 0.125 reach J = 3 and 12 steps of 0.04 reach CP = 0.48, the highest
    // values on the line above. Change all of them together.
    t.Values({25.0, 13.0, 0.125, 0.04}, "rows, columns, J step, CP step");
    t.Word("PROPCT.TBL");
    return t.mText;
}

// One row per step of J, one column per step of CP, both starting at zero.
std::string PropellerTable() {
    std::string text;
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 13; ++c) text += Num(ThrustCoefficient(r * 0.125, c * 0.04)) + " ";
        text += "\r\n";
    }
    return text;
}

std::string Mach(const sAircraftFigures& s) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        // Rows are 0.01 apart, from 0 to 2.99. The rise is zero up to machCritical and starts
        // without a jump; 0.2 beyond it the value is 0.024 + 0.032 = 0.056.
        const double x = i / 100.0 - s.machCritical;
        text += Num(x > 0.0 ? 0.6 * x * x + 4.0 * x * x * x : 0.0) + "\r\n";
    }
    return text;
}

// Writes the main file, which names most of the others. The notes come first as comments, with
// their brackets made square so that none of them can end its comment early.
std::string Description(const sAircraftFigures& s) {
    cText t;
    t.Comment("Made by the data kit from our own figures. Aimed at:");
    for (const std::string& note : s.notes) t.Comment(note);
    t.Word(s.name, "name").Word(s.engineName, "engine");
    t.Values({s.wingArea, 0.0}, "wing area (sq ft), unused");
    t.Values({s.sideArea1, s.sideArea2, 0.0, s.extraSideArea}, "side areas");
    t.Values({s.span}, "span (ft)");
    // The tail arm comes out negative (behind the reference); the fin arm is given as a length
    // because the model divides the fin's yawing moment by it to get the fin's side force.
    t.Values({-s.tailArmFt - s.wingRefX, s.finArmFt - s.wingRefX, s.wingRefX},
             "tail and fin distances, wing reference x");
    t.Values({double(s.engineCount)}, "engines");
    // One line follows for each engine counted on the line before, so engineCount must not exceed
    // the entries in thrustLine and turningSense.
    for (int32_t e = 0; e < s.engineCount; ++e) {
        t.Values({s.thrustLine[e][0], s.thrustLine[e][1], s.thrustLine[e][2], s.turningSense[e]},
                 "thrust line x y z, turning sense");
    }
    // Each name has to be a key in AeroTableFiles. The profile and propeller coefficient tables
    // are absent here because ENGINE.DAT and PROP.DAT name them.
    for (const char* name : {"TAIL.TBL", "FIN.TBL", "DRAGIN.TBL", "DRAGOUT.TBL", "MOMENT.TBL",
                             "LIFTIN.TBL", "LIFTOUT.TBL", "WING.DAT", "GEAR.DAT", "CONTACT.DAT",
                             "MACH.TBL", "YAW.TBL", "ENGINE.DAT"})
        t.Word(name);
    t.Word("PROP.DAT").Word("ICE.TBL");
    // Dividing by radians per degree turns a slope per degree into one per radian: 0.1 becomes
    // about 5.73. The flaps leave the slope alone, hence six equal values.
    const double slope = s.clPerDeg / kRad;
    t.Values({slope, slope, slope, slope, slope, slope}, "lift slopes per radian by flap");
    t.Values({s.sideForceCoefficient}, "side force");
    // Flaps up first, then the same straight-line steps that Wing writes as flap lift. Both rows
    // below add the same step, so flaps shift the whole lift curve without widening it.
    std::vector<double> flapLift{0.0};
    for (int f = 10; f <= 50; f += 10) flapLift.push_back(s.flapLift50 * f / 50.0);
    for (double f : flapLift) t.mText += Num(s.clMax + f) + " ";
    t.mText += "(maximum lift by flap)\r\n";
    for (double f : flapLift) t.mText += Num(s.cl0 + f) + " ";
    t.mText += "(base lift by flap)\r\n";
    t.Values({0.05, s.gearDrag, -0.002, 0.1, 2.0, 0.02},
             "sideslip drag, gear drag, ground effect drag and lift, induced exponent, flap lever");
    t.Values({s.downwash, s.sidewash, s.incidenceDeg, s.tailIncidenceDeg, s.flapRateDegPerS},
             "downwash, sidewash, wing and tail incidence, flap rate");
    t.Values({s.iyy, s.ixx, s.izz, 0.0}, "inertias pitch, roll, yaw, product (slug sq ft)");
    t.Values({s.emptyWeightLb}, "weight without fuel (lb)");
    t.Values({0.3, 0.0, -1.0, 1.0, 0.0, 0.0}, "propeller wash, unused, fin and tail rate factors");
    t.Values({s.machCritical + 0.05, 30000.0}, "Mach pitching moment start and slope");
    t.Values({500.0, 500.0}, "elevator and aileron reference speeds (ft/s)");
    t.Values({s.rudderDegPerPercent * kRad}, "rudder gain (rad per percent)");
    // Span and area are divided out here, so neither may be zero: 40 ft and 200 sq ft give
    // 0.000125.
    t.Values({1.0 / (s.span * s.wingArea)}, "aileron factor");
    t.Values({s.elevatorDegPerPercent * kRad, 0.0}, "elevator gain (rad per percent), unused");
    t.Values({s.brakeLbPerPercent * 100.0, 0.0}, "brakes, no flight control system");
    // Seven tank lines are written whatever the aircraft has.
    for (int k = 0; k < 7; ++k) t.Values({s.tankGallons[k], 0.0});
    t.Values({s.gearTransitS, s.gearTransitS, s.gearTransitS}, "gear transit (s)");
    t.Values({74719.0, -999.0});
    return t.mText;
}

std::string InitialConditions(const sAircraftFigures& s) {
    cText t;
    t.Values({0.0, 0.0, 0.0, 0.0}, "start x, y (ft), two stored values");
    t.Values({200.0, 0.0, 0.0, 0.0, 5000.0}, "airspeed (knots), pitch, roll, heading, altitude");
    t.Values({59.0, -0.00356616, 29.92}, "sea-level temperature, lapse, pressure");
    t.Values({0.0, 0.0}, "wind direction, speed");
    // Appended by hand because the fractions sit in a container and Values needs a braced list.
    for (double f : s.fuelFraction) t.mText += Num(f) + " ";
    t.mText += "(fuel fractions)\r\n";
    return t.mText;
}

}  // namespace

std::map<std::string, std::string> AeroTableFiles(const sAircraftFigures& s) {
    std::map<std::string, std::string> files;
    files["FM.dat"] = Description(s);
    files["FM.icd"] = InitialConditions(s);
    files["TAIL.TBL"] = AngleTable(TailTable, s);
    files["FIN.TBL"] = AngleTable(FinTable, s);
    // The model asks for an inner and an outer table; both get the same text, as they do for lift
    // below.
    files["DRAGIN.TBL"] = files["DRAGOUT.TBL"] = AngleTable(WingDrag, s);
    files["MOMENT.TBL"] = AngleTable(WingMoment, s);
    files["LIFTIN.TBL"] = files["LIFTOUT.TBL"] = AngleTable(WingLift, s);
    files["YAW.TBL"] = AngleTable(YawMultiplier, s);
    files["WING.DAT"] = Wing(s);
    files["GEAR.DAT"] = Gear(s);
    files["CONTACT.DAT"] = Contacts(s);
    files["MACH.TBL"] = Mach(s);
    files["ENGINE.DAT"] = Engine(s);
    files["PROFILE.TBL"] = Profile();
    files["PROP.DAT"] = Propeller(s);
    files["PROPCT.TBL"] = PropellerTable();
    std::string ice;  // no icing: 101 zeros
    for (int i = 0; i < 101; ++i) ice += "0\r\n";
    files["ICE.TBL"] = ice;
    return files;
}

// Replaces files of the same names and leaves others in the folder alone. It stops at the first
// file that fails, so a false result can leave a mixed set behind.
bool AeroTableSave(const sAircraftFigures& craft, const std::filesystem::path& folder) {
    std::error_code error;
    // The error is not looked at here, because a folder that could not be made shows up when the
    // first file fails to open.
    std::filesystem::create_directories(folder, error);
    for (const auto& [name, text] : AeroTableFiles(craft)) {
        // Binary mode keeps the CR LF already in the text from being translated again on Windows.
        std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
        file.write(text.data(), std::streamsize(text.size()));
        if (!file) return false;
    }
    return true;
}
