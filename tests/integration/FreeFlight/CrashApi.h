#pragma once
// What the crash flights and their test share: the shots the front end saves once the player
// has been handed a new aircraft after each crash, and the VB7's air test.
inline constexpr const char* kCrashType = "P51D";
inline constexpr const char* kCrashPilot = "TESTER";
// The first aircraft on the runway, as the flight begins.
inline constexpr const char* kStartShot = "START.PCX";
// The aircraft handed over after each crash, standing at the same start.
inline constexpr const char* kReplacedShot = "REPLACED1.PCX";
inline constexpr const char* kReplacedAgainShot = "REPLACED2.PCX";
// The same aircraft after its roll, which swings it off the runway onto the river's tiles.
inline constexpr const char* kRolledShot = "ROLLED1.PCX";
inline constexpr const char* kRolledAgainShot = "ROLLED2.PCX";
// The number of crashes flown (default 2).
inline constexpr const char* kCrashCount = "Crashes";

// The VB7 started in the air over the default map: stick, throttle and flaps tried in turn.
inline constexpr const char* kBomberType = "VB7";
