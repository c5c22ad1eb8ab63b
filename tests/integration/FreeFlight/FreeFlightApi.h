#pragma once
// What the free-flight run and its front end share: the files in the run's working folder and
// the settings the front end reads from the stand-ins' settings file.

// The map the front end chooses and the aircraft type it puts the player in.
inline constexpr const char* kFlightMap = "FF01";
inline constexpr const char* kFlightType = "P51D";
// The screen shot the front end saves in the game's last frame.
inline constexpr const char* kFlightShotFile = "FLIGHT.PCX";
// The free flight's shots on the way: standing on the airfield and climbing, behind the
// aircraft, then from the cockpit with
// the wings level and the nose level, with the nose up and with the nose down.
inline constexpr const char* kFlightGroundShot = "GROUND.PCX";
inline constexpr const char* kFlightClimbShot = "CLIMB.PCX";
inline constexpr const char* kFlightLevelShot = "LEVEL.PCX";
inline constexpr const char* kFlightNoseUpShot = "NOSEUP.PCX";
inline constexpr const char* kFlightNoseDownShot = "NOSEDOWN.PCX";
// The number of game frames flown before the shot and the end of the game (default 150).
inline constexpr const char* kFlightFrames = "FlightFrames";

// The engagement: the map, the AI pilots' scripts the test writes into the working folder, and
// the screen shots saved when an AI aircraft first leaves the ground and first fires.
inline constexpr const char* kEngagementMap = "EN01";
inline constexpr const char* kScrambleMission = "SCRAMBLE.MIS";
inline constexpr const char* kRaidMission = "RAID.MIS";
inline constexpr const char* kEngagementTakeOffShot = "TAKEOFF.PCX";
inline constexpr const char* kEngagementFightShot = "FIGHT.PCX";
