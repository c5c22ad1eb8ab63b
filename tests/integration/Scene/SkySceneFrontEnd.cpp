// A front end that shows the sky over the landscape: it sets up the generated terrain with its
// ground textures, a cloud layer, the sun and the lens flare, and every frame moves the viewer,
// updates terrain, sky, sun and background and renders the view. At the frame set in the
// settings file it saves the screen and asks to quit. The view is picked by a setting; one of
// them looks at the animated radar, shown at the frame another setting gives.
#include <cstdint>

#include "Include/cISimHost.h"
#include "tests/integration/Scene/SceneApi.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/StandIns/ViewFrontEnd.h"

namespace {

constexpr int32_t kMetre = 1024;
constexpr int32_t kDegree = 182;
constexpr int32_t kViewDepthWu = 6000 * kMetre;
constexpr int32_t kCloudBase = 1500 * kMetre;
constexpr int32_t kCloudTop = 1600 * kMetre;
constexpr int32_t kCloudCell = 2000 * kMetre;
// Low enough to stand below the cloud layer, which hides what lies beyond it.
constexpr int32_t kSunPitch = 10 * kDegree;
constexpr int32_t kSunHeading = 200 * kDegree;
constexpr int32_t kSunSize = 200 * kMetre;
constexpr int32_t kSunDistance = 5000 * kMetre;
constexpr sColour kHaze{190, 150, 120, 255};  // blue, green, red, alpha
constexpr sColour kSkyBlue{220, 160, 90, 255};
constexpr sColour kGround{60, 110, 80, 255};
constexpr sColour kSunLight{255, 240, 240, 255};

struct sView {
    sVector at;
    sAspect look;
};
constexpr int32_t kField = kTerrainKitFieldM * kMetre;
const sView kViews[] = {
    {{kField - 800 * kMetre, 300 * kMetre, kField - 1500 * kMetre},
     {8 * kDegree, 270 * kDegree, 0}},
    {{kField, kCloudBase - 60 * kMetre, kField}, {5 * kDegree, 0, 0}},
    {{kField, 400 * kMetre, kField}, {5 * kDegree, kSunHeading + 20 * kDegree, 0}},
    {{kField - 800 * kMetre, 45 * kMetre, kField - 30 * kMetre}, {-5 * kDegree, 0, 0}},
};
// The radar stands on the airfield ahead of the radar view.
constexpr sVector kRadarAt{kField - 800 * kMetre, 40 * kMetre, kField};

class cSkyFrontEnd : public cViewFrontEnd {
  public:
    explicit cSkyFrontEnd(cISimHost* host)
        : cViewFrontEnd(host, kSceneShotFrame, 3),
          mRadarView(standin_setting(kSkySceneView, 0) == kSkyViewRadar),
          mAnimFrame(standin_setting(kSkySceneAnimFrame, 0)),
          mView(kViews[standin_setting(kSkySceneView, 0) % 4]) {}

  private:
    void DrawFrame() override {
        mHost->MoveViewer(&mMatrix, &mViewer);
        mHost->UpdateTerrain(&mViewer);
        mHost->UpdateSky(&mViewer);
        mHost->UpdateSun(&mViewer);
        if (mRadar) {
            mRadarElement =
                mHost->PlaceAnimatedShape(mRadar, &kRadarAt, &mRadarMatrix, mRadarElement);
            mHost->SetAnimationTime(mAnimation, mAnimFrame);
            mHost->ApplyShapeAnimation(mAnimation, mRadarElement);
        }
        mHost->UpdateSkyBackground(&mViewer);
        mHost->RenderView();
        if (mFrames == mShotFrame) {
            SaveShot(kSceneShotFile, "sky");
            if (mRadar) {
                mHost->RemoveElement(mRadarElement);
                mHost->FreeShapeAnimation(mAnimation);
            }
            mHost->EnableLensFlare(false);
            mHost->FreeSun();
            mHost->FreeSky(true);
            mHost->FreeTerrain();
            mHost->RequestQuit(1);
        }
    }
    bool SetUp() override {
        sFolder* terrain = OpenTerrainFolder(kSceneTerrainFolder);
        if (!terrain) return false;
        SetUpTerrain(terrain, &mViewer);
        mHost->UpdateTerrain(&mViewer);
        mHost->SetViewDepth(kViewDepthWu);
        mHost->SetFarZ(kViewDepthWu);
        mHost->SetHorizonColour(kHaze);
        mHost->SetTerrainColour(kGround);
        mHost->SetSkyColour(kSkyBlue, 2000 * kMetre, 5500 * kMetre, 0, false);
        mHost->ApplyHorizonColours(0);
        mHost->SetFog(1, kHaze, 2500 * kMetre, 5800 * kMetre, 0);
        mHost->SetShapeFolder(terrain);
        mHost->SetShapeTextureFolder(terrain);
        mHost->SetSunDirection(kSunPitch, kSunHeading);
        mHost->SetSunColour(kSunLight);
        mHost->SetupSun(kSunSize, kSunDistance, kSkySceneSun);
        mHost->SetLensFlare(1, 8);
        mHost->EnableLensFlare(true);
        mHost->CreateSky(kCloudBase, kCloudTop, kCloudCell, 3, 1, kSkySceneCloud, 0, 0);
        mHost->MatrixFromAngles(&mMatrix, &mView.look);
        if (mRadarView) {
            mHost->MatrixIdentity(&mRadarMatrix);
            mRadar = mHost->LoadShape(mHost->GetCurrentPath(0), "RADAR.FSD", 0);
            mAnimation =
                mRadar ? mHost->LoadShapeAnimation(mHost->GetCurrentPath(0), "RADAR.FKF", mRadar)
                       : nullptr;
            standin_log("FrontEnd radar %s", mAnimation ? "animated" : "missing");
            if (!mAnimation) mRadar = nullptr;
        }
        standin_log("FrontEnd sky set up");
        return true;
    }

    const bool mRadarView;
    const int32_t mAnimFrame;
    const sView mView;
    sShape_def* mRadar = nullptr;
    sAnim_node* mAnimation = nullptr;
    sView_element* mRadarElement = nullptr;
    sMatrix mRadarMatrix{};
    sMatrix mMatrix{};
    sVector mViewer = mView.at;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cSkyFrontEnd>>("FrontEnd", host, folder);
}
