#pragma once
// What the engagement run and its front end share: the files in the run's working folder and
// the settings the front end reads from the stand-ins' settings file.

// The aircraft the player flies from the raiders' start on the engagement map (the free
// flight's `kEngagementMap`), and the computer raider it sends over the airfield's guns.
inline constexpr const char* kEngagementType = "ZELT";
inline constexpr const char* kRaiderType = "ZELT";
// The screens saved: at the first flak burst, once the parachute is open, and at the end.
inline constexpr const char* kFlakShotFile = "FLAK.PCX";
inline constexpr const char* kChuteShotFile = "CHUTE.PCX";
inline constexpr const char* kEndShotFile = "END.PCX";
// The effects, each from a camera sent to look at it: the destroyer's wake, smoke from a hit
// aircraft and that aircraft's explosion.
inline constexpr const char* kWakeShotFile = "WAKE.PCX";
inline constexpr const char* kSmokeShotFile = "SMOKE.PCX";
inline constexpr const char* kExplosionShotFile = "EXPLOSION.PCX";
// Game seconds flown before the player bails out, and in all (defaults 7 and 18).
inline constexpr const char* kEjectSeconds = "EjectSeconds";
inline constexpr const char* kEngagementSeconds = "EngagementSeconds";
