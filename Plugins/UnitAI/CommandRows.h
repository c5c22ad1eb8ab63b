/*
 * Names the arguments of each command at compile time, so that code holding a raw block, such as
 * the args pointer cBoatController::RunCommand receives, reaches a value through a field constant
 * instead of a hand-counted offset. The records hold static constants and no data, so they are not
 * structs to overlay on a block. The number given to Real, Long, Byte or Text counts the fields of
 * the format from zero, not bytes. A new command needs a record here, a row in kAICommandTable
 * with kAICommandRows raised, and a place in the list given to FieldListsMatchTable; the build
 * stops when table and list disagree.
 */
#pragma once
// The block of every command row, field by field (private to the library). Each record names
// its row and its format; the offsets follow from the format, and the command table is checked
// against these formats when the library is compiled, so a field can be read only where its row
// keeps it. Positions are metres along the world axes, speeds miles per hour unless a name says
// otherwise, angles degrees; "state" fields are written by the controller while the command runs
// and travel with the stack image.
#include "Plugins/UnitAI/BlockFormat.h"

// The commands every controller runs the same way.

struct sAIPlaySoundRow {
    // kName and kFormat must keep these names in every record, because FieldListsMatchTable
    // expands both from each type it is given.
    static constexpr const char* kName = "aiPLAY_SOUND";
    static constexpr cAIRowFormat kFormat{"s(256)"};
    // The 256 bytes include the terminating zero, so the longest text is 255 characters.
    static constexpr sAITextField kSound = kFormat.Text(0);
};
// Byte for byte the layout of aiPLAY_SOUND; what tells the two blocks apart is the command code,
// -4 here against -3 there.
struct sAILoadMissionFileRow {
    static constexpr const char* kName = "aiLOAD_MISSION_FILE";
    static constexpr cAIRowFormat kFormat{"s(256)"};
    static constexpr sAITextField kPath = kFormat.Text(0);
};
struct sAIWaitRow {
    static constexpr const char* kName = "aiWAIT";
    static constexpr cAIRowFormat kFormat{"dd"};
    // The duration lies at byte 0 and the start time at byte 8. With the start in the block, two
    // waits queued on one controller each keep their own.
    static constexpr auto kSeconds = kFormat.Real(0);
    static constexpr auto kStartS = kFormat.Real(1);  // state
};

// The aircraft.

