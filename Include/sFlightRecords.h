/*
 * Fixes the byte layout through which an aircraft and its flight model exchange data, and checks
 * it at compile time. Data runs from the controls through the model into the state, with the
 * airframe description as the table source. Two fields run the other way: the model writes each
 * ground record's wheel point into the controls, and the aircraft writes the wind into the state.
 * Wing panels refer to tables by id, and AirframeFlapPoints copies a flap table together with the
 * float stored after it, so the order of neighbouring fields is itself data. The closing asserts
 * stop the build when a field moves.
 */
#pragma once
// The three records a flight-model instance shares with its aircraft: the controls the aircraft
// writes before each step, the state the model writes, and the airframe description (which is
// also the table model's binary record file, byte for byte). Every field is four bytes,
// little-endian, a 32-bit int or an IEEE float; offsets are fixed because the binary files and
// the aircraft address the fields by position. Feet, seconds, radians, pounds unless a name
// says otherwise. Model axes: x north (world z), y minus world x, z up; body axes: x forward,
// y left, z up. Per-engine arrays hold four engines, engine 0 first.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Counted in four-byte slots the records hold 110, 210 and 5404. The sizeof asserts below compare
// against these constants, so a new field has to take over an existing work, unused or reserved
// slot instead of lengthening a record.
inline constexpr size_t kFlightControlsBytes = 440;
inline constexpr size_t kFlightStateBytes = 840;
inline constexpr size_t kAirframeBytes = 21616;
// The per-engine arrays below are declared with a literal 4, so changing this constant alone
// resizes none of them.
inline constexpr int32_t kMaxEngines = 4;
// This and the constants for tanks, table points, panels and contacts do size members of the
// records. Changing one shifts every field behind the first array that uses it, and the offset
// asserts then fail.
inline constexpr int32_t kGearLegs = 3;
inline constexpr int32_t kFuelTanks = 7;
// Both ends are included, hence 361 and not 360. A whole angle d in degrees is at index d + 180:
// -180 is entry 0, 0 is entry 180, 10 is entry 190 and +180 is entry 360.
inline constexpr int32_t kAngleTablePoints = 361;  // -180 .. +180 degrees, one a degree
// One more than the six values the flap arrays in sAirframeData declare. An angle of 30 degrees is
// index 3; the point for 60 degrees, index 6, lies outside the declared array and is reached
// through AirframeFlapPoints.
inline constexpr int32_t kFlapTablePoints = 7;     // 0, 10 .. 60 degrees
inline constexpr int32_t kWingPanels = 8;
inline constexpr int32_t kContactPoints = 5;
inline constexpr int32_t kAirframeEndMarker = 74719;

// One gear leg's ground: the aircraft writes the terrain under it, the model the wheel point.
struct sGroundRecord {
    // Seven floats, 28 bytes, so the three legs fill bytes 320 to 403 of the controls. Leg 1
    // starts at 348 and its wheelPoint at 352.
    float elevationFt;
    float wheelPoint[3];  // model axes, written by the model
    float normal[3];      // model axes, unit length
};
static_assert(sizeof(sGroundRecord) == 28);

