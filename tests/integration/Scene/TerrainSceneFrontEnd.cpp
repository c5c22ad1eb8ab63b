// A front end that shows the ground: it points the host at the terrain folder of the working
// folder, sets the terrain up, loads a shape, and every frame moves the viewer, updates the
// terrain, places the shape ahead and draws the view over a sky-coloured screen. At the end of
// the frame set in the settings file it logs the heights the host gives at the probe points,
// saves the screen, frees the terrain and asks to quit.
#include <cstdint>

#include "Include/cISimHost.h"
#include "tests/integration/Scene/SceneApi.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/StandIns/ViewFrontEnd.h"

namespace {

constexpr int32_t kTileWu = 102400;
constexpr sColour kSky{230, 170, 120, 255};  // blue, green, red, alpha
// Above the airfield, looking north and down.
constexpr int32_t kFieldWu = kTerrainKitFieldM * 1024;
constexpr sVector kViewerStart{kFieldWu, 400 * 1024, kFieldWu - 40 * 102400};
constexpr int32_t kPitchDown = -182 * 25;      // 25 degrees
constexpr int32_t kViewDepthWu = 6000 * 1024;  // to the coarsest ring's edge
constexpr int32_t kSunPitch = -182 * 40, kSunHeading = 182 * 60;
constexpr int32_t kStepWu = 200 * 1024 / 30;  // 200 m/s at 30 frames a second

class cTerrainFrontEnd : public cViewFrontEnd {
  public:
    explicit cTerrainFrontEnd(cISimHost* host) : cViewFrontEnd(host, kSceneShotFrame, 3) {}

  private:
    void DrawFrame() override {
        mViewer.z += kStepWu;
        mHost->MoveViewer(&mMatrix, &mViewer);
        mHost->UpdateTerrain(&mViewer);
        const sVector ahead{mViewer.x, mViewer.y - 20 * 1024, mViewer.z + 80 * 1024};
        if (mShape) mElement = mHost->PlaceShape(mShape, &ahead, &mShapeMatrix, mElement);
        Fill(kSky);
        mHost->RenderView();
        if (mFrames == mShotFrame) {
            for (const sSceneProbe& p : kSceneProbes) {
                const int32_t x = kFieldWu + p.x10 * kTileWu / 10,
                              z = kFieldWu + p.z10 * kTileWu / 10;
                standin_log("FrontEnd height %d %d %d", int(p.x10), int(p.z10),
                            int(mHost->GetTerrainHeight(x, z, 0)));
            }
            standin_log("FrontEnd shape element %s", mElement ? "placed" : "missing");
            mHost->RemoveElement(mElement);
            mElement = nullptr;
            SaveShot(kSceneShotFile, "terrain");
            mHost->FreeTerrain();
            mHost->RequestQuit(1);
        }
    }
    bool SetUp() override {
        sFolder* terrain = OpenTerrainFolder(kSceneTerrainFolder);
        if (!terrain) return false;
        SetUpTerrain(terrain, nullptr);
        mHost->SetViewDepth(kViewDepthWu);
        mHost->SetFarZ(kViewDepthWu);
        mHost->SetSunDirection(kSunPitch, kSunHeading);
        mShape = mHost->LoadShape(mHost->GetCurrentPath(0), kSceneShape, 0);
        standin_log("FrontEnd shape %s", mShape ? "loaded" : "missing");
        mHost->MatrixIdentity(&mShapeMatrix);
        mHost->MatrixIdentity(&mMatrix);
        mHost->MatrixRotateX(&mMatrix, kPitchDown);
        standin_log("FrontEnd terrain set up");
        return true;
    }

    sMatrix mMatrix{};
    sMatrix mShapeMatrix{};
    sShape_def* mShape = nullptr;
    sView_element* mElement = nullptr;
    sVector mViewer = kViewerStart;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cTerrainFrontEnd>>("FrontEnd", host, folder);
}
