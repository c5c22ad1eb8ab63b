#pragma once
#include <cstdint>
// What the scene test and its front end share: the files in the run's working folder and the
// setting the front end reads from the stand-ins' settings file.

// The texture of both quads: a 32 x 32 32-bit TARGA image the test writes.
inline constexpr const char* kSceneTexture = "CHECKER.TGA";
// The screen shot the front end saves.
inline constexpr const char* kSceneShotFile = "SCENE.PCX";
// The frame at whose end the screen is saved and the front end asks to quit (default 3).
inline constexpr const char* kSceneShotFrame = "SceneShotFrame";

// The terrain scene: the folder of the block files in the working folder.
inline constexpr const char* kSceneTerrainFolder = "Terrain";
// Where the terrain front end asks the host for heights, in 1/10 tiles (100 m tiles), and the
// shape it places ahead of the viewer from the run's folder "SHAPES".
struct sSceneProbe {
    int32_t x10, z10;
};
inline constexpr sSceneProbe kSceneProbes[] = {{0, 0},     {30, -20}, {-50, 70},
                                               {100, 100}, {23, 46},  {-17, -38}};
inline constexpr const char* kSceneShape = "FIGHTER.FSD";

// The sky scene: the generated terrain and ground textures with the cloud layer, the sun and
// the lens flare; the view picked by this setting (one of the kSkyView* below).
inline constexpr const char* kSkySceneView = "SkySceneView";
inline constexpr int32_t kSkyViewLandscape = 0;  // over the airfield toward the coast
inline constexpr int32_t kSkyViewInCloud = 1;    // inside the cloud zone
inline constexpr int32_t kSkyViewSun = 2;        // toward the sun, a little aside
inline constexpr int32_t kSkyViewRadar = 3;      // close to the animated radar
// The radar view: the animation frame the radar is shown at, its files in "SHAPES".
inline constexpr const char* kSkySceneAnimFrame = "SkySceneAnimFrame";
inline constexpr const char* kSkySceneCloud = "CLOUDS.SUR";
inline constexpr const char* kSkySceneSun = "SUN.SUR";
