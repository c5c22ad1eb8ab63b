// Host drawing, text, view and lighting operations on a 640 x 480 graphics start: each reaches
// its engine routine with its arguments in the engine's order, the view records it hands out
// are the ones the view render uses, and null inputs do no harm.
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/Units.h"
#include "Include/sPilotRecord.h"
#include "Platform/Paths.h"
#include "Platform/Clock.h"
#include "SimHost/BadData.h"
#include "SimHost/SimHost.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/font.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/light.h"
#include "Source/Base/block.h"
#include "Source/Core/engine.h"
#include "Source/FileIO/fileio.h"
#include "Tools/DataKit/UfnWriter.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/RecordingDevice.h"
#include "tests/support/TempDir.h"

namespace {

using Texts = std::vector<std::string>;

const sColour kInk{1, 2, 3, 4};
const std::string kInkWord = std::to_string(ColourToArgb(kInk));

class HostDrawingTest : public TempDirTest {
  protected:
    void SetUp() override {
        paths_set_root(mTemp.Path());
        block_setup();
        fileio_setup();
        gfx_reset_for_tests();
        sDisplay_mode mode{kScreenDirect3D, 640, 480, 16, 0x0E, 0xFFFF, 0, 0, {}};
        ASSERT_EQ(gfx_setup(&mode), 1);
        *view_viewer() = {0, 0, 0};
        mDevice.Clear();
        mHost = std::make_unique<SimHost>(mTemp.Path());
    }
    void TearDown() override {
        mHost.reset();  // its profile goes into the test's folder
        font_tidyup();
        gfx_tidyup();
        gfx_reset_for_tests();
        fileio_tidyup();
        paths_set_root({});
    }

