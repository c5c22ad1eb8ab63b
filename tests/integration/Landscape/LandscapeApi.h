#pragma once
// What the landscape test and its front end share: the files in the run's working folder and
// the setting the front end reads from the stand-ins' settings file.

// The folder of the block files, the ground textures and the ground shapes.
inline constexpr const char* kLandscapeFolder = "Terrain";
// The screen shot the front end saves.
inline constexpr const char* kLandscapeShotFile = "LANDSCAP.PCX";
// The frame at whose end the screen is saved and the front end asks to quit (default 6).
inline constexpr const char* kLandscapeShotFrame = "LandscapeShotFrame";
// Frames to time after the shot (default 0: none). The front end then logs
// "FrontEnd landscape timed <frames> frames: draw <us> us, frame <us> us, busy <us> us": the
// microseconds the terrain update and view render took in all, the whole time the frames took,
// and the processor time of the main thread in them (the frames without the engine's pacing).
inline constexpr const char* kLandscapeBenchFrames = "LandscapeBenchFrames";

// The ground view: the same folder, another front end that places the camera from these
// settings (metres from the airfield's centre, degrees), saves "GROUNDVW.PCX" at the frame
// `kGroundViewShotFrame` (default 6) and logs "FrontEnd ground view saved after <n> frames".
inline constexpr const char* kGroundViewShotFile = "GROUNDVW.PCX";
inline constexpr const char* kGroundViewShotFrame = "GroundViewShotFrame";
inline constexpr const char* kGroundViewX = "GroundViewX";              // east of the centre
inline constexpr const char* kGroundViewZ = "GroundViewZ";              // north of the centre
inline constexpr const char* kGroundViewHeight = "GroundViewHeight";    // centimetres over ground
inline constexpr const char* kGroundViewHeading = "GroundViewHeading";  // 0 north, 90 east
inline constexpr const char* kGroundViewPitch = "GroundViewPitch";      // up positive
inline constexpr const char* kGroundViewNear = "GroundViewNear";        // near depth, world units
inline constexpr const char* kGroundViewStep = "GroundViewStep";  // centimetres a frame, ahead
// The terrain's four ring sizes; without them the host's defaults stay.
inline constexpr const char* kGroundViewRings[4] = {"GroundViewRing0", "GroundViewRing1",
                                                    "GroundViewRing2", "GroundViewRing3"};
