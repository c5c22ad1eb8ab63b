// The two aircraft of the table flight model, from our own numbers. Each is tuned so the model
// flies near the published figures of the real aircraft it stands for; the figures aimed at are
// written into its description file as comments.
#include "Tools/DataKit/AeroTableWriter.h"

namespace {

sAircraftFigures MakeP51() {
    sAircraftFigures s{};
    s.name = "P51";
    s.engineName = "V1650";
    s.notes = {
        "late-war American single-engine fighter, published figures:",
        "top speed 437 mph (380 kt) at 25000 ft, about 360 mph (313 kt) at sea level",
        "climb 3200 ft/min at sea level",
        "stall about 100 mph (87 kt) clean, power off",
        "empty 7635 lb, gross 9200 lb; span 37 ft, wing area 235 sq ft, length 32 ft 3 in",
        "engine 1490 hp at 61 inHg, two-speed two-stage supercharger; propeller 11 ft 2 in",
    };
    s.wingArea = 235.0;
    s.span = 37.0;
    s.incidenceDeg = 1.0;
    s.dihedralDeg = 5.0;
    s.cl0 = 0.2;
    s.clPerDeg = 0.08;
    s.clMax = 1.45;
    s.clMinNeg = -1.0;
    s.cd0 = 0.0163;
    s.cm0 = -0.04;
    s.inducedEfficiency = 0.8;
    s.panelArea[0] = 35.0, s.panelArea[1] = 32.0, s.panelArea[2] = 28.0, s.panelArea[3] = 22.5;
    s.panelChord[0] = 8.0, s.panelChord[1] = 7.0, s.panelChord[2] = 6.0, s.panelChord[3] = 4.8;
    s.panelY[0] = 2.5, s.panelY[1] = 7.0, s.panelY[2] = 11.5, s.panelY[3] = 16.0;
    s.aileronGain = 0.06;
    // Full flap and the gear down give a glide of about 8 to 1 at 110 mph with the throttle closed;
    // the flaps bring no pitch change of their own, so full nose-up trim holds about 105 mph.
    s.flapLift50 = 0.6, s.flapDrag50 = 0.10, s.flapMoment50 = 0.0, s.flapRateDegPerS = 10.0;
    s.tailArea = 41.0, s.tailArmFt = 15.9, s.finArea = 19.0, s.finArmFt = 15.6, s.wingRefX = -0.4;
    s.tailIncidenceDeg = 0.5, s.elevatorDegPerPercent = 0.25, s.rudderDegPerPercent = 0.25;
    s.downwash = 0.11, s.sidewash = 0.05, s.machCritical = 0.7;
    s.sideArea1 = 60.0, s.sideArea2 = 20.0, s.extraSideArea = 10.0, s.sideForceCoefficient = 0.5;
    s.emptyWeightLb = 7900.0;  // with pilot, oil, guns and ammunition
    s.ixx = 9000.0, s.iyy = 8500.0, s.izz = 16500.0;
    const double tanks[7] = {92, 92, 85, 0, 0, 0, 0}, full[7] = {1, 1, 0, 0, 0, 0, 0};
    for (int k = 0; k < 7; ++k) s.tankGallons[k] = tanks[k], s.fuelFraction[k] = full[k];
    s.engineType = 2;
    // The propeller's torque rolls it left at full power as much as three notches of roll trim
    // take out on the climb; twice as much was beyond the trim's reach, and the keys' taps.
    s.fullRpm = 3000.0, s.idleRpm = 650.0, s.lagS = 1.5, s.gearRatio = 0.479;
    s.torqueFactor = 0.15;
    s.boostInHg = 61.0, s.wepBoostInHg = 67.0;
    s.ratedManifold[0] = 94.7, s.ratedManifold[1] = 164.4;
    s.powerFactor[0] = 0.002373, s.powerFactor[1] = 0.001682;
    s.shiftUpFt = 18500.0, s.shiftDownFt = 17000.0;
    s.sfcGalPerHpHr = 0.075, s.idleGalPerHr = 6.0, s.exhaustLbPerHp = 0.15, s.ramFactor = 0.006;
    s.propDiameterFt = 11.17, s.propInertia = 0.5, s.windmill = 0.3;
    s.gear[0] = {.stroke = 0.4,
                 .attach = {-17.0, 0.0, -1.0},
                 .retractAxis = {0.0, 1.0, 0.0},
                 .strut = {0.0, 0.0, -0.9},
                 .retractDeg = 90.0,
                 .spring = 3000.0,
                 .damping = 300.0,
                 .steeringDeg = 30.0,
                 .rollingFriction = 20.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 // Its grip sideways: one brake swings the tail round it (a right angle in about
                 // 15 s at a walking pace), yet it holds the aircraft straight under both brakes.
                 .frictionGain = 300.0};
    s.gear[1] = {.stroke = 0.8,
                 .attach = {1.5, -4.75, -2.0},
                 .retractAxis = {1.0, 0.0, 0.0},
                 .strut = {0.0, 0.0, -3.2},
                 .retractDeg = -90.0,
                 .spring = 10000.0,
                 .damping = 1500.0,
                 .steeringDeg = 0.0,
                 .rollingFriction = 80.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 3000.0};
    s.gear[2] = {.stroke = 0.8,
                 .attach = {1.5, 4.75, -2.0},
                 .retractAxis = {1.0, 0.0, 0.0},
                 .strut = {0.0, 0.0, -3.2},
                 .retractDeg = 90.0,
                 .spring = 10000.0,
                 .damping = 1500.0,
                 .steeringDeg = 0.0,
                 .rollingFriction = 80.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 3000.0};
    // Full brakes pull 1600 lb whatever the wheels carry: about 0.18 g, a stop from 60 mph at
    // idle in about 17 s, and they hold the aircraft at a tenth of the throttle. Half as much
    // again noses it over on its three points at landing speeds when the stick is left alone;
    // a tenth more rolls it past 5 degrees.
    s.gearDrag = 0.025, s.brakeLbPerPercent = 8.0, s.gearTransitS = 5.0;
    return s;
}

sAircraftFigures MakeZelt() {
    sAircraftFigures s{};
    s.name = "ZELT";
    s.engineName = "SAKAE12";
    s.notes = {
        "Japanese carrier fighter of 1940, published figures:",
        "top speed 331 mph (288 kt) at 14930 ft, about 285 mph (248 kt) near sea level",
        "climb to 6000 m in 7 min 27 s; about 3100 ft/min at sea level",
        "stall about 70 to 75 mph (61 to 65 kt) clean",
        "empty 3704 lb, loaded 5313 lb; span 39 ft 4 in, wing area 241.5 sq ft, length 29 ft 9 in",
        "engine 940 hp for take-off, 950 hp at 13780 ft, one supercharger gear; propeller 10 ft",
    };
    s.wingArea = 241.5;
    s.span = 39.35;
    s.incidenceDeg = 1.0;
    s.dihedralDeg = 6.0;
    s.cl0 = 0.22;
    s.clPerDeg = 0.085;
    s.clMax = 1.5;
    s.clMinNeg = -1.0;
    s.cd0 = 0.0215;
    s.cm0 = -0.05;
    s.inducedEfficiency = 0.8;
    s.panelArea[0] = 36.0, s.panelArea[1] = 33.0, s.panelArea[2] = 29.0, s.panelArea[3] = 22.75;
    s.panelChord[0] = 8.0, s.panelChord[1] = 7.0, s.panelChord[2] = 6.0, s.panelChord[3] = 4.6;
    s.panelY[0] = 2.6, s.panelY[1] = 7.4, s.panelY[2] = 12.2, s.panelY[3] = 17.0;
    s.aileronGain = 0.06;
    s.flapLift50 = 0.6, s.flapDrag50 = 0.06, s.flapMoment50 = -0.08, s.flapRateDegPerS = 10.0;
    s.tailArea = 48.0, s.tailArmFt = 15.0, s.finArea = 17.0, s.finArmFt = 15.5, s.wingRefX = -0.4;
    s.tailIncidenceDeg = 0.5, s.elevatorDegPerPercent = 0.25, s.rudderDegPerPercent = 0.25;
    s.downwash = 0.1, s.sidewash = 0.05, s.machCritical = 0.65;
    s.sideArea1 = 55.0, s.sideArea2 = 17.0, s.extraSideArea = 8.0, s.sideForceCoefficient = 0.5;
    s.emptyWeightLb = 4300.0;  // with pilot, oil, guns and ammunition
    s.ixx = 3500.0, s.iyy = 3800.0, s.izz = 6800.0;
    const double tanks[7] = {50, 50, 37, 0, 0, 0, 0}, full[7] = {1, 1, 1, 0, 0, 0, 0};
    for (int k = 0; k < 7; ++k) s.tankGallons[k] = tanks[k], s.fuelFraction[k] = full[k];
    s.engineType = 1;
    s.fullRpm = 2550.0, s.idleRpm = 550.0, s.lagS = 1.5, s.gearRatio = 0.6875, s.torqueFactor = 0.3;
    s.boostInHg = 39.8, s.wepBoostInHg = 39.8;
    s.ratedManifold[0] = 66.3, s.ratedManifold[1] = 66.3;
    s.powerFactor[0] = 0.003067, s.powerFactor[1] = 0.003067;
    s.shiftUpFt = 99999.0, s.shiftDownFt = 0.0;
    s.sfcGalPerHpHr = 0.075, s.idleGalPerHr = 4.0, s.exhaustLbPerHp = 0.1, s.ramFactor = 0.006;
    s.propDiameterFt = 10.0, s.propInertia = 0.3, s.windmill = 0.3;
    s.gear[0] = {.stroke = 0.4,
                 .attach = {-16.0, 0.0, -1.0},
                 .retractAxis = {0.0, 1.0, 0.0},
                 .strut = {0.0, 0.0, -0.8},
                 .retractDeg = 90.0,
                 .spring = 1500.0,
                 .damping = 150.0,
                 .steeringDeg = 30.0,
                 .rollingFriction = 10.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 250.0};
    s.gear[1] = {.stroke = 0.7,
                 .attach = {1.2, -5.9, -2.0},
                 .retractAxis = {1.0, 0.0, 0.0},
                 .strut = {0.0, 0.0, -3.0},
                 .retractDeg = -90.0,
                 .spring = 6000.0,
                 .damping = 800.0,
                 .steeringDeg = 0.0,
                 .rollingFriction = 40.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 1500.0};
    s.gear[2] = {.stroke = 0.7,
                 .attach = {1.2, 5.9, -2.0},
                 .retractAxis = {1.0, 0.0, 0.0},
                 .strut = {0.0, 0.0, -3.0},
                 .retractDeg = 90.0,
                 .spring = 6000.0,
                 .damping = 800.0,
                 .steeringDeg = 0.0,
                 .rollingFriction = 40.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 1500.0};
    // Full brakes pull 800 lb whatever the wheels carry, about 0.15 g; the main wheels stand
    // close ahead of the centre of gravity, and more noses the aircraft over at landing speeds.
    s.gearDrag = 0.018, s.brakeLbPerPercent = 4.0, s.gearTransitS = 5.0;
    return s;
}

// Our own light twin: a small Axis bomber of about 11,000 lb with two engines of the Zelt's
// kind on the wing, a wing of 67 ft and a tail wheel. Nothing here stands for a real aircraft.
sAircraftFigures MakeVB7() {
    sAircraftFigures s{};
    s.name = "VB7";
    s.engineName = "RADIAL9";
    s.notes = {
        "our own light twin-engine bomber, figures aimed at:",
        "top speed about 255 mph (220 kt) near sea level, cruise about 150 kt",
        "climb about 2500 ft/min at sea level, roll about 45 degrees a second",
        "empty 8600 lb, loaded about 11500 lb; span 67 ft, wing area 430 sq ft",
        "two engines of about 850 hp, one supercharger gear; propellers 10 ft",
    };
    s.wingArea = 430.0;
    s.span = 67.0;
    s.incidenceDeg = 1.5;
    s.dihedralDeg = 4.0;
    s.cl0 = 0.22;
    s.clPerDeg = 0.085;
    s.clMax = 1.5;
    s.clMinNeg = -1.0;
    s.cd0 = 0.027;
    s.cm0 = -0.05;
    s.inducedEfficiency = 0.8;
    s.panelArea[0] = 72.0, s.panelArea[1] = 60.0, s.panelArea[2] = 49.0, s.panelArea[3] = 34.0;
    s.panelChord[0] = 9.5, s.panelChord[1] = 8.0, s.panelChord[2] = 6.5, s.panelChord[3] = 4.8;
    s.panelY[0] = 4.5, s.panelY[1] = 12.5, s.panelY[2] = 20.5, s.panelY[3] = 29.0;
    s.aileronGain = 0.045;
    s.flapLift50 = 0.7, s.flapDrag50 = 0.08, s.flapMoment50 = -0.1, s.flapRateDegPerS = 8.0;
    s.tailArea = 105.0, s.tailArmFt = 23.0, s.finArea = 42.0, s.finArmFt = 23.0, s.wingRefX = -0.5;
    s.tailIncidenceDeg = 0.5, s.elevatorDegPerPercent = 0.25, s.rudderDegPerPercent = 0.25;
    s.downwash = 0.1, s.sidewash = 0.05, s.machCritical = 0.65;
    s.sideArea1 = 120.0, s.sideArea2 = 40.0, s.extraSideArea = 20.0, s.sideForceCoefficient = 0.5;
    s.emptyWeightLb = 9400.0;  // with crew, oil, guns and ammunition
    s.ixx = 26000.0, s.iyy = 22000.0, s.izz = 45000.0;
    const double tanks[7] = {160, 160, 0, 0, 0, 0, 0}, full[7] = {1, 1, 0, 0, 0, 0, 0};
    for (int k = 0; k < 7; ++k) s.tankGallons[k] = tanks[k], s.fuelFraction[k] = full[k];
    s.engineType = 1;
    s.fullRpm = 2550.0, s.idleRpm = 550.0, s.lagS = 1.5, s.gearRatio = 0.6875, s.torqueFactor = 0.3;
    s.boostInHg = 39.8, s.wepBoostInHg = 39.8;
    s.ratedManifold[0] = 66.3, s.ratedManifold[1] = 66.3;
    s.powerFactor[0] = 0.0027, s.powerFactor[1] = 0.0027;
    s.shiftUpFt = 99999.0, s.shiftDownFt = 0.0;
    s.sfcGalPerHpHr = 0.075, s.idleGalPerHr = 4.0, s.exhaustLbPerHp = 0.1, s.ramFactor = 0.006;
    s.propDiameterFt = 10.0, s.propInertia = 0.3, s.windmill = 0.3;
    // The engines on the wing, either side of the body, turning opposite ways.
    s.engineCount = 2;
    s.thrustLine[0][0] = 4.0, s.thrustLine[0][1] = 8.5, s.thrustLine[0][2] = 0.0;
    s.thrustLine[1][0] = 4.0, s.thrustLine[1][1] = -8.5, s.thrustLine[1][2] = 0.0;
    s.turningSense[0] = 1.0, s.turningSense[1] = -1.0;
    s.noseFt = 14.0;
    s.gear[0] = {.stroke = 0.4,
                 .attach = {-25.0, 0.0, -1.0},
                 .retractAxis = {0.0, 1.0, 0.0},
                 .strut = {0.0, 0.0, -1.0},
                 .retractDeg = 90.0,
                 .spring = 4000.0,
                 .damping = 400.0,
                 .steeringDeg = 30.0,
                 .rollingFriction = 30.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 600.0};
    s.gear[1] = {.stroke = 0.9,
                 .attach = {1.5, -8.5, -2.0},
                 .retractAxis = {0.0, 1.0, 0.0},
                 .strut = {0.0, 0.0, -3.8},
                 .retractDeg = 90.0,
                 .spring = 16000.0,
                 .damping = 2500.0,
                 .steeringDeg = 0.0,
                 .rollingFriction = 120.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 4000.0};
    s.gear[2] = {.stroke = 0.9,
                 .attach = {1.5, 8.5, -2.0},
                 .retractAxis = {0.0, 1.0, 0.0},
                 .strut = {0.0, 0.0, -3.8},
                 .retractDeg = 90.0,
                 .spring = 16000.0,
                 .damping = 2500.0,
                 .steeringDeg = 0.0,
                 .rollingFriction = 120.0,
                 .staticMu = 0.8,
                 .slidingMu = 0.6,
                 .frictionGain = 4000.0};
    // Full brakes pull 2000 lb whatever the wheels carry, about 0.17 g; more noses it over on its
    // three points at landing speeds with the stick left alone.
    s.gearDrag = 0.02, s.brakeLbPerPercent = 10.0, s.gearTransitS = 6.0;
    return s;
}

}  // namespace

const sAircraftFigures& AircraftP51() {
    static const sAircraftFigures craft = MakeP51();
    return craft;
}

const sAircraftFigures& AircraftZelt() {
    static const sAircraftFigures craft = MakeZelt();
    return craft;
}

const sAircraftFigures& AircraftVB7() {
    static const sAircraftFigures craft = MakeVB7();
    return craft;
}

std::vector<const sAircraftFigures*> TableAircraft() {
    return {&AircraftP51(), &AircraftZelt(), &AircraftVB7()};
}
