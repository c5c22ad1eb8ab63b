#pragma once
// What the free-flight run and its front end share: the files in the run's working folder and
// the settings the front end reads from the stand-ins' settings file.

// The map the front end chooses and the aircraft type it puts the player in.
inline constexpr const char* kFlightMap = "FF01";
inline constexpr const char* kFlightType = "P51D";
// The screen shot the front end saves in the game's last frame.
inline constexpr const char* kFlightShotFile = "FLIGHT.PCX";
// The free flight's shots on the way: standing on the airfield and climbing, behind the
// aircraft, then from the cockpit with the wings level and the nose level and with the nose
// down, and with the overlay's bar and gunsight in place of the cockpit with the nose level
// and with the nose up.
inline constexpr const char* kFlightGroundShot = "GROUND.PCX";
inline constexpr const char* kFlightClimbShot = "CLIMB.PCX";
inline constexpr const char* kFlightLevelShot = "LEVEL.PCX";
inline constexpr const char* kFlightNoseUpShot = "NOSEUP.PCX";
inline constexpr const char* kFlightNoseDownShot = "NOSEDOWN.PCX";
inline constexpr const char* kFlightSightShot = "SIGHT.PCX";
// The number of game frames flown before the shot and the end of the game (default 150).
inline constexpr const char* kFlightFrames = "FlightFrames";

// The engagement: the map, the AI pilots' scripts the test writes into the working folder, the
// screen shots saved when an AI aircraft first leaves the ground, when a round first strikes
// and when an aircraft is first shot down, and the frames flown after that (default 100).
inline constexpr const char* kEngagementMap = "EN01";
inline constexpr const char* kScrambleMission = "SCRAMBLE.MIS";
inline constexpr const char* kRaidMission = "RAID.MIS";
inline constexpr const char* kEngagementTakeOffShot = "TAKEOFF.PCX";
inline constexpr const char* kEngagementFightShot = "FIGHT.PCX";
inline constexpr const char* kEngagementDownShot = "DOWN.PCX";
inline constexpr const char* kEngagementAfterDown = "FramesAfterDown";

// The free flight's target: an AI fighter of the player's side hunts an enemy aircraft flying
// straight and level ahead of it, each from the script the test wrote; the screens saved when
// a round first strikes and when the target goes down.
inline constexpr const char* kTargetType = "ZELT";
inline constexpr const char* kHunterMission = "HUNTER.MIS";
inline constexpr const char* kTargetMission = "TARGET.MIS";
inline constexpr const char* kShootDownStruckShot = "STRUCK.PCX";
inline constexpr const char* kShootDownShot = "SHOTDOWN.PCX";
