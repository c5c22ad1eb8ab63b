#pragma once
// Writer of the table flight model's aircraft folders: the main description "FM.dat", the
// initial conditions "FM.icd" and every sub-file they name. The tables are computed from a
// handful of figures per aircraft (areas, weights, lift and drag coefficients, engine and
// propeller) so the numbers that shape the flight stay few and readable.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct sAeroGearLeg {
    double stroke, attach[3], retractAxis[3], strut[3], retractDeg;
    double spring, damping, steeringDeg, rollingFriction, staticMu, slidingMu, frictionGain;
};

struct sAircraftFigures {
    std::string name, engineName;
    std::vector<std::string> notes;  // the figures aimed at, written as comments
    // Wing.
    double wingArea, span, incidenceDeg, dihedralDeg;
    double cl0, clPerDeg, clMax, clMinNeg, cd0, cm0, inducedEfficiency;
    double panelArea[4], panelChord[4], panelY[4];  // root to tip, one side
    double aileronGain;                             // effective degrees per percent
    double flapLift50, flapDrag50, flapMoment50, flapRateDegPerS;
    // Tail and fin: area x arm, and the arms themselves.
    double tailArea, tailArmFt, finArea, finArmFt, wingRefX;
    double tailIncidenceDeg, elevatorDegPerPercent, rudderDegPerPercent;
    double downwash, sidewash, machCritical;
    double sideArea1, sideArea2, extraSideArea, sideForceCoefficient;
    // Mass.
    double emptyWeightLb, ixx, iyy, izz;
    double tankGallons[7], fuelFraction[7];
    // Engine: type 1 (one supercharger gear) or 2 (two gears).
    int32_t engineType;
    double fullRpm, idleRpm, lagS, gearRatio, torqueFactor;
    double boostInHg, wepBoostInHg, ratedManifold[2], powerFactor[2];
    double shiftUpFt, shiftDownFt, sfcGalPerHpHr, idleGalPerHr, exhaustLbPerHp, ramFactor;
    // Propeller.
    double propDiameterFt, propInertia, windmill;
    // Where the engines' thrust acts (x ahead, y to the left, z up, ft) and which way each
    // propeller turns; a single engine sits on the nose.
    int32_t engineCount = 1;
    double thrustLine[4][3] = {{5.0, 0.0, 0.0}};
    double turningSense[4] = {1.0, 1.0, 1.0, 1.0};
    // Gear: leg 0 the steerable tail wheel, leg 1 the right main, leg 2 the left.
    sAeroGearLeg gear[3];
    double gearDrag, brakeLbPerPercent, gearTransitS;
    double noseFt = 7.0;  // the foremost point that may strike the ground, ahead of the reference
};

const sAircraftFigures& AircraftP51();
const sAircraftFigures& AircraftZelt();
const sAircraftFigures& AircraftVB7();
// Every aircraft folder the table model is given, in the order they are written.
std::vector<const sAircraftFigures*> TableAircraft();

// The folder's files by name.
std::map<std::string, std::string> AeroTableFiles(const sAircraftFigures& craft);
// Writes them into folder (created); false when a file could not be written.
bool AeroTableSave(const sAircraftFigures& craft, const std::filesystem::path& folder);