    cRecordingDevice mDevice;
    std::unique_ptr<SimHost> mHost;
};

TEST_F(HostDrawingTest, TwoDimensionalDrawingReachesTheDriverInTheEnginesOrder) {
    const struct {
        const char* why;
        std::function<void(SimHost&)> draw;
        Texts expected;
    } kCases[] = {
        {"line, given right to left",
         [](SimHost& h) { h.DrawLine(30, 40, 10, 20, kInk); },
         {"line_prim(10,20,30,40," + kInkWord + ")"}},
        {"horizontal: x0, x1, y",
         [](SimHost& h) { h.DrawHLine(700, -5, 10, kInk); },
         {"span_prim(0,639,10," + kInkWord + ")"}},
        {"vertical: y0, y1, x",
         [](SimHost& h) { h.DrawVLine(490, -5, 10, kInk); },
         {"line_prim(10,0,10,479," + kInkWord + ")"}},
        {"rectangle, corners in any order",
         [](SimHost& h) { h.FillRect(5, 20, -3, 10, kInk); },
         {"rect_prim(0,10,5,20," + kInkWord + ")"}},
        {"point off the screen", [](SimHost& h) { h.DrawPoint(640, 5, kInk); }, {}},
        {"point",
         [](SimHost& h) { h.DrawPoint(639, 479, kInk); },
         {"point_prim(639,479," + kInkWord + ")"}},
        {"circle of radius 0: the centre four times",
         [](SimHost& h) { h.DrawCircle(100, 50, 0, kInk); },
         Texts(4, "point_prim(100,50," + kInkWord + ")")},
        {"rotated line: offsets from its centre",
         [](SimHost& h) { h.DrawRotatedLine(kInk, 100, 50, -10, 5, 20, 5, 0.0f); },
         {"span_prim(90,120,55," + kInkWord + ")"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        mDevice.Clear();
        c.draw(*mHost);
        EXPECT_EQ(mDevice.Texts(), c.expected);
    }
}

TEST_F(HostDrawingTest, AFontHandleIsTheFontTheGlyphCacheTakesAndTextHangsFromY) {
    sUfnFont font;
    font.kind = kFont1Bit;
    font.spacing = 1;
    font.glyphs.push_back(UfnGlyphFromRows('A', 1, {"#."}));  // one pixel, one row down
    mTemp.Write("san8.ufn", UfnBytes(font));
    sFolder* folder = fileio_define_dir(mTemp.Path().string().c_str(), nullptr);
    ASSERT_NE(folder, nullptr);

    EXPECT_EQ(mHost->GetCurrentFont(), nullptr);  // before set-up
    mHost->SetupFonts(folder);
    sFont* current = mHost->GetCurrentFont();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(mHost->LoadFont(folder, "san8"), current);
    EXPECT_EQ(mHost->LoadFont(folder, "missing"), nullptr);
    EXPECT_EQ(mHost->GetCharWidth('A'), 3);
    int32_t width = -1, height = -1;
    mHost->GetTextExtent("AA", &width, &height);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 2);

    mDevice.Clear();
    mHost->DrawText("A", 10, 20, kInk);
    EXPECT_EQ(mDevice.TextsOf("point_prim"), Texts{"point_prim(10,21," + kInkWord + ")"});

    EXPECT_EQ(mHost->CreateGlyphCache(current, 0, 4, 4), 0);
    EXPECT_EQ(mHost->CreateGlyphCache(current, 0, 4, 4), kGlyphCacheExists);
    EXPECT_NE(mHost->CreateGlyphCache(nullptr, 0, 4, 4), 0);

    mHost->FreeFont("san8");
    EXPECT_EQ(mHost->GetCurrentFont(), nullptr);
    mHost->DrawText("A", 10, 20, kInk);  // no font: nothing, and no harm
}

TEST_F(HostDrawingTest, TheViewerTakesATidiedCopyOfTheMatrixAndANullOneIsFatal) {
    sMatrix stretched{};
    stretched.r[0] = stretched.r[4] = stretched.r[8] = 8192;
    const sMatrix given = stretched;
    const sVector position{100, 200, 300};
    mHost->MoveViewer(&stretched, &position);
    EXPECT_EQ(*mHost->GetViewerPosition(), position);
    EXPECT_NEAR(mHost->GetViewerMatrix()->r[0], 4096, 2);  // tidied to unit rows
    EXPECT_NEAR(mHost->GetViewerMatrix()->r[8], 4096, 2);
    EXPECT_EQ(0, std::memcmp(&stretched, &given, sizeof given));  // the caller's stays as it was

    std::optional<std::string> message =
        StopMessageOf([&] { mHost->MoveViewer(nullptr, &position); });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, "viewer matrix cannot be NULL in move_viewer");
}

// What a callback element saw of the view while it was drawn.
struct sSeen {
    int32_t userValue;
    int32_t depthShift;
    int32_t farZ;
};
std::vector<sSeen> seen;
std::vector<std::string> order;
SimHost* drawing_host = nullptr;

int32_t RecordElement(sView_element* element, int32_t, int32_t) {
    seen.push_back({element->user_value, drawing_host->GetDepthShift(), drawing_host->GetFarZ()});
    order.push_back("element");
    return 1;
}

void AfterView() {
    order.push_back("post");
}

TEST_F(HostDrawingTest, CallbackElementsAreDrawnByTheViewRenderBeforeThePostRenderRoutine) {
    seen.clear();
    order.clear();
    drawing_host = mHost.get();
    const sVector ahead{0, 0, 40000}, behind{0, 0, -40000};
    sView_element* shown = mHost->AddCallbackElement(RecordElement, &ahead, nullptr, 500, 42, 2);
    sView_element* hidden = mHost->AddCallbackElement(RecordElement, &behind, nullptr, 500, 7, 0);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(mHost->AddCallbackElement(nullptr, &ahead, nullptr, 500, 1, 0), nullptr);
    EXPECT_EQ(mHost->AddCallbackElement(RecordElement, nullptr, nullptr, 500, 1, 0), nullptr);

    mHost->SetPostRenderCallback(AfterView);
    mHost->RenderView();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].userValue, 42);
    EXPECT_EQ(seen[0].depthShift, 2);                             // the element's shift
    EXPECT_EQ(seen[0].farZ, (gfx_state.far_z >> (2 + 8)) << 12);  // its far clip value
    EXPECT_EQ(order, (Texts{"element", "post"}));

    const sVector moved{0, 0, -30000};
    EXPECT_EQ(mHost->MoveElement(shown, &moved, nullptr), 1);
    EXPECT_EQ(mHost->MoveElement(shown, nullptr, nullptr), 0);  // kept where it was moved
    seen.clear();
    mHost->SetPostRenderCallback(nullptr);
    mHost->RenderView();
    EXPECT_TRUE(seen.empty());

    mHost->RemoveElement(shown);
    mHost->RemoveElement(hidden);
    mHost->RemoveElement(nullptr);
    EXPECT_EQ(mHost->DrawShapeElement(nullptr, 0, 0), 0);
    EXPECT_EQ(mHost->GetDrawShapeCallback()(nullptr, 0, 0), 1);
    drawing_host = nullptr;
}

