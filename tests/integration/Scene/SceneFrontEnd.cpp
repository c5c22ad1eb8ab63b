// A front end that draws a small scene through the host interface alone and saves it as a
// screen shot: two textured quads, the nearer drawn first so only the depth test keeps it in
// front, fogged by their depth; then a 2D line and a line of text. At the end of the frame set
// in the settings file it saves the screen and asks to quit.
//
// The scene's files lie in the working folder: the texture kSceneTexture and the font "san8".
#include <cstdint>

#include "Include/cISimHost.h"
#include "Include/sProjected_vertex.h"
#include "tests/integration/Scene/SceneApi.h"
#include "tests/integration/StandIns/ViewFrontEnd.h"

namespace {

constexpr uint32_t kSurfTexture = 0x4;  // a texture surface, one mip level
constexpr int32_t kTextureSide = 32;

constexpr sColour kSky{200, 150, 90, 255};   // blue, green, red, alpha
constexpr sColour kFog{190, 190, 190, 255};  // light grey
constexpr sColour kWhite{255, 255, 255, 255};
constexpr sColour kLine{0, 230, 255, 255};  // yellow
constexpr sColour kText{40, 40, 220, 255};  // red
constexpr int32_t kFogStart = 1000;
constexpr int32_t kFogEnd = 4000;

// The element that draws the quads: where it stands in front of the viewer, and its size.
constexpr sVector kSceneCentre{0, 0, 2000};
constexpr int32_t kSceneRadius = 2500;

// A quad's corners around the element's position, clockwise on the screen from the top left.
struct sQuad {
    sVector corners[4];
};
// The near quad, square to the view at a depth of 1000; the far one behind it and to its
// right, turned so that its right edge lies deeper (2000 to 3000): its texture and its fog
// change across it.
constexpr sQuad kNear{
    {{-600, 400, -1000}, {200, 400, -1000}, {200, -250, -1000}, {-600, -250, -1000}}};
constexpr sQuad kFar{{{-530, 800, 0}, {1200, 800, 1000}, {1200, -600, 1000}, {-530, -600, 0}}};

cISimHost* scene_host = nullptr;
sSurface* scene_texture = nullptr;

// The fog factor of a depth in the element's units, as the host's fog settings give it:
// 255 (none) before the start, falling linearly to 0 at the end.
uint8_t FogFactor(int32_t depth) {
    if (depth <= kFogStart) return 255;
    if (depth >= kFogEnd) return 0;
    return uint8_t((kFogEnd - depth) * 255 / (kFogEnd - kFogStart));
}

// Projects the quad through the element's transform (the top of the host's matrix stack) and
// draws it textured.
void DrawQuad(const sQuad& quad) {
    const int32_t cx = scene_host->GetProjectionCentreX() * 4 + 2;
    const int32_t cy = scene_host->GetProjectionCentreY() * 4 + 2;
    const int32_t shift = scene_host->GetProjectionShift();
    static const int32_t kU[4] = {0, 65535, 65535, 0}, kV[4] = {0, 0, 65535, 65535};
    sProjected_vertex vertices[4]{};
    for (int i = 0; i < 4; ++i) {
        sVector view{};
        scene_host->TransformPoint(&quad.corners[i], &view);  // 4096 x the element's units
        int32_t divisor = view.z >> shift;
        if (divisor < 1) divisor = 1;
        sProjected_vertex& v = vertices[i];
        v.x = cx + view.x / divisor;
        v.y = cy - view.y / divisor;
        v.z = view.z >> 12;
        v.u = kU[i];
        v.v = kV[i];
        v.colour = kWhite;
        v.specular = sColour{0, 0, 0, FogFactor(v.z)};
        v.flags = kVertexModulate;
    }
    scene_host->GetUseTexturePrim()(scene_texture, 0);
    scene_host->GetPolygonPrim()(4, vertices);
}

int32_t DrawScene(sView_element*, int32_t, int32_t) {
    DrawQuad(kNear);
    DrawQuad(kFar);
    return 1;
}

class cSceneFrontEnd : public cViewFrontEnd {
  public:
    explicit cSceneFrontEnd(cISimHost* host) : cViewFrontEnd(host, kSceneShotFrame, 3) {}

  private:
    void DrawFrame() override {
        Fill(kSky);
        mHost->RenderView();
        mHost->DrawLine(20, 440, 620, 330, kLine);
        mHost->DrawText("OK", 540, 30, kText);
        if (mFrames == mShotFrame) {
            SaveShot(kSceneShotFile, "scene");
            mHost->RequestQuit(1);
        }
    }
    // The scene: its viewer, fog, texture, font and the element that draws the quads.
    bool SetUp() override {
        scene_host = mHost;
        sFolder* here = mHost->GetCurrentPath(0);
        scene_texture = mHost->LoadSurface(kSurfTexture, kTextureSide, kTextureSide, 0, 0, 256,
                                           here, kSceneTexture, 0, 0);
        if (!scene_texture) {
            standin_log("FrontEnd scene texture missing");
            return false;
        }
        mHost->SetupFonts(here);
        sMatrix identity{};
        mHost->MatrixIdentity(&identity);
        const sVector origin{0, 0, 0};
        mHost->MoveViewer(&identity, &origin);
        mHost->SetFog(3, kFog, kFogStart, kFogEnd, 0);
        if (!mHost->AddCallbackElement(DrawScene, &kSceneCentre, nullptr, kSceneRadius, 0, 0))
            return false;
        standin_log("FrontEnd scene set up");
        return true;
    }
};

}  // namespace

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    return standin_get_plugin<cStandInFrontEndFactory<cSceneFrontEnd>>("FrontEnd", host, folder);
}