struct sAcGoToWaypointRow {
    static constexpr const char* kName = "acGO_TO_WAYPOINT";
    static constexpr cAIRowFormat kFormat{"dddddl"};
    // Five doubles fill bytes 0 to 39, so the flags lie at byte 40 and the block is 44 bytes long.
    // acPATROL repeats these six fields in the same order.
    static constexpr auto kXM = kFormat.Real(0);
    static constexpr auto kYM = kFormat.Real(1);
    static constexpr auto kZM = kFormat.Real(2);
    static constexpr auto kSpeedMph = kFormat.Real(3);
    static constexpr auto kBankLimitDeg = kFormat.Real(4);
    static constexpr auto kFlags = kFormat.Long(5);
};
struct sAcTakeoffRow {
    static constexpr const char* kName = "acTAKEOFF";
    static constexpr cAIRowFormat kFormat{"d"};
    static constexpr auto kHeadingDeg = kFormat.Real(0);
};
struct sAcLandRow {
    static constexpr const char* kName = "acLAND";
    static constexpr cAIRowFormat kFormat{"ddddd"};
    static constexpr auto kXM = kFormat.Real(0);
    static constexpr auto kYM = kFormat.Real(1);
    static constexpr auto kZM = kFormat.Real(2);
    static constexpr auto kRunwayHeadingDeg = kFormat.Real(3);
    static constexpr auto kGlideDeg = kFormat.Real(4);
};
// Mixed widths make the offsets uneven: target 0, altitude 4, speed 12, flags 20, kToDrop 24,
// kDropped 28, 32 bytes in all. Progress has its own field, so counting drops does not overwrite
// the number ordered.
struct sAcLevelBombRow {
    static constexpr const char* kName = "acLEVEL_BOMB";
    static constexpr cAIRowFormat kFormat{"lddlll"};
    static constexpr auto kTarget = kFormat.Long(0);
    static constexpr auto kAltitudeM = kFormat.Real(1);
    static constexpr auto kSpeedMph = kFormat.Real(2);
    static constexpr auto kFlags = kFormat.Long(3);
    static constexpr auto kToDrop = kFormat.Long(4);
    static constexpr auto kDropped = kFormat.Long(5);  // state
};
// Dive bombing and rockets share one layout and one behaviour.
struct sAcDiveBombRow {
    // A change of layout here has to be repeated in sAcRocketRow and in both table rows. The
    // compile-time check compares each record with the row of its own name, not with its twin.
    static constexpr const char* kName = "acDIVE_BOMB";
    static constexpr cAIRowFormat kFormat{"llll"};
    static constexpr auto kTarget = kFormat.Long(0);
    static constexpr auto kFlags = kFormat.Long(1);
    static constexpr auto kToRelease = kFormat.Long(2);
    static constexpr auto kReleased = kFormat.Long(3);  // state
};
struct sAcRocketRow {
    static constexpr const char* kName = "acROCKET";
    static constexpr cAIRowFormat kFormat{"llll"};
    static constexpr auto kTarget = kFormat.Long(0);
    static constexpr auto kFlags = kFormat.Long(1);
    static constexpr auto kToRelease = kFormat.Long(2);
    static constexpr auto kReleased = kFormat.Long(3);  // state
};
// The first two fields of acDIVE_BOMB without the pair that counts releases, so this block holds
// no progress.
struct sAcStrafeRow {
    static constexpr const char* kName = "acSTRAFE";
    static constexpr cAIRowFormat kFormat{"ll"};
    static constexpr auto kTarget = kFormat.Long(0);
    static constexpr auto kFlags = kFormat.Long(1);
};
// The same four letters as acDIVE_BOMB and acROCKET, 16 bytes, with the first integer naming a
// ship.
struct sAcTorpedoRow {
    static constexpr const char* kName = "acTORPEDO";
    static constexpr cAIRowFormat kFormat{"llll"};
    static constexpr auto kShip = kFormat.Long(0);
    static constexpr auto kFlags = kFormat.Long(1);
    static constexpr auto kToDrop = kFormat.Long(2);
    static constexpr auto kDropped = kFormat.Long(3);  // state
};
// The offsets follow two integers and so start at byte 8, in the order right, up, ahead. The three
// are all doubles, so an exchange of two of them would still pass the format check; the order has
// to be kept by hand.
struct sAcFormateRow {
    static constexpr const char* kName = "acFORMATE";
    static constexpr cAIRowFormat kFormat{"llddd"};
    static constexpr auto kLeader = kFormat.Long(0);
    static constexpr auto kFlags = kFormat.Long(1);
    static constexpr auto kRightM = kFormat.Real(2);
    static constexpr auto kUpM = kFormat.Real(3);
    static constexpr auto kAheadM = kFormat.Real(4);
};
struct sAcAvoidGroundRow {
    static constexpr const char* kName = "acAVOID_GROUND";
    static constexpr cAIRowFormat kFormat{"ddd"};
    // Feet, whereas the altitudes in the other aircraft rows are metres, so the two need different
    // conversions.
    static constexpr auto kClearanceFt = kFormat.Real(0);
    static constexpr auto kPitchDeg = kFormat.Real(1);
    static constexpr auto kSpeedMph = kFormat.Real(2);
};
// An empty format gives a block of zero bytes. The record is still required, because the check
// wants one field list for each table row, with or without arguments.
struct sAcAvoidObjectRow {
    static constexpr const char* kName = "acAVOID_OBJECT";
    static constexpr cAIRowFormat kFormat{""};
};
struct sAcDisengageRow {
    static constexpr const char* kName = "acDISENGAGE";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kAircraft = kFormat.Long(0);
};
// Laid out like acFORMATE, 32 bytes, with kPassedOver in the place where that row keeps its flags.
// Code shared between the two must not take the second integer for flags here.
struct sAcDefendRow {
    static constexpr const char* kName = "acDEFEND";
    static constexpr cAIRowFormat kFormat{"llddd"};
    static constexpr auto kDefended = kFormat.Long(0);
    static constexpr auto kPassedOver = kFormat.Long(1);
    static constexpr auto kRightM = kFormat.Real(2);
    static constexpr auto kUpM = kFormat.Real(3);
    static constexpr auto kAheadM = kFormat.Real(4);
};
// One integer at byte 0, the layout acDISENGAGE, acINTERCEPT and acKAMIKAZE also have. The keyword
// and code are all that separate these blocks.
struct sAcDogfightRow {
    static constexpr const char* kName = "acDOGFIGHT";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
struct sAcInterceptRow {
    static constexpr const char* kName = "acINTERCEPT";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
// With no fields there is nowhere in the block to keep a home point, a radius or a heading;
// acSEEK_DESTROY is the row that carries those.
struct sAcSearchAndDestroyAirRow {
    static constexpr const char* kName = "acSEARCH_AND_DESTROY_AIR";
    static constexpr cAIRowFormat kFormat{""};
};
struct sAcSearchAndDestroyGroundRow {
    static constexpr const char* kName = "acSEARCH_AND_DESTROY_GROUND";
    static constexpr cAIRowFormat kFormat{""};
};
// The bank limit comes before the speed, the reverse of acGO_TO_WAYPOINT and acPATROL. Both are
// doubles, so copying the indexes from one of those rows would compile and read a speed as an
// angle.
struct sAcLevelFlightRow {
    static constexpr const char* kName = "acLEVEL_FLIGHT";
    static constexpr cAIRowFormat kFormat{"ddddl"};
    static constexpr auto kHeadingDeg = kFormat.Real(0);
    static constexpr auto kAltitudeM = kFormat.Real(1);
    static constexpr auto kBankLimitDeg = kFormat.Real(2);
    static constexpr auto kSpeedMph = kFormat.Real(3);
    static constexpr auto kFlags = kFormat.Long(4);
};
// The waypoint block with a radius appended: the flags stay at byte 40 and the radius follows at
// byte 44, in feet although the position is in metres.
struct sAcPatrolRow {
    static constexpr const char* kName = "acPATROL";
    static constexpr cAIRowFormat kFormat{"dddddld"};
    static constexpr auto kXM = kFormat.Real(0);
    static constexpr auto kYM = kFormat.Real(1);
    static constexpr auto kZM = kFormat.Real(2);
    static constexpr auto kSpeedMph = kFormat.Real(3);
    static constexpr auto kBankLimitDeg = kFormat.Real(4);
    static constexpr auto kFlags = kFormat.Long(5);
    static constexpr auto kRadiusFt = kFormat.Real(6);
};
struct sAcKamikazeRow {
    static constexpr const char* kName = "acKAMIKAZE";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
// The same two doubles as aiWAIT, but an aircraft command with code 20, while aiWAIT has a
// negative code that is looked up alike for every family.
struct sAcDoNothingRow {
    static constexpr const char* kName = "acDO_NOTHING";
    static constexpr cAIRowFormat kFormat{"dd"};
    static constexpr auto kSeconds = kFormat.Real(0);
    static constexpr auto kStartS = kFormat.Real(1);  // state
};
// The script's part is the first four fields, 28 bytes; the controller's working state fills the
// rest up to byte 64. The home point is in feet and the heading in radians, while the altitude
// before them is in metres, so the state must not go through the conversions that the arguments
// need.
struct sAcSeekDestroyRow {
    static constexpr const char* kName = "acSEEK_DESTROY";
    static constexpr cAIRowFormat kFormat{"ddlddddld"};
    static constexpr auto kSpeedMph = kFormat.Real(0);
    static constexpr auto kAltitudeM = kFormat.Real(1);
    static constexpr auto kFlags = kFormat.Long(2);
    static constexpr auto kRadiusFt = kFormat.Real(3);
    static constexpr auto kHomeXFt = kFormat.Real(4);     // state
    static constexpr auto kHomeYFt = kFormat.Real(5);     // state
    static constexpr auto kHomeZFt = kFormat.Real(6);     // state
    static constexpr auto kReturning = kFormat.Long(7);   // state
    static constexpr auto kHeadingRad = kFormat.Real(8);  // state
};
// Bank before speed, as in acLEVEL_FLIGHT. There is no heading field.
struct sAcTurnRow {
    static constexpr const char* kName = "acTURN";
    static constexpr cAIRowFormat kFormat{"dddl"};
    static constexpr auto kAltitudeM = kFormat.Real(0);
    static constexpr auto kBankDeg = kFormat.Real(1);
    static constexpr auto kSpeedMph = kFormat.Real(2);
    static constexpr auto kFlags = kFormat.Long(3);
};
// The carrier is given as an object, so the position and runway heading of acLAND have no
// counterpart here. The glide angle is field 1 at byte 4, against field 4 at byte 32 in acLAND.
struct sAcLandCarrierRow {
    static constexpr const char* kName = "acLAND_CARRIER";
    static constexpr cAIRowFormat kFormat{"ld"};
    static constexpr auto kCarrier = kFormat.Long(0);
    static constexpr auto kGlideDeg = kFormat.Real(1);
};

// Ground vehicles.

struct sTankDriveToWaypointRow {
    static constexpr const char* kName = "tankDRIVE_TO_WAYPOINT";
    static constexpr cAIRowFormat kFormat{"ddddl"};
    static constexpr auto kXM = kFormat.Real(0);
    static constexpr auto kYM = kFormat.Real(1);
    static constexpr auto kZM = kFormat.Real(2);
    // Feet per second, unlike the miles per hour of tankSEEK_DESTROY: 60 mph is 88 here.
    // Converting this value again would make the vehicle about half as fast again.
    static constexpr auto kSpeedFps = kFormat.Real(3);
    static constexpr auto kFlags = kFormat.Long(4);
};
struct sTankAttackTargetRow {
    static constexpr const char* kName = "tankATTACK_TARGET";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
// Its four doubles are carried and never read.
struct sTankSearchAndDestroyRow {
    static constexpr const char* kName = "tankSEARCH_AND_DESTROY";
    // The fields have no constants, but the format must still list them: it has to equal the table
    // row's, and it gives the block its 32 bytes.
    static constexpr cAIRowFormat kFormat{"dddd"};
};
// The one-byte state puts the heading at byte 1, so the double is unaligned and the block is 9
// bytes long. A C++ struct with these members would normally be padded and would not match.
struct sTankEvasiveManeuversRow {
    static constexpr const char* kName = "tankEVASIVE_MANUEVERS";
    static constexpr cAIRowFormat kFormat{"bd"};
    static constexpr auto kState = kFormat.Byte(0);       // state
    static constexpr auto kHeadingRad = kFormat.Real(1);  // state
};
// The flags between the doubles move the hold time to byte 28 and the start time to byte 36, 44
// bytes in all. boatHOLD_POSITION has the same layout under slightly different names.
struct sTankHoldPositionRow {
    static constexpr const char* kName = "tankHOLD_POSITION";
    static constexpr cAIRowFormat kFormat{"dddldd"};
    static constexpr auto kXM = kFormat.Real(0);
    static constexpr auto kYM = kFormat.Real(1);
    static constexpr auto kZM = kFormat.Real(2);
    static constexpr auto kFlags = kFormat.Long(3);
    static constexpr auto kHoldS = kFormat.Real(4);
    static constexpr auto kStartS = kFormat.Real(5);  // state
};
struct sTankFollowObjectRow {
    static constexpr const char* kName = "tankFOLLOW_OBJECT";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kLeader = kFormat.Long(0);
};
// No flags follow the leader, so the offsets start at field 1, byte 4; in acFORMATE they start at
// field 2, byte 8.
struct sTankFormateOnObjectRow {
    static constexpr const char* kName = "tankFORMATE_ON_OBJECT";
    static constexpr cAIRowFormat kFormat{"lddd"};
    static constexpr auto kLeader = kFormat.Long(0);
    static constexpr auto kOffsetXM = kFormat.Real(1);
    static constexpr auto kOffsetYM = kFormat.Real(2);
    static constexpr auto kOffsetZM = kFormat.Real(3);
};
// acSEEK_DESTROY without its altitude, so each field after the speed has an index one lower: the
// flags are field 1 here and field 2 there. The state starts at byte 20 and the block ends at 56.
struct sTankSeekDestroyRow {
    static constexpr const char* kName = "tankSEEK_DESTROY";
    static constexpr cAIRowFormat kFormat{"dlddddld"};
    static constexpr auto kSpeedMph = kFormat.Real(0);
    static constexpr auto kFlags = kFormat.Long(1);
    static constexpr auto kRangeFt = kFormat.Real(2);
    static constexpr auto kHomeXFt = kFormat.Real(3);     // state
    static constexpr auto kHomeYFt = kFormat.Real(4);     // state
    static constexpr auto kHomeZFt = kFormat.Real(5);     // state
    static constexpr auto kReturning = kFormat.Long(6);   // state
    static constexpr auto kHeadingRad = kFormat.Real(7);  // state
};
// The distance is in feet, at byte 4, whereas the offsets of tankFORMATE_ON_OBJECT are in metres.
struct sTankFollowAsTrainRow {
    static constexpr const char* kName = "tankFOLLOW_AS_TRAIN";
    static constexpr cAIRowFormat kFormat{"ld"};
    static constexpr auto kLeader = kFormat.Long(0);
    static constexpr auto kDistanceFt = kFormat.Real(1);
};

// Ships.

struct sBoatSteerToWaypointRow {
    static constexpr const char* kName = "boatSTEER_TO_WAYPOINT";
    static constexpr cAIRowFormat kFormat{"ddddl"};
    static constexpr auto kXM = kFormat.Real(0);
    static constexpr auto kYM = kFormat.Real(1);
    static constexpr auto kZM = kFormat.Real(2);
    // Already in feet per second, the unit cBoatController works in; the other ship rows that
    // carry a speed give it in miles per hour.
    static constexpr auto kSpeedFps = kFormat.Real(3);
    static constexpr auto kFlags = kFormat.Long(4);
};
// The chosen heading has to outlast a single controller step, so it is kept in the block beside
// the state byte. It lies at byte 1, unaligned.
struct sBoatEvasiveManeuversRow {
    static constexpr const char* kName = "boatEVASIVE_MANUEVERS";
    static constexpr cAIRowFormat kFormat{"bd"};
    static constexpr auto kState = kFormat.Byte(0);       // state
    static constexpr auto kHeadingRad = kFormat.Real(1);  // state
};
struct sBoatAttackLandTargetRow {
    static constexpr const char* kName = "boatATTACK_LAND_TARGET";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
// Four bytes, as wide as the uint32_t net id that cBoatController::TargetShip takes.
struct sBoatAttackWaterTargetRow {
    static constexpr const char* kName = "boatATTACK_WATER_TARGET";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
struct sBoatInterceptRow {
    static constexpr const char* kName = "boatINTERCEPT";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
// The same single integer as boatINTERCEPT, so one reader, such as cBoatController::FollowAstern
// with its intercept switch, can take either block.
struct sBoatFollowBoatRow {
    static constexpr const char* kName = "boatFOLLOW_BOAT";
    static constexpr cAIRowFormat kFormat{"l"};
    static constexpr auto kTarget = kFormat.Long(0);
};
struct sBoatFormateOnBoatRow {
    static constexpr const char* kName = "boatFORMATE_ON_BOAT";
    static constexpr cAIRowFormat kFormat{"lddd"};
    static constexpr auto kTarget = kFormat.Long(0);
    static constexpr auto kOffsetXM = kFormat.Real(1);
    static constexpr auto kOffsetYM = kFormat.Real(2);
    static constexpr auto kOffsetZM = kFormat.Real(3);
};
// Field for field the layout of tankSEEK_DESTROY, with the home point called the start. The range
// and the start point are in feet, the heading in radians.
struct sBoatSeekDestroyRow {
    static constexpr const char* kName = "boatSEEK_DESTROY";
    static constexpr cAIRowFormat kFormat{"dlddddld"};
    static constexpr auto kSpeedMph = kFormat.Real(0);
    static constexpr auto kFlags = kFormat.Long(1);
    static constexpr auto kRangeFt = kFormat.Real(2);
    static constexpr auto kStartXFt = kFormat.Real(3);    // state
    static constexpr auto kStartYFt = kFormat.Real(4);    // state
    static constexpr auto kStartZFt = kFormat.Real(5);    // state
    static constexpr auto kReturning = kFormat.Long(6);   // state
    static constexpr auto kHeadingRad = kFormat.Real(7);  // state
};
struct sBoatHoldPositionRow {
    static constexpr const char* kName = "boatHOLD_POSITION";
    static constexpr cAIRowFormat kFormat{"dddldd"};
    static constexpr auto kXM = kFormat.Real(0);
    static constexpr auto kYM = kFormat.Real(1);
    static constexpr auto kZM = kFormat.Real(2);
    static constexpr auto kFlags = kFormat.Long(3);
    static constexpr auto kSeconds = kFormat.Real(4);  // 0: for ever
    static constexpr auto kStartS = kFormat.Real(5);   // state
};
// The double after the count and the aircraft type are carried and never read.
struct sBoatLaunchAircraftRow {
    static constexpr const char* kName = "boatLAUNCH_AC";
    static constexpr cAIRowFormat kFormat{"dlds(256)dd"};
    // The offsets run 0, 8, 12, 20, 276, 284, and the block ends at 292. Field 2 has no constant
    // but still counts, which is why the text is field 3 and the state begins at field 4.
    static constexpr auto kSpeedMph = kFormat.Real(0);
    static constexpr auto kCount = kFormat.Long(1);
    static constexpr sAITextField kAircraftType = kFormat.Text(3);
    // A double, although kCount is an integer, so the two need different reads before they are
    // compared.
    static constexpr auto kLaunched = kFormat.Real(4);     // state
    static constexpr auto kLastLaunchS = kFormat.Real(5);  // state
};
// The two integers are carried and never read.
struct sBoatRecoverAircraftRow {
    static constexpr const char* kName = "boatRECOVER_AC";
    static constexpr cAIRowFormat kFormat{"dll"};
    // The two integers after it keep the block at 16 bytes.
    static constexpr auto kSpeedMph = kFormat.Real(0);
};

// Guns.

struct sGunSearchRow {
    static constexpr const char* kName = "gunSEARCH";
    static constexpr cAIRowFormat kFormat{""};
};
struct sGunSearchAndDestroyRow {
    static constexpr const char* kName = "gunSEARCH_AND_DESTROY";
    static constexpr cAIRowFormat kFormat{""};
};
// 52 bytes: the mask, then six doubles from byte 4. Each maximum comes before its minimum, and the
// angles are degrees, while gunENGAGE_OBJECT holds radians.
struct sGunSearchWithFilterRow {
    static constexpr const char* kName = "gunSEARCH_AND_DESTROY_WITH_FILTER";
    static constexpr cAIRowFormat kFormat{"ldddddd"};
    static constexpr auto kClassMask = kFormat.Long(0);
    static constexpr auto kRangeFt = kFormat.Real(1);
    static constexpr auto kElevationMaxDeg = kFormat.Real(2);
    static constexpr auto kElevationMinDeg = kFormat.Real(3);
    static constexpr auto kHeadingMaxDeg = kFormat.Real(4);
    static constexpr auto kHeadingMinDeg = kFormat.Real(5);
    static constexpr auto kScatterWu = kFormat.Real(6);
};
// The arcs as two triples (elevation, an unread value, heading), in radians.
struct sGunEngageObjectRow {
    // The unread values are fields 3 and 6, which is why the indexes jump from 2 to 4 and from 5
    // to 7. Scatter comes second here but last in the filter row, so arcs and scatter have to be
    // moved field by field, with the angles converted.
    static constexpr const char* kName = "gunENGAGE_OBJECT";
    static constexpr cAIRowFormat kFormat{"lddddddd"};
    static constexpr auto kTarget = kFormat.Long(0);
    static constexpr auto kScatterWu = kFormat.Real(1);
    static constexpr auto kElevationMaxRad = kFormat.Real(2);
    static constexpr auto kHeadingMaxRad = kFormat.Real(4);
    static constexpr auto kElevationMinRad = kFormat.Real(5);
    static constexpr auto kHeadingMinRad = kFormat.Real(7);
};
struct sGunDisengageRow {
    static constexpr const char* kName = "gunDISENGAGE";
    static constexpr cAIRowFormat kFormat{""};
};