// Not purely input to the model: ground[].wheelPoint comes back through it. An aircraft that
// clears or copies over the whole record between steps also loses the wheel points the model left
// there.
struct sFlightControls {
    int32_t aileron;                  // 0: percent, signed
    int32_t elevator;                 // 4
    int32_t rudder;                   // 8: also steers the nose wheel
    int32_t propRpmSetting[4];        // 12: rev/min
    // A float, while mixture, cowl and flapLever are ints although all are percentages. The types
    // must be kept by whoever writes the bytes: the int 50 read back as a float is about 7e-44, in
    // effect zero.
    float throttle[4];                // 28: percent
    int32_t boost[4];                 // 44: boost selector, or a jet's afterburner stage
    int32_t gearLever[kGearLegs];     // 60: 1 down, 0 up
    int32_t flapLever;                // 72: percent
    float flapCommandDeg;             // 76: 0 .. 60
    int32_t engineSwitch[4];          // 80: 0 off, 1 and 2 one magneto, 3 both, 4 start
    int32_t mixture[4];               // 96: percent
    int32_t elevatorTrim;             // 112
    int32_t aileronTrim;              // 116
    int32_t rudderTrim;               // 120
    // The sides do not follow the leg numbers in order: left acts on leg 2 and right on leg 1. No
    // brake field is given for leg 0.
    float leftBrake;                  // 124: 0 .. 100, leg 2
    float rightBrake;                 // 128: 0 .. 100, leg 1
    int32_t work132[5];               // 132
    // One tank number per engine, not a quantity. The range 0 .. 6 is that of the kFuelTanks
    // arrays, such as tankFuel and tankCapacity, so two engines can name the same tank.
    int32_t fuelTank[4];              // 152: 0 .. 6
    int32_t work168[5];               // 168
    int32_t noseSteering;             // 188: 1 steered, 2 castoring, else off
    float manualPitchOverride;        // 192: non-zero engaged
    int32_t autoFlapOverride;         // 196
    int32_t work200[8];               // 200
    int32_t flcsMode;                 // 232: 1 alternate limits and roll gain
    int32_t work236[11];              // 236
    float extraForceLb[3];            // 280: body axes
    float extraMomentFtLb[3];         // 292: roll, pitch, yaw
    // Only 0 and 1 match the two-entry low and high gear arrays in sAirframeData. The value 2 must
    // be resolved to one of them before it is used as an index, since manifoldExponent[2] would be
    // past its array.
    int32_t superchargerGear[4];      // 304: 0 low, 1 high, 2 automatic
    sGroundRecord ground[kGearLegs];  // 320
    int32_t work404[2];               // 404
    int32_t cowl[4];                  // 412: percent
    // Entries 1 to 100 fit bladeAngle, which has 101 values. Because 0 means governed, the lever
    // cannot select entry 0 of that table.
    int32_t propLever;                // 428: 0 governed, 1 .. 100 blade-angle entry
    int32_t authorityLimit;           // 432: 1 scales elevator and aileron above reference speeds
    int32_t work436;                  // 436
};

