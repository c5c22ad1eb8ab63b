// A front end that shows the landscape: it points the host at the terrain folder of the working
// folder for blocks, ground textures and ground shapes, sets up the terrain and its textures,
// and every frame draws one fixed view west of the airfield looking east along its runways over
// a sky-coloured screen. At the end of the frame set in the settings file it saves the screen,
// frees the terrain and asks to quit; asked to time frames, it draws that many more first.
#include <time.h>

#include <chrono>
#include <cstdint>

#include "Include/cISimHost.h"
#include "tests/integration/Landscape/LandscapeApi.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/integration/StandIns/ViewFrontEnd.h"

namespace {

constexpr int32_t kTileWu = 102400;
constexpr sColour kSky{230, 170, 120, 255};  // blue, green, red, alpha
// West of the field, 40 m over it between its two runways, looking east along them: the
// hangars on the right, the village on the left, a little down.
constexpr int32_t kFieldWu = kTerrainKitFieldM * 1024;
constexpr sVector kViewer{kFieldWu - kTileWu * 11, 80 * 1024, kFieldWu - kTileWu * 3 / 5};
constexpr int32_t kHeadingEast = -182 * 105;  // and a little south
constexpr int32_t kPitchDown = -182 * 7;
constexpr int32_t kViewDepthWu = 8000 * 1024;                    // past the coast
constexpr int32_t kSunPitch = 182 * 40, kSunHeading = 182 * 60;  // 40 degrees up

class cLandscapeFrontEnd : public cViewFrontEnd {
  public:
    explicit cLandscapeFrontEnd(cISimHost* host)
        : cViewFrontEnd(host, kLandscapeShotFrame, 6),
          mLastFrame(mShotFrame + standin_setting(kLandscapeBenchFrames, 0)) {}

  private:
    void DrawFrame() override {
        const auto start = Clock::now();
        DrawTerrainView(mMatrix, mViewer, kSky);
        if (mFrames > mShotFrame) mDrawTime += Clock::now() - start;
        if (mFrames == mShotFrame) {
            SaveShot(kLandscapeShotFile, "landscape");
            mTimed = Clock::now();
            mTimedCpuNs = ThreadCpuNs();
        }
        if (mFrames == mLastFrame) {
            if (mLastFrame > mShotFrame) {
                using std::chrono::microseconds, std::chrono::duration_cast;
                standin_log(
                    "FrontEnd landscape timed %d frames: draw %lld us, frame %lld us, "
                    "busy %lld us",
                    mLastFrame - mShotFrame,
                    static_cast<long long>(duration_cast<microseconds>(mDrawTime).count()),
                    static_cast<long long>(
                        duration_cast<microseconds>(Clock::now() - mTimed).count()),
                    static_cast<long long>((ThreadCpuNs() - mTimedCpuNs) / 1000));
            }
            mHost->FreeTerrain();
            mHost->RequestQuit(1);
        }
    }
    bool SetUp() override {
        sFolder* folder = OpenTerrainFolder(kLandscapeFolder);
        if (!folder) return false;
        SetUpTerrain(folder, &mViewer);
        mHost->SetViewDepth(kViewDepthWu);
        mHost->SetFarZ(kViewDepthWu);
        mHost->SetSunDirection(kSunPitch, kSunHeading);
        mHost->MatrixIdentity(&mMatrix);
        mHost->MatrixRotateY(&mMatrix, kHeadingEast);
        mHost->MatrixRotateX(&mMatrix, kPitchDown);
        standin_log("FrontEnd landscape set up");
        return true;
    }

    using Clock = std::chrono::steady_clock;

    // The processor time of the main thread: the frames' work without the engine's pacing.
    static int64_t ThreadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    const int32_t mLastFrame;
    Clock::time_point mTimed{};
    int64_t mTimedCpuNs = 0;
    Clock::duration mDrawTime{};
    sMatrix mMatrix{};
    sVector mViewer = kViewer;
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cLandscapeFrontEnd>>("FrontEnd", host,
                                                                           folder);
}