// Values no plug-in should send, through the operations that turn them into shifts, angles
// and records: each is held to a defined meaning (run under the sanitizers too).
TEST_F(HostDrawingTest, HostileNumbersAreHeldToDefinedMeanings) {
    const sVector ahead{0, 0, 40000};
    drawing_host = mHost.get();
    for (int32_t shift : {-1, 32, 64, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(shift);
        sView_element* e = mHost->AddCallbackElement(RecordElement, &ahead, nullptr, 500, 1, shift);
        ASSERT_NE(e, nullptr);
        EXPECT_GE(e->shift, 0);
        EXPECT_LE(e->shift, 31);
        mHost->RenderView();
        mHost->RemoveElement(e);
    }
    drawing_host = nullptr;
    seen.clear();
    order.clear();

    // Whole turns do not change a rotated line; NaN and infinities draw it unturned.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    mDevice.Clear();
    mHost->DrawRotatedLine(kInk, 100, 50, -10, 0, 20, 0, 90.0f);
    const Texts quarter = mDevice.Texts();
    mDevice.Clear();
    mHost->DrawRotatedLine(kInk, 100, 50, -10, 0, 20, 0, 3600090.0f);
    EXPECT_EQ(mDevice.Texts(), quarter);
    for (float angle : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
        SCOPED_TRACE(angle);
        mDevice.Clear();
        mHost->DrawRotatedLine(kInk, 100, 50, -10, 5, 20, 5, angle);
        if (std::isfinite(angle)) continue;  // turned by the remainder: only defined is asked
        EXPECT_EQ(mDevice.Texts(), (Texts{"span_prim(90,120,55," + kInkWord + ")"}));
    }
    // Centres and offsets at the int limits: ends past the range lie off the screen, and a
    // far offset keeps its direction.
    const struct {
        const char* why;
        int32_t x, y, x0, y0, x1, y1;
        Texts expected;
    } kFar[] = {
        {"centre at the right limit", INT32_MAX - 5, 50, -10, 5, 20, 5, {}},
        {"centre at the left limit", INT32_MIN + 5, 50, -20, 5, 10, 5, {}},
        {"an offset to the right limit",
         100,
         50,
         0,
         0,
         INT32_MAX,
         0,
         {"span_prim(100,639,50," + kInkWord + ")"}},
        {"a diagonal from limit to limit",
         320,
         240,
         INT32_MIN,
         INT32_MIN,
         INT32_MAX,
         INT32_MAX,
         {"line_prim(80,0,559,479," + kInkWord + ")"}},
    };
    for (const auto& c : kFar) {
        SCOPED_TRACE(c.why);
        mDevice.Clear();
        mHost->DrawRotatedLine(kInk, c.x, c.y, c.x0, c.y0, c.x1, c.y1, 0.0f);
        EXPECT_EQ(mDevice.Texts(), c.expected);
    }
    EXPECT_EQ(DegreesToAu(1e30), INT32_MAX);
    EXPECT_EQ(DegreesToAu(-1e30), INT32_MIN);
    EXPECT_EQ(DegreesToAu(std::nan("")), 0);

    const int32_t in[2] = {1000, 0};
    int32_t out[2] = {};
    int32_t zero[2] = {};
    mHost->RotateVector2D(in, zero, 0);
    mHost->RotateVector2D(in, out, INT_MIN);  // INT_MIN is a whole number of 16-bit turns
    EXPECT_EQ(out[0], zero[0]);
    EXPECT_EQ(out[1], zero[1]);

    sPilotRecord record{};
    EXPECT_EQ(mHost->ComparePlayers(nullptr, &record), 0u);
    EXPECT_EQ(mHost->ComparePlayers(&record, nullptr), 0u);
    EXPECT_EQ(mHost->ComparePlayers(nullptr, nullptr), 0u);
}

void MyVertexLight(sView_point*, const sVector*, sProjected_vertex*) {}
void MyEdgeLight(sView_point*, sView_point*, const sVector*, sProjected_vertex*,
                 sProjected_vertex*) {}

TEST_F(HostDrawingTest, LightingRoutinesAreReplacedAndANullOneBringsBackTheDefault) {
    EXPECT_EQ(mHost->GetDefaultVertexLighting(), light_vertex);
    EXPECT_EQ(mHost->GetDefaultPolygonLighting(), light_edge);
    mHost->SetVertexLighting(MyVertexLight);
    mHost->SetPolygonLighting(MyEdgeLight);
    EXPECT_EQ(light_state.vertex_routine, MyVertexLight);
    EXPECT_EQ(light_state.edge_routine, MyEdgeLight);
    mHost->ResetLighting();
    EXPECT_EQ(light_state.vertex_routine, light_vertex);
    EXPECT_EQ(light_state.edge_routine, light_edge);
    mHost->SetVertexLighting(MyVertexLight);
    mHost->SetVertexLighting(nullptr);
    mHost->SetPolygonLighting(nullptr);
    EXPECT_EQ(light_state.vertex_routine, light_vertex);
    EXPECT_EQ(light_state.edge_routine, light_edge);

    const sVector at{1, 2, 3};
    const int32_t id = mHost->AddLight(&at, kInk, 4, nullptr);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(mHost->AddLight(nullptr, kInk, 4, nullptr), 0);
    mHost->MoveLight(id, nullptr);
    EXPECT_EQ(light_state.lights[0].position, at);
    mHost->RemoveLight(id);
    EXPECT_EQ(light_state.count, 0);
}

TEST_F(HostDrawingTest, FogIsSetUpForEitherKindAndItsColourAloneReachesNoDriver) {
    const sColour grey{100, 110, 120, 255};
    mDevice.Clear();
    mHost->SetFog(1, grey, 1000, 5000, 40);
    EXPECT_EQ(light_state.fog_kind, 3);
    EXPECT_EQ(light_state.fog_start, 1000);
    EXPECT_EQ(light_state.fog_end, 5000);
    EXPECT_EQ(light_state.fog_minimum, 40);
    EXPECT_EQ(*mHost->GetFogColour(), grey);
    const std::string word = std::to_string(int32_t(ColourToArgb(grey)));
    Texts fogValues;  // the render-mode switches around them aside
    for (const std::string& text : mDevice.TextsOf("render_value_prim")) {
        if (text.rfind("render_value_prim(1,", 0) != 0) fogValues.push_back(text);
    }
    ASSERT_GE(fogValues.size(), 4u);
    fogValues.resize(4);
    EXPECT_EQ(fogValues, (Texts{"render_value_prim(3," + word + ")", "render_value_prim(4,1000)",
                                "render_value_prim(5,5000)", "render_value_prim(6,40)"}));

    mDevice.Clear();
    mHost->SetFogColour(kInk);
    EXPECT_EQ(*mHost->GetFogColour(), kInk);
    EXPECT_TRUE(mDevice.Texts().empty());
}

TEST_F(HostDrawingTest, ProjectionValuesAndClipPlanesAreTheViews) {
    EXPECT_EQ(mHost->GetProjectionCentreX(), 320);
    EXPECT_EQ(mHost->GetProjectionCentreY(), 240);
    const sClip_rect* clip = mHost->GetViewClipRect();
    EXPECT_EQ(clip->x1, 639 * 4 + 3);
    EXPECT_EQ(clip->y1, 479 * 4 + 3);
    EXPECT_EQ(mHost->GetProjectionShift(), proj_state.shift);

    const int32_t* side = mHost->GetSideClipPlane();  // the right edge: right and forward
    EXPECT_GT(side[0], 0);
    EXPECT_EQ(side[1], 0);
    EXPECT_GT(side[2], 0);
    const int32_t narrow[3] = {1000, 0, 3973};
    mHost->SetSideClipPlane(narrow);
    EXPECT_EQ(proj_state.right_edge, (sVector{1000, 0, 3973}));
    mHost->SetSideClipPlane(nullptr);
    mHost->SetVerticalClipPlane(narrow);
    EXPECT_EQ(proj_state.top_edge, (sVector{1000, 0, 3973}));

    mHost->SetFarZ(123456);
    EXPECT_EQ(mHost->GetFarZ(), 123456);
    const struct {
        int32_t given, lod, depth;
    } kShifts[] = {{3, 3, 3}, {-4, 0, 0}, {40, 5, 31}};  // shift counts stay defined
    for (const auto& c : kShifts) {
        SCOPED_TRACE(c.given);
        mHost->SetLodShift(c.given);
        mHost->SetDepthShift(c.given);
        EXPECT_EQ(mHost->GetLodShift(), c.lod);
        EXPECT_EQ(mHost->GetDepthShift(), c.depth);
    }

    // The frame's centre goes back to the middle of the screen before each flip.
    view_set_centre(10, 10);
    mHost->FlipScreen();
    EXPECT_EQ(mHost->GetProjectionCentreX(), 320);
}

TEST_F(HostDrawingTest, ADirectionIsProjectedFromTheViewerThroughItsMatrix) {
    sMatrix identity;
    matrix_identity(&identity);
    const sVector viewer{1000, 0, 0};
    mHost->MoveViewer(&identity, &viewer);

    sView_point ahead{};
    ahead.local = {1000, 0, 50000};
    mHost->ProjectDirection(&ahead);
    EXPECT_EQ(ahead.clip_flags, 0);
    EXPECT_EQ(ahead.screen_x, proj_state.cx);
    EXPECT_EQ(ahead.screen_y, proj_state.cy);
    EXPECT_EQ(ahead.view, (sVector{0, 0, 4096}));

    sView_point rightUp{};
    rightUp.local = {2000, 500, 5000};  // x right, y up: right of and above the centre
    mHost->ProjectDirection(&rightUp);
    EXPECT_EQ(rightUp.clip_flags, 0);
    EXPECT_GT(rightUp.screen_x, proj_state.cx);
    EXPECT_LT(rightUp.screen_y, proj_state.cy);

    sView_point behind{};
    behind.local = {1000, 0, -50000};
    mHost->ProjectDirection(&behind);
    EXPECT_NE(behind.clip_flags, 0);

    // Turned half round, the viewer sees what was behind it.
    sAspect turned{0, 0x8000, 0};
    sMatrix back;
    matrix_from_angles(&back, &turned);
    mHost->MoveViewer(&back, &viewer);
    behind.clip_flags = 0;
    mHost->ProjectDirection(&behind);
    EXPECT_EQ(behind.clip_flags, 0);
    EXPECT_EQ(behind.screen_x, proj_state.cx);

    sView_point here{};
    here.local = viewer;  // no direction at all
    mHost->ProjectDirection(&here);
    EXPECT_NE(here.clip_flags, 0);
    mHost->ProjectDirection(nullptr);
}

// The top matrix turns vectors of any length; one too long for the int32_t range once turned
// onto an axis is held at the range's end, with its sign, in either direction of the turn.
TEST_F(HostDrawingTest, VectorsNearTheLimitsTurnWithinTheRange) {
    // An eighth of a turn about z: x and y go onto the y axis, and back onto x turned back.
    const sMatrix eighth{{2896, -2896, 0, 2896, 2896, 0, 0, 0, 4096}, {0, 0, 0}};
    mHost->PushMatrix(&eighth);
    using Turn = void (SimHost::*)(const sVector*, sVector*);
    const struct {
        const char* why;
        Turn turn;
        sVector in;
        sVector expected;
    } kCases[] = {
        {"largest onto y", &SimHost::RotateVector, {INT32_MAX, INT32_MAX, 0}, {0, INT32_MAX, 0}},
        {"smallest onto y", &SimHost::RotateVector, {INT32_MIN, INT32_MIN, 0}, {0, INT32_MIN, 0}},
        {"largest back onto x",
         &SimHost::RotateVectorInverse,
         {INT32_MAX, INT32_MAX, 0},
         {INT32_MAX, 0, 0}},
        {"smallest back onto x",
         &SimHost::RotateVectorInverse,
         {INT32_MIN, INT32_MIN, 0},
         {INT32_MIN, 0, 0}},
        {"no direction", &SimHost::RotateVector, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sVector out{1, 1, 1};
        (mHost.get()->*c.turn)(&c.in, &out);
        EXPECT_EQ(out, c.expected);
    }
    // Within the range the length survives the round through unit length.
    const sVector along{0, 0, INT32_MAX};
    sVector out{};
    mHost->RotateVector(&along, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, INT32_MAX);
    const sVector east{1000000, 0, 0};
    mHost->RotateVector(&east, &out);
    EXPECT_NEAR(out.x, 707107, 1000);
    EXPECT_NEAR(out.y, 707107, 1000);
    mHost->PopMatrix();
}

TEST_F(HostDrawingTest, TheDepthBufferAsksForABufferAndItsWidth) {
    sDisplay_mode* requested = engine_requested_mode();
    const uint32_t depthBits = kModeDepthWanted | kModeDepth16 | kModeDepth24 | kModeDepth32;
    requested->flags &= ~depthBits;
    mHost->OnEngineSetup();
    EXPECT_EQ(requested->flags & depthBits, kModeDepthWanted | kModeDepth16);
    mHost->SetDepthBuffer(false);
    EXPECT_EQ(requested->flags & depthBits, 0u);
    mHost->SetDepthBuffer(true);
    EXPECT_EQ(requested->flags & depthBits, kModeDepthWanted | kModeDepth16);
}

// A plug-in's data notice is shown over the pages as the picture failures are, once however
// often it is asked for, without another line on the standard error, and for the rest of the
// run: the file stays broken, so a notice that ran out would leave the player with a black page
// and no reason again.
TEST_F(HostDrawingTest, ADataNoticeIsShownOnceForTheRunAndNotLoggedAgain) {
    bad_data_forget();
    clock_set_manual_ms(5000);
    const std::string line = "Plugins/TheatreStock/FF01.MAP: cut short; it is not offered";
    testing::internal::CaptureStderr();
    mHost->ShowDataNotice(line.c_str());
    mHost->ShowDataNotice(line.c_str());
    mHost->ShowDataNotice("");
    mHost->ShowDataNotice(nullptr);
    mHost->ShowDataNotice(std::string(5000, 'x').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(bad_data_notices(false, clock_ms()), Texts({line, std::string(200, 'x')}));
    // Asked for again later, it is still shown once; an hour on, both are still there.
    clock_set_manual_ms(5000 + 60000);
    mHost->ShowDataNotice(line.c_str());
    clock_set_manual_ms(5000 + 3600000);
    EXPECT_EQ(bad_data_notices(false, clock_ms()), Texts({std::string(200, 'x'), line}));
    clock_use_real();
    bad_data_forget();
}

// Over a flight a notice gives way a few seconds after the flight first shows it, or at once at
// a key, and does not come back over a later flight; on the pages it stays for the run. One
// that comes up in the flight has its own few seconds.
TEST(BadDataNotices, GiveWayInFlightAndStayOnThePages) {
    bad_data_forget();
    const Texts both = {"A.MAP: cut short", "B.SUR: missing"};
    bad_data_show("A.MAP: cut short");
    EXPECT_EQ(bad_data_notices(false, 1000), Texts({"A.MAP: cut short"}));
    EXPECT_EQ(bad_data_notices(true, 50000), Texts({"A.MAP: cut short"}));
    bad_data_show("B.SUR: missing");
    EXPECT_EQ(bad_data_notices(true, 50000 + kFlightNoticeMs - 1), both);
    EXPECT_EQ(bad_data_notices(true, 50000 + kFlightNoticeMs), Texts({"B.SUR: missing"}));
    EXPECT_EQ(bad_data_notices(false, 50000 + kFlightNoticeMs), both);
    bad_data_give_way();
    EXPECT_EQ(bad_data_notices(true, 50000 + kFlightNoticeMs + 1), Texts{});
    // Shown again from a page, it stays away from the flights.
    bad_data_show("A.MAP: cut short");
    EXPECT_EQ(bad_data_notices(false, 900000), Texts({"B.SUR: missing", "A.MAP: cut short"}));
    EXPECT_EQ(bad_data_notices(true, 900000), Texts{});
    bad_data_show("C.LO: names no weapon");
    EXPECT_EQ(bad_data_notices(true, 900001), Texts({"C.LO: names no weapon"}));
    bad_data_forget();
}

}  // namespace