// Holds one input among the results: wind, which the aircraft supplies. Clearing the record
// between steps would therefore also clear the wind. The work fields keep the offsets of the named
// ones and cannot be dropped.
struct sFlightState {
    int32_t work0[16];                // 0
    float liftCoefficient;            // 64
    float dragCoefficient;            // 68
    float verticalSpeedFps;           // 72
    float tasKnots;                   // 76: read by the aircraft
    float easBodyXKnots;              // 80
    float easKnots;                   // 84
    float tasFps;                     // 88
    float dynamicPressure;            // 92: lb/ft²
    float mach;                       // 96
    // The unit depends on the airframe's engineType: for type 3 the value is a percentage, for the
    // others rev/min. A gauge or sound driven from it has to look at the type first.
    float engineRpm[4];               // 100: jets: percent
    int32_t work116[4];               // 116
    float manifoldInHg[4];            // 132
    // Pitch and roll are neighbours, but heading is not: the four shiftProgress floats lie
    // between, which puts headingRad at 172. The three angles cannot be copied as one block,
    // unlike those in sInitialConditions.
    float pitchRad;                   // 148: read
    float rollRad;                    // 152: read
    float shiftProgress[4];           // 156: percent
    float headingRad;                 // 172: read
    float rollRate;                   // 176: p
    float pitchRate;                  // 180: q
    float yawRate;                    // 184: r
    float previousYawRate;            // 188
    float loadLateral;                // 192: g
    float loadLongitudinal;           // 196
    float loadNormal;                 // 200: 1 at rest
    int32_t work204;                  // 204
    float gearExtension[kGearLegs];   // 208: 0 up .. 1 down; read
    float accel[3];                   // 220: model axes, ft/s²
    float velocity[3];                // 232: model axes, ft/s
    float position[3];                // 244: x, y, altitude; read
    // Row r, column c is element 3r + c, and a body vector b gives model component r as the sum of
    // rotation[3r + c] * b[c]. For the body's forward axis (1, 0, 0) the result is elements 0, 3
    // and 6, so element 6 is how far the nose points up.
    float rotation[9];                // 256: body to model, row by row
    float tankFuel[kFuelTanks];       // 292
    float totalFuel;                  // 320
    // The documented values skip 2, so compare with 1 or 3 explicitly and do not treat the field
    // as a count or a yes-or-no flag.
    int32_t stallState;               // 324: 0 none, 1 near, 3 stalled
    int32_t engineRunning[4];         // 328
    float fuelFlow[4];                // 344: per hour
    float windSpeedKnots;             // 360
    float windDirectionDeg;           // 364
    float windVerticalFpm;            // 368
    int32_t work372;                  // 372
    float alphaRate;                  // 376
    float alpha;                      // 380
    int32_t work384;                  // 384
    float betaRate;                   // 388
    float beta;                       // 392
    float pitchTriple[3];             // 396: acceleration, rate, integral
    float yawTriple[3];               // 408
    float gauge420[4];                // 420
    float gauge436[4];                // 436
    float gauge452[4];                // 452
    float airTemperatureR;            // 468
    float density;                    // 472: slug/ft³
    float pressureInHg;               // 476
    float gauge480[4];                // 480
    float gauge496;                   // 496: shared by the engines
    float gauge500[4];                // 500
    float gauge516[4];                // 516
    float gearLoadRatio;              // 532
    float aeroForceBody[3];           // 536: without thrust and weight
    int32_t work548;                  // 548
    float differentialFlap;           // 552
    float steeredHeading;             // 556
    float pitchMomentSum;             // 560
    float rollMomentSum;              // 564
    float yawMomentSum;               // 568
    int32_t work572;                  // 572
    int32_t contactMask;              // 576
    int32_t work580[9];               // 580
    float modelTimeS;                 // 616
    float flapAngleDeg;               // 620: 0 .. 50; read
    int32_t work624[2];               // 624
    // With z up, the negative sign lets the weight be added as a vertical force without a change
    // of sign: 9000 lb is stored as -9000. Negate it to show a weight.
    float weightNegLb;                // 632: stored negative
    float bodyAirVelocity[3];         // 636: u, v, w
    int32_t work648[3];               // 648
    // Engine e, axis a is at byte 660 + 12e + 4a. The upward component of engine 1 is thus at 660
    // + 12 + 8 = 680, and the 48 bytes end where bodyVelocity begins.
    float thrust[4][3];               // 660: body axes, lb
    float bodyVelocity[3];            // 708: read
    float airVelocity[3];             // 720: model axes
    float wind[3];                    // 732: model axes, written by the aircraft
    int32_t wheelContact[kGearLegs];  // 744: read
    float rollAccel;                  // 756
    float fuelLine[4];                // 760
    float temperatureRatio;           // 776
    float densityRatio;               // 780
    float pressureRatio;              // 784
    float speedOfSoundFps;            // 788
    float groundEffect;               // 792
    int32_t highGear[4];              // 796
    float torque;                     // 812: turboprop, shared
    int32_t work816;                  // 816
    float torqueLagged;               // 820
    int32_t work824[4];               // 824
};

// Six floats each; the five points take 120 bytes, from 7308 to clMax at 7428.
struct sContactPoint {
    float position[3];  // body axes
    float spring;
    float damping;
    float frictionLb;
};
static_assert(sizeof(sContactPoint) == 24);

// Eighteen floats each. Leg i starts at 17372 + 72i, so the third leg starts at 17516 and ends at
// 17588, where machMomentStart follows.
struct sGearLeg {
    float stroke;
    float attach[3];
    float retractAxis[3];
    float strut[3];
    float retractAngleRad;
    float spring;
    float damping;
    float steeringDeg;  // non-zero only for a steerable leg
    float rollingFriction;
    float staticFriction;
    float slidingFriction;
    float frictionGain;
};
static_assert(sizeof(sGearLeg) == 72);

// A panel's link fields name its tables by eAirframeTable id; the ids are rebuilt on every load.
struct sWingPanel {
    float area;
    float chord;
    float position[3];
    float normal[3];
    float span[3];
    float zero;
    // These hold eAirframeTable values, four bytes on every platform, where an address could be
    // eight and would mean nothing once read from a file. The fields go lift, moment, drag, but
    // the main ids go lift, drag, moment, so ids cannot be assigned by counting upwards.
    int32_t liftTable;
    int32_t momentTable;
    int32_t dragTable;
    float controlGain;
    float unused;
    int32_t flapLiftTable;
    int32_t flapMomentTable;
    int32_t flapDragTable;
};
static_assert(sizeof(sWingPanel) == 80);

