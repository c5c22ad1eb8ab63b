#pragma once
// What the stand-in plug-ins and the tests that run them share: the files in the run's working
// folder and the settings the stand-ins read.
//
// Every stand-in appends one line per event to the log, in the order the events happened:
// "<who> <event> [details]". <who> is WindowManager, PlayerRegistry, TextBank, PhraseBook,
// FrontEnd, WorldRegistry or Networker; a factory (the module's plug-in object) logs as
// "<who>Factory". Events: "GetPlugin <folder>", "created", "Release", "destroyed", and those
// of each stand-in (Init, AddPlayer, first frame, quit asked, progress-meter calls, ...).
//
// The settings file holds "<key>=<number>" lines; a missing file or key leaves the default.

inline constexpr const char* kStandInLogFile = "StandIns.log";
inline constexpr const char* kStandInConfigFile = "StandIns.cfg";

// The front end asks the host to quit at the end of this many frames it drew; 0: never.
inline constexpr const char* kStandInQuitAfterFrames = "QuitAfterFrames";
// The networker's Init, or AddPlayer, fails (answers -1) and reports this error text id.
inline constexpr const char* kStandInInitFailText = "InitFailText";
inline constexpr const char* kStandInAddPlayerFailText = "AddPlayerFailText";
// The slow plug-in's GetPlugin takes this many milliseconds.
inline constexpr const char* kStandInGetPluginDelayMs = "GetPluginDelayMs";

// A front end that flies sleeps this many milliseconds in each frame it draws, so a test sees
// the game at the low frame rate of a loaded machine: the game runs by the clock.
inline constexpr const char* kStandInDrawDelayMs = "DrawDelayMs";

// The window manager logs "WindowManager Update <n>" at its n-th Update for this n, so a test
// can wait for that many frames rather than for a time.
inline constexpr int kStandInFramesMark = 25;
