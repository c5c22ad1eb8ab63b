// A front end that looks at the generated landscape from a camera its settings place: over a
// hillside, on the ground beside a wreck, on the approach to the runways. It sets the world up
// as a map does (view and far depth 20 km, fog from 6 km to 19 km, the near depth and the
// terrain's rings from the settings), keeps the camera at its height over the ground, saves
// the screen at the frame set and asks to quit.
#include <cmath>
#include <cstdint>

#include "Include/cISimHost.h"
#include "tests/integration/Landscape/LandscapeApi.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/StandIns/ViewFrontEnd.h"

namespace {

constexpr sColour kSky{230, 170, 120, 255};  // blue, green, red, alpha
constexpr sColour kFog{190, 150, 120, 255};
constexpr int32_t kFieldWu = kTerrainKitFieldM * 1024;
constexpr int32_t kDepthWu = 20000 * 1024;
constexpr int32_t kFogStartWu = 6000 * 1024, kFogEndWu = 19000 * 1024;
constexpr int32_t kAngle = 182;
constexpr double kPi = 3.14159265358979;  // angle units per degree
constexpr int32_t kSunPitch = 182 * 40, kSunHeading = 182 * 60;

class cGroundViewFrontEnd : public cViewFrontEnd {
  public:
    explicit cGroundViewFrontEnd(cISimHost* host) : cViewFrontEnd(host, kGroundViewShotFrame, 6) {}

  private:
    void DrawFrame() override {
        mViewer.x += mStepX;
        mViewer.z += mStepZ;
        // The camera keeps its height over the ground under it, as a wreck or a pilot does.
        mViewer.y = mHost->GetTerrainHeight(mViewer.x, mViewer.z, 0) + mHeightWu;
        DrawTerrainView(mMatrix, mViewer, kSky);
        if (mFrames == mShotFrame) {
            SaveShot(kGroundViewShotFile, "ground view");
            mHost->FreeTerrain();
            mHost->RequestQuit(1);
        }
    }
    bool SetUp() override {
        sFolder* folder = OpenTerrainFolder(kLandscapeFolder);
        if (!folder) return false;
        mViewer = {kFieldWu + standin_setting(kGroundViewX, 0) * 1024, 0,
                   kFieldWu + standin_setting(kGroundViewZ, 0) * 1024};
        mHeightWu = int32_t(int64_t(standin_setting(kGroundViewHeight, 10000)) * 1024 / 100);
        mHost->SetViewDepth(kDepthWu);
        mHost->SetNearZ(standin_setting(kGroundViewNear, 500));
        mHost->SetFarZ(kDepthWu);
        SetUpTerrain(folder, &mViewer);
        mHost->SetFogColour(kFog);
        mHost->SetFog(1, kFog, kFogStartWu, kFogEndWu, 0);
        mHost->SetSunDirection(kSunPitch, kSunHeading);
        int32_t rings[4];
        for (int i = 0; i < 4; ++i) rings[i] = standin_setting(kGroundViewRings[i], -1);
        if (rings[0] >= 0 && !mHost->SetTerrainDetail(rings[0], rings[1], rings[2], rings[3], true))
            standin_log("FrontEnd ground view rings refused");
        const int32_t heading = standin_setting(kGroundViewHeading, 0);
        const double step = standin_setting(kGroundViewStep, 0) * 1024.0 / 100.0;
        mStepX = int32_t(step * std::sin(heading * kPi / 180.0));
        mStepZ = int32_t(step * std::cos(heading * kPi / 180.0));
        mHost->MatrixIdentity(&mMatrix);
        mHost->MatrixRotateY(&mMatrix, -heading * kAngle);
        mHost->MatrixRotateX(&mMatrix, standin_setting(kGroundViewPitch, 0) * kAngle);
        standin_log("FrontEnd ground view set up");
        return true;
    }

    int32_t mHeightWu = 0;
    int32_t mStepX = 0, mStepZ = 0;
    sMatrix mMatrix{};
    sVector mViewer{};
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cGroundViewFrontEnd>>("FrontEnd", host,
                                                                            folder);
}