// The values of the initial-conditions file, kept so a binary load restores them.
struct sInitialConditions {
    // Writing this overwrites the 101st ice profile value, and the reverse. Whichever is stored
    // last is what both readers see.
    float startX;  // shares its slot with the ice profile's last value
    float startY;
    float stored[2];
    float airspeedKnots;
    float pitchRad;
    float rollRad;
    float headingRad;
    float altitudeFt;
    float seaLevelTempF;
    float lapseRateFPerFt;
    float seaLevelPressureInHg;
    float seaLevelDensity;
    float windDirectionDeg;
    float windSpeedKnots;
    float windVertical;
    float windX;
    float windY;
    float zero;
    // The starting load of each tank, in the same tank order as sFlightState::tankFuel. That one
    // holds the fuel of the running model, so this copy stays available for a restart.
    float tankFuel[kFuelTanks];
};
static_assert(sizeof(sInitialConditions) == 104);

// The largest index is 2 + 3 * 6 + 21 * 22 = 482, the last of the 483 entries.
inline constexpr int32_t kJetThrustEntries = 483;  // 3 levels x 7 altitudes x 23 Mach rows
// 14 x 12 floats are 672 bytes, which takes torqueTable from 15988 exactly to engineType at 16660.
inline constexpr int32_t kTorqueRows = 14, kTorqueColumns = 12;
// 25 x 13 floats are 1300 bytes, from 18052 to thrustAngle at 19352.
inline constexpr int32_t kPropRows = 25, kPropColumns = 13;
inline constexpr int32_t kProfileLines = 101;

// Has no padding: each member is made of four-byte values, and the two char arrays, 20 and 100
// bytes, are multiples of four. That lets the struct be read and written as a single block. Unused
// and reserved members hold the offsets of those behind them and must stay.
struct sAirframeData {
    float aileronFactor;                             // 0: span x area x the file's factor
    // Fixed at 20 bytes, so at most 19 characters if it is to be read as a zero-terminated string;
    // a longer one runs on into stallAngleRad.
    char name[20];                                   // 4
    float stallAngleRad[6];                          // 24: flap table, 0 .. 50 degrees
    float aspectRatio;                               // 48
    float brakePerPercent;                           // 52
    float liftInner[kAngleTablePoints];              // 56: F6, panels 2 .. 5, inverse lift
    float liftOuter[kAngleTablePoints];              // 1500: F7, panels 0, 1, 6, 7
    float clZeroInducedFlap[6];                      // 2944
    float dragInner[kAngleTablePoints];              // 2968: F3
    float dragOuter[kAngleTablePoints];              // 4412: F4
    float panelMoment[kAngleTablePoints];            // 5856: F5
    float wingRefX;                                  // 7300
    // Lies at byte 7304 with 14308 bytes of record after it, so finding it does not mean the whole
    // record has been read.
    int32_t endMarker;                               // 7304
    sContactPoint contacts[kContactPoints];          // 7308
    float clMax[6];                                  // 7428
    float tailLift[kAngleTablePoints];               // 7452: F1, includes the arm
    float finTable[kAngleTablePoints];               // 8896: F2
    float groundEffectLift;                          // 10340
    float sideForceCoefficient;                      // 10344
    float tailFlapFactor[6];                         // 10348
    float unused10372;                               // 10372
    float machDrag[300];                             // 10376: F11, the first 160 used
    // Six values take 11576 to 11599, and the seventh flap point is groundEffectDrag at 11600.
    // Changing that field also changes this table at 60 degrees.
    float flapDrag[6];                               // 11576
    float groundEffectDrag;                          // 11600
    float gearDragPerLeg;                            // 11604
    float sideslipDrag;                              // 11608
    float liftSlope[6];                              // 11612: per radian
    float baseLift[6];                               // 11636
    // The seventh point here is flapLift[0], the first value of the next table, and the seventh of
    // flapLift is downwash. Neither array can be moved apart from what follows it.
    float flapMoment[6];                             // 11660
    float flapLift[6];                               // 11684
    float downwash;                                  // 11708: rad per unit lift coefficient
    float unused11712;                               // 11712
    float sidewash;                                  // 11716
    float sidewashRate;                              // 11720: sidewash x fin arm
    float elevatorGain;                              // 11724: rad per percent
    float emptyWeightLb;                             // 11728
    char engineName[100];                            // 11732
    float shiftUpAltFt;                              // 11832
    float shiftDownAltFt;                            // 11836
    float altitudeStepFt;                            // 11840
    // The five profile columns are stored in the order 4, 1, 2, 3, 5 with other fields between
    // them, so a column has to be picked by member name and not by stepping from the first one.
    float profile4[kProfileLines];                   // 11844: engine profile column 4
    float profile1[kProfileLines];                   // 12248
    float mixtureFuelFactor;                         // 12652
    float manifoldLoss;                              // 12656
    float magnetoDrop1;                              // 12660: switch 1
    float magnetoDrop2;                              // 12664: switch 2
    float profile2[kProfileLines];                   // 12668
    float torqueFactor;                              // 13072
    float propGearRatio;                             // 13076
    // In this and the other two-entry gear arrays, entry 0 is low gear and entry 1 high.
    float manifoldExponent[2];                       // 13080: low, high gear
    float speedExponent[2];                          // 13088
    float temperatureExponent[2];                    // 13096
    float powerFactor[2];                            // 13104
    float fuelWeightPerUnit;                         // 13112
    float idleRpm;                                   // 13116
    float fuelConstantPerS;                          // 13120
    float fuelInjection;                             // 13124: 0: negative load starves the engine
    float unused13128;                               // 13128
    float exhaustThrustPerHp;                        // 13132
    float machStep;                                  // 13136
    float highestAltitudeFt;                         // 13140
    float turbopropPower1;                           // 13144
    float highestMach;                               // 13148
    float fullRpm;                                   // 13152
    float ratedRpm;                                  // 13156
    float highestTempC;                              // 13160
    float turbopropPower2;                           // 13164
    float profile3[kProfileLines];                   // 13168
    float lowestTempC;                               // 13572
    float manifoldOffset[2];                         // 13576: low, high gear
    float unused13584;                               // 13584
    // Entry 1 serves every selector other than 0. A selector of 2 or more must not be used as the
    // index itself.
    float boost[2];                                  // 13588: selector 0, other
    float unused13596;                               // 13596
    float gauge13600;                                // 13600
    float gauge13604;                                // 13604
    float gauge13608;                                // 13608
    float gauge13612;                                // 13612
    float profile5[kProfileLines];                   // 13616
    float ramFactor;                                 // 14020
    float speedOffset[2];                            // 14024
    float ratedManifold[2];                          // 14032
    float specificFuel;                              // 14040: per second
    float fuelLineCapacity;                          // 14044
    float temperatureStepC;                          // 14048
    // The thrust level p varies fastest and Mach slowest. Level 1, altitude 4, Mach row 10 is 1 +
    // 12 + 210 = entry 223, at byte 14052 + 892 = 14944.
    float jetThrust[kJetThrustEntries];              // 14052: [p + 3 altitude + 21 Mach]
    float engineLagS;                                // 15984
    float torqueTable[kTorqueRows][kTorqueColumns];  // 15988: altitude rows
    int32_t engineType;                              // 16660: 0 .. 2 piston, 3 jet, 4 turboprop
    float inducedDragExponent;                       // 16664
    float flapRateDegPerS;                           // 16668
    int32_t flcsFlag;                                // 16672
    // The K numbers start at 1 and the array at 0: K8 is flcs[7], at byte 16676 + 28 = 16704.
    float flcs[25];                                  // 16676: K1 .. K25
    float tankCapacity[kFuelTanks];                  // 16776
    float tankArm[kFuelTanks];                       // 16804
    float extraSideArea;                             // 16832
    float tailArm;                                   // 16836
    float iceProfile[100];                           // 16840: its 101st value is ic.startX
    sInitialConditions ic;                           // 17240
    // The order starts with iyy, then ixx, so it matches neither x, y, z nor the roll, pitch, yaw
    // order of extraMomentFtLb. Address these by name and not by axis number.
    float iyy, ixx, izz, ixz;                        // 17344: slug ft²
    float gearTransitS[kGearLegs];                   // 17360
    sGearLeg gear[kGearLegs];                        // 17372
    float machMomentStart;                           // 17588
    float machMomentSlope;                           // 17592
    int32_t engineCount;                             // 17596
    float propWash;                                  // 17600
    float elevatorRefFps;                            // 17604
    float tailPitchRate;                             // 17608
    float flcsWorking;                               // 17612
    float reserved17616;                             // 17616
    float bladeAngle[101];                           // 17620
    float cpStep;                                    // 18024
    float cpMax;                                     // 18028
    float propDiameterFt;                            // 18032
    float windmill;                                  // 18036
    float propInertia;                               // 18040
    float jStep;                                     // 18044
    float jMax;                                      // 18048
    // Row r, column c is float 13r + c whatever propColumns holds, because the declared width sets
    // the stride. A smaller table must still be stored with 13 floats to a row.
    float propTable[kPropRows][kPropColumns];        // 18052: advance-ratio rows
    float thrustAngle;                               // 19352
    int32_t unused19356;                             // 19356
    int32_t propColumns;                             // 19360
    int32_t propRows;                                // 19364
    int32_t propType;                                // 19368: 2 has a blade-angle table
    float aileronRefFps;                             // 19372
    float unused19376;                               // 19376
    float reserved19380[2];                          // 19380
    float turningSense[4];                           // 19388
    float rudderGain;                                // 19404
    float inducedEfficiency[6];                      // 19408
    float flapLeverDrag;                             // 19432
    float tailIncidenceDeg;                          // 19436
    // Because z is negated, an engine 2 ft below the body origin is stored as +2. Turn the sign
    // back before combining it with thrust, whose z is up.
    float thrustOrigin[4][3];                        // 19440: body axes, z negated
    float unused19488;                               // 19488
    float sideAreaSum;                               // 19492
    float finArm;                                    // 19496
    // Indexed by angle of attack like the other 361-point tables, so 0 degrees is entry 180, at
    // byte 19500 + 720 = 20220.
    float yawMultiplier[kAngleTablePoints];          // 19500: F12, by angle of attack
    float wingArea;                                  // 20944
    // Panels 0, 1, 6 and 7 are the outer ones and 2 to 5 the inner ones, which decides the lift
    // and drag tables each belongs to.
    sWingPanel panels[kWingPanels];                  // 20948
    float wingIncidenceRad;                          // 21588
    float spanFt;                                    // 21592
    float finYawRate;                                // 21596
    float reserved21600[4];                          // 21600
};

// The tables a panel's link fields name. Stored in the record as these ids, never as addresses.
enum eAirframeTable : int32_t {
    // The ids go into binary files as numbers, so an existing one must keep its value and a new
    // table needs a new number. The int32_t base matches the panel's link fields.
    kTableNone = 0,
    kTableLiftInner = 1,    // F6
    kTableLiftOuter = 2,    // F7
    kTableDragInner = 3,    // F3
    kTableDragOuter = 4,    // F4
    kTablePanelMoment = 5,  // F5
    // Unlike ids 1 to 5, which stand for 361-point tables by degree, this and the next two stand
    // for seven points ten degrees apart. A lookup has to tell the two kinds apart before it turns
    // an angle into an index.
    kTableFlapLift = 6,     // flap tables: seven points from the named field
    kTableFlapMoment = 7,
    kTableFlapDrag = 8,
};

// A size check alone misses two equal-sized fields that change places, since the total stays the
// same. The offset checks below catch that for the fields they name.
static_assert(sizeof(sFlightControls) == kFlightControlsBytes);
static_assert(sizeof(sFlightState) == kFlightStateBytes);
static_assert(sizeof(sAirframeData) == kAirframeBytes);

// Not every field has its own check. A shift shows at the next checked field, but a swap between
// two checked ones, such as leftBrake and rightBrake, compiles without a message.
static_assert(offsetof(sFlightControls, throttle) == 28);
static_assert(offsetof(sFlightControls, gearLever) == 60);
static_assert(offsetof(sFlightControls, engineSwitch) == 80);
static_assert(offsetof(sFlightControls, elevatorTrim) == 112);
static_assert(offsetof(sFlightControls, fuelTank) == 152);
static_assert(offsetof(sFlightControls, noseSteering) == 188);
static_assert(offsetof(sFlightControls, flcsMode) == 232);
static_assert(offsetof(sFlightControls, extraForceLb) == 280);
static_assert(offsetof(sFlightControls, superchargerGear) == 304);
static_assert(offsetof(sFlightControls, ground) == 320);
static_assert(offsetof(sFlightControls, cowl) == 412);
static_assert(offsetof(sFlightControls, authorityLimit) == 432);

static_assert(offsetof(sFlightState, liftCoefficient) == 64);
static_assert(offsetof(sFlightState, engineRpm) == 100);
static_assert(offsetof(sFlightState, manifoldInHg) == 132);
static_assert(offsetof(sFlightState, pitchRad) == 148);
static_assert(offsetof(sFlightState, headingRad) == 172);
static_assert(offsetof(sFlightState, loadNormal) == 200);
static_assert(offsetof(sFlightState, gearExtension) == 208);
static_assert(offsetof(sFlightState, position) == 244);
static_assert(offsetof(sFlightState, rotation) == 256);
static_assert(offsetof(sFlightState, tankFuel) == 292);
static_assert(offsetof(sFlightState, stallState) == 324);
static_assert(offsetof(sFlightState, windSpeedKnots) == 360);
static_assert(offsetof(sFlightState, alpha) == 380);
static_assert(offsetof(sFlightState, pitchTriple) == 396);
static_assert(offsetof(sFlightState, yawTriple) == 408);
static_assert(offsetof(sFlightState, airTemperatureR) == 468);
static_assert(offsetof(sFlightState, gauge480) == 480);
static_assert(offsetof(sFlightState, gauge496) == 496);
static_assert(offsetof(sFlightState, gauge516) == 516);
static_assert(offsetof(sFlightState, gearLoadRatio) == 532);
static_assert(offsetof(sFlightState, differentialFlap) == 552);
static_assert(offsetof(sFlightState, contactMask) == 576);
static_assert(offsetof(sFlightState, modelTimeS) == 616);
static_assert(offsetof(sFlightState, weightNegLb) == 632);
static_assert(offsetof(sFlightState, bodyAirVelocity) == 636);
static_assert(offsetof(sFlightState, thrust) == 660);
static_assert(offsetof(sFlightState, bodyVelocity) == 708);
static_assert(offsetof(sFlightState, wind) == 732);
static_assert(offsetof(sFlightState, wheelContact) == 744);
static_assert(offsetof(sFlightState, fuelLine) == 760);
static_assert(offsetof(sFlightState, temperatureRatio) == 776);
static_assert(offsetof(sFlightState, groundEffect) == 792);
static_assert(offsetof(sFlightState, torque) == 812);
static_assert(offsetof(sFlightState, torqueLagged) == 820);

// Most of these anchor a table or the field right behind one, so a wrong array length shows at the
// next anchor: liftOuter at 1500 confirms that liftInner is 361 floats long.
static_assert(offsetof(sAirframeData, name) == 4);
static_assert(offsetof(sAirframeData, liftInner) == 56);
static_assert(offsetof(sAirframeData, liftOuter) == 1500);
static_assert(offsetof(sAirframeData, clZeroInducedFlap) == 2944);
static_assert(offsetof(sAirframeData, dragInner) == 2968);
static_assert(offsetof(sAirframeData, dragOuter) == 4412);
static_assert(offsetof(sAirframeData, panelMoment) == 5856);
static_assert(offsetof(sAirframeData, endMarker) == 7304);
static_assert(offsetof(sAirframeData, contacts) == 7308);
static_assert(offsetof(sAirframeData, clMax) == 7428);
static_assert(offsetof(sAirframeData, tailLift) == 7452);
static_assert(offsetof(sAirframeData, finTable) == 8896);
static_assert(offsetof(sAirframeData, groundEffectLift) == 10340);
static_assert(offsetof(sAirframeData, tailFlapFactor) == 10348);
static_assert(offsetof(sAirframeData, machDrag) == 10376);
static_assert(offsetof(sAirframeData, flapDrag) == 11576);
static_assert(offsetof(sAirframeData, liftSlope) == 11612);
static_assert(offsetof(sAirframeData, flapMoment) == 11660);
static_assert(offsetof(sAirframeData, flapLift) == 11684);
static_assert(offsetof(sAirframeData, emptyWeightLb) == 11728);
static_assert(offsetof(sAirframeData, engineName) == 11732);
static_assert(offsetof(sAirframeData, profile4) == 11844);
static_assert(offsetof(sAirframeData, profile1) == 12248);
static_assert(offsetof(sAirframeData, profile2) == 12668);
static_assert(offsetof(sAirframeData, manifoldExponent) == 13080);
static_assert(offsetof(sAirframeData, powerFactor) == 13104);
static_assert(offsetof(sAirframeData, ratedRpm) == 13156);
static_assert(offsetof(sAirframeData, profile3) == 13168);
static_assert(offsetof(sAirframeData, lowestTempC) == 13572);
static_assert(offsetof(sAirframeData, gauge13612) == 13612);
static_assert(offsetof(sAirframeData, profile5) == 13616);
static_assert(offsetof(sAirframeData, ramFactor) == 14020);
static_assert(offsetof(sAirframeData, jetThrust) == 14052);
static_assert(offsetof(sAirframeData, engineLagS) == 15984);
static_assert(offsetof(sAirframeData, torqueTable) == 15988);
static_assert(offsetof(sAirframeData, engineType) == 16660);
static_assert(offsetof(sAirframeData, flcs) == 16676);
static_assert(offsetof(sAirframeData, tankCapacity) == 16776);
static_assert(offsetof(sAirframeData, tankArm) == 16804);
static_assert(offsetof(sAirframeData, tailArm) == 16836);
static_assert(offsetof(sAirframeData, ic) == 17240);
static_assert(offsetof(sAirframeData, iyy) == 17344);
static_assert(offsetof(sAirframeData, gearTransitS) == 17360);
static_assert(offsetof(sAirframeData, gear) == 17372);
static_assert(offsetof(sAirframeData, machMomentStart) == 17588);
static_assert(offsetof(sAirframeData, engineCount) == 17596);
static_assert(offsetof(sAirframeData, flcsWorking) == 17612);
static_assert(offsetof(sAirframeData, bladeAngle) == 17620);
static_assert(offsetof(sAirframeData, cpStep) == 18024);
static_assert(offsetof(sAirframeData, propTable) == 18052);
static_assert(offsetof(sAirframeData, thrustAngle) == 19352);
static_assert(offsetof(sAirframeData, propType) == 19368);
static_assert(offsetof(sAirframeData, turningSense) == 19388);
static_assert(offsetof(sAirframeData, rudderGain) == 19404);
static_assert(offsetof(sAirframeData, inducedEfficiency) == 19408);
static_assert(offsetof(sAirframeData, flapLeverDrag) == 19432);
static_assert(offsetof(sAirframeData, thrustOrigin) == 19440);
static_assert(offsetof(sAirframeData, sideAreaSum) == 19492);
static_assert(offsetof(sAirframeData, finArm) == 19496);
static_assert(offsetof(sAirframeData, yawMultiplier) == 19500);
static_assert(offsetof(sAirframeData, wingArea) == 20944);
static_assert(offsetof(sAirframeData, panels) == 20948);
static_assert(offsetof(sAirframeData, wingIncidenceRad) == 21588);
static_assert(offsetof(sAirframeData, finYawRate) == 21596);

// A flap table is seven consecutive floats starting at a named field; its seventh point is the
// field that follows the six the files give. Read by offset so the seventh needs no member.
inline void AirframeFlapPoints(const sAirframeData& af, size_t offset,
                               float (&points)[kFlapTablePoints]) {
    // Copying raw bytes into and out of the struct is defined only for trivially copyable types,
    // so a member with its own copy constructor must stop the build here.
    static_assert(std::is_trivially_copyable_v<sAirframeData>);
    // The last start that leaves room for 28 bytes is 21616 - 28 = 21588. A larger offset is
    // pulled back to it and yields the record's last seven floats with no sign of an error.
    // Offsets should come from offsetof on a float field, as one that is not a multiple of four
    // would mix the bytes of two values.
    if (offset > sizeof af - sizeof points) offset = sizeof af - sizeof points;
    // Copies from the start of the whole record, because indexing a six-value member with 6 would
    // be out of its bounds. For flapLift the offset is 11684: six floats up to 11707, then
    // downwash at 11708 as the 60-degree point. Since points is a reference to an array, sizeof
    // gives 28 and not the size of a pointer. The caller gets a snapshot that later changes to the
    // airframe do not reach.
    std::memcpy(points, reinterpret_cast<const unsigned char*>(&af) + offset, sizeof points);
}
