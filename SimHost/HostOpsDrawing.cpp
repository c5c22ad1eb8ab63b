// Host operations: surfaces and their pixels, matrices and vectors, the display and its
// render state, and the views.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "Include/Units.h"
#include "Include/sLock_record.h"
#include "SimHost/BadData.h"
#include "SimHost/SimHost.h"
#include "Platform/Paths.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"
#include "Source/Graph/image_io.h"
#include "Source/Core/engine_lock.h"
#include "Source/Graph/draw2d.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/Graph/view_render.h"
#include "Source/World/collision.h"
#include "Source/World/effect_draw.h"
#include "Source/World/horizon.h"
#include "Source/World/light.h"
#include "Source/World/shape.h"
#include "Source/World/world_class.h"
#include "Source/Core/engine.h"
#include "Source/FileIO/fileio.h"

namespace {

// A depth buffer wanted, and the width the driver tries for it: 16 bits.
constexpr uint32_t kDepthBufferModeFlags = kModeDepthWanted | kModeDepth16;

// The part of row y, from x for count pixels, that lies inside the locked region; false when
// none does. *skip is the number of pixels cut from the front.
bool ClipSpan(const sLock_record* lock, int32_t* x, int32_t y, int32_t* count, int32_t* skip) {
    if (y < 0 || y >= lock->height || *count <= 0) return false;
    int64_t first = *x, last = int64_t(*x) + *count;  // last is one past the span
    *skip = first < 0 ? int32_t(-first) : 0;
    if (first < 0) first = 0;
    if (last > lock->width) last = lock->width;
    if (last <= first) return false;
    *x = int32_t(first);
    *count = int32_t(last - first);
    return true;
}

// An offset turned by any angle fits the int range while both its parts are within 2^30. One
// farther out is halved whole: its direction stays, and it still ends far off any screen.
void HalveBeyondTurnLimit(int32_t* offset2) {
    constexpr int32_t kLimit = 1 << 30;
    if (offset2[0] >= -kLimit && offset2[0] <= kLimit && offset2[1] >= -kLimit &&
        offset2[1] <= kLimit)
        return;
    offset2[0] /= 2;
    offset2[1] /= 2;
}

// A picture that did not load: which file and why, from the image reader's last word about it.
// A picture the size of a page is also shown as a notice: without it the page is black.
void ReportPictureFailure(sFolder* folder, const char* name, bool pageSized) {
    std::string file = folder ? folder->name : "";
    // A folder's name may already end in its separator.
    if (!file.empty() && file.back() != '\\' && file.back() != '/') file += '\\';
    file += name;
    std::string why;
    for (const sDebug_log_line& line : debug_log_recent()) {
        if (line.channel == kImageLogChannel && line.text.find(name) != std::string::npos)
            why = line.text;
    }
    if (why.empty()) {
        sFile* probe = folder ? sfopen(folder, name, "rb") : nullptr;
        const std::string refused = probe ? std::string() : fileio_last_refusal();
        if (!refused.empty()) {
            // The file layer named it with the reason already: here it is only shown.
            if (pageSized) bad_data_show(paths_display(file) + ": " + refused);
            return;
        }
        why = probe ? "it is not a picture that can be read" : "the file is missing";
        if (probe) sfclose(probe);
    } else {
        why = "it cannot be read (" + why + ")";
    }
    bad_data_report(file, why, pageSized);
}

}  // namespace

// ---- Surfaces and pixels ---------------------------------------------------------------------

int32_t SimHost::LockSurface(sSurface* surface, sLock_record* lock) {
    return surface && lock ? rdev.lock_prim(surface, lock) : 0;
}

int32_t SimHost::UnlockSurface(sLock_record* lock) {
    return lock ? rdev.unlock_prim(lock) : 0;
}

int32_t SimHost::ReadPixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                            sColour* colours) {
    int32_t skip = 0;
    if (!lock || !colours || !lock->read_colours || !ClipSpan(lock, &x, y, &count, &skip)) return 0;
    return lock->read_colours(lock, x, y, count, colours + skip);
}

int32_t SimHost::WritePixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                             const sColour* colours) {
    int32_t skip = 0;
    if (!lock || !colours || !lock->write_colours || !ClipSpan(lock, &x, y, &count, &skip)) {
        return 0;
    }
    return lock->write_colours(lock, x, y, count, colours + skip);
}

// Pixels are 16 bits or less, so clearing their low 16 bits makes them 0.
void SimHost::ClearSurfaceRect(sSurface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!surface) return;
    sLock_record lock{};
    lock.flags = kLockRead | kLockWrite | kLockWholeLevel;
    if (!rdev.lock_prim(surface, &lock)) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, lock.width);
    y1 = std::min(y1, lock.height);
    const uint32_t bits = surface->format_code & kPixfmtBitsMask;
    for (int32_t y = y0; y < y1 && x0 < x1; ++y) {
        if (bits == 16 && lock.data) {
            std::memset(lock.data + int64_t(y) * lock.pitch + int64_t(x0) * 2, 0,
                        size_t(x1 - x0) * 2);
        } else if (lock.write_indices) {
            std::vector<uint8_t> zeros(size_t(x1 - x0), 0);
            lock.write_indices(&lock, x0, y, x1 - x0, zeros.data());
        }
    }
    rdev.unlock_prim(&lock);
}

void SimHost::ShowDataNotice(const char* line) {
    // One line of the screen; a longer one would only run off it.
    constexpr size_t kNoticeChars = 200;
    if (line && line[0]) bad_data_show(std::string(line, strnlen(line, kNoticeChars)));
}

bool SimHost::ReportDataFile(const char* file, const char* problem, bool onScreen) {
    if (!file || !file[0]) return false;
    return bad_data_report(file, problem ? problem : "it cannot be used", onScreen);
}

void SimHost::LoadColours(const char* name, const char* folder) {
    if (!name) return;
    sFolder* from = OpenFolder(folder ? folder : ".", GetCurrentPath(0), 0);
    if (!from) return;
    pal_load(from, name, 0, 250);
    CloseFolder(from);
}

sSurface* SimHost::GetScreenSurface() {
    return surf_render_target();
}

void SimHost::SetViewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    gfx_set_viewport(x0, x1, y0, y1);
}

void SimHost::BlitSurface(sSurface* source, sSurface* target, int32_t x, int32_t y, int32_t mode) {
    surf_blit_all(source, target, x, y, mode);
}

void SimHost::BlitRect(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                       sSurface* target, int32_t targetX, int32_t targetY, int32_t flags) {
    surf_blit(source, x, y, width, height, target, targetX, targetY, flags);
}

void SimHost::StretchBlit(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                          sSurface* target, int32_t targetX, int32_t targetY, int32_t targetWidth,
                          int32_t targetHeight) {
    surf_stretch_blit(source, x, y, width, height, target, targetX, targetY, targetWidth,
                      targetHeight);
}

void SimHost::FreeSurface(sSurface* surface) {
    surf_free_file(surface);
}

sSurface* SimHost::LoadSurface(uint32_t flags, int32_t width, int32_t height, int32_t mipLevels,
                               int32_t mipDistance, int32_t paletteSize, sFolder* folder,
                               const char* name, int32_t imageX, int32_t imageY) {
    sSurface* surface =
        surf_create_from_file(uint16_t(flags), width, height, mipLevels, uint32_t(mipDistance),
                              paletteSize, folder, name, imageX, imageY);
    if (!surface && name && name[0] && width > 0 && height > 0)
        ReportPictureFailure(folder, name, width >= 320 && height >= 200);
    return surface;
}

void SimHost::GetDefaultPalette(sPalette** out) {
    if (out) *out = pal_default();
}

// ---- Geometry --------------------------------------------------------------------------------

void SimHost::DrawRotatedLine(sColour colour, int32_t x, int32_t y, int32_t x0, int32_t y0,
                              int32_t x1, int32_t y1, float angleDegrees) {
    // Whole turns taken off first so a huge angle still turns the line by its remainder.
    const int32_t angle = DegreesToAu(std::fmod(double(angleDegrees), 360.0));
    int32_t from[2] = {x0, y0}, to[2] = {x1, y1};
    HalveBeyondTurnLimit(from);
    HalveBeyondTurnLimit(to);
    int32_t a[2], b[2];
    vector_rotate_2d(from, a, angle);
    vector_rotate_2d(to, b, angle);
    // Ends past the int range lie far off the screen, as do the ends held at its limits.
    DrawLine(ToWholeUnits(double(x) + a[0]), ToWholeUnits(double(y) + a[1]),
             ToWholeUnits(double(x) + b[0]), ToWholeUnits(double(y) + b[1]), colour);
}

int32_t SimHost::RotateVector2D(const int32_t* in2, int32_t* out2, int32_t angle) {
    return in2 && out2 ? vector_rotate_2d(in2, out2, angle) : 0;
}

void SimHost::RotatePoint2D(int32_t angleAu, int32_t* point2) {
    if (!point2) return;
    const double radians = double(angleAu) * kDegreesPerAu * std::numbers::pi / 180.0;
    const double x = point2[0] / double(kWuPerMetre), y = point2[1] / double(kWuPerMetre);
    const double c = std::cos(radians), s = std::sin(radians);
    // A point near the int limits turns out of the range: held at its edge.
    point2[0] = ToWholeUnits((x * c - y * s) * kWuPerMetre + 0.5);
    point2[1] = ToWholeUnits((x * s + y * c) * kWuPerMetre + 0.5);
}

sMatrix* SimHost::MatrixFromAngles(sMatrix* matrix, const sAspect* angles) {
    return angles ? matrix_from_angles(matrix, angles) : matrix;
}

void SimHost::MatrixRotateX(sMatrix* matrix, int32_t angle) {
    matrix_normalise(matrix);
    matrix_rotate_x(matrix, angle);
}

void SimHost::MatrixRotateY(sMatrix* matrix, int32_t angle) {
    matrix_rotate_y(matrix, angle);
}
void SimHost::MatrixRotateZ(sMatrix* matrix, int32_t angle) {
    matrix_rotate_z(matrix, angle);
}

void SimHost::MatrixRotateAngles(sMatrix* matrix, const sAspect* angles) {
    if (angles) matrix_rotate_angles(matrix, angles);
}

void SimHost::MatrixMultiply(const sMatrix* a, const sMatrix* b, sMatrix* out) {
    if (a && b && out) matrix_multiply(a, b, out);
}

void SimHost::MatrixOrthonormalise(sMatrix* matrix) {
    matrix_orthonormalise(matrix);
}

sMatrix* SimHost::MatrixIdentity(sMatrix* out) {
    if (out) matrix_identity(out);
    return out;
}

int32_t SimHost::Atan2(int32_t a, int32_t b) {
    return trig_atan2(a, b);
}

bool SimHost::MatrixToAngles(const sMatrix* matrix, sAspect* out) {
    return out && matrix_to_angles(matrix, out) != 0;
}

int32_t SimHost::VectorToAngles(const sVector* vector, sAspect* out) {
    return vector && out ? vector_to_angles(vector, out) : 0;
}

namespace {

// The top matrix turns a vector of any length: it is scaled to unit length for the turn and
// back afterwards. A vector too short to have a direction stays as it is; one longer than the
// int32_t range turned onto an axis is held at the range's end.
void TurnAnyLength(const sVector* in, sVector* out,
                   void (*turn)(const sVector* unit, sVector* turned)) {
    if (!in || !out) return;
    const double length =
        std::sqrt(double(in->x) * in->x + double(in->y) * in->y + double(in->z) * in->z);
    if (length < 0.00001) {
        *out = *in;
        return;
    }
    const double scale = 4096.0 / length;
    const sVector unit{int32_t(in->x * scale), int32_t(in->y * scale), int32_t(in->z * scale)};
    sVector turned{};
    turn(&unit, &turned);
    *out = sVector{ToWholeUnits(turned.x / scale), ToWholeUnits(turned.y / scale),
                   ToWholeUnits(turned.z / scale)};
}

}  // namespace

void SimHost::RotateVector(const sVector* in, sVector* out) {
    TurnAnyLength(in, out, matrix_top_mul_vector);
}

void SimHost::RotateVectorInverse(const sVector* in, sVector* out) {
    TurnAnyLength(in, out, matrix_top_tmul_vector);
}

sMatrix* SimHost::MatrixTranspose(const sMatrix* source, sMatrix* target) {
    return source && target ? matrix_transpose(source, target) : target;
}

sMatrix* SimHost::GetTopMatrix() {
    return matrix_top();
}

void SimHost::SetMatrixOffset(int32_t x, int32_t y, int32_t z) {
    matrix_set_offset(x, y, z);
}

int32_t SimHost::TransformPoint(const sVector* point, sVector* out) {
    return point && out ? matrix_top_transform_point(point, out) : 0;
}

void SimHost::PushMatrix(const sMatrix* matrix) {
    matrix_push(matrix);
}
void SimHost::PopMatrix() {
    matrix_pop();
}
void SimHost::ConcatMatrix(const sMatrix* matrix) {
    matrix_concat(matrix);
}

void SimHost::NormaliseVector(sVector* vector) {
    if (vector) vector_normalise_fast(vector);
}

void SimHost::PlaneNormal(const sVector* p0, const sVector* p1, const sVector* p2, sVector* out) {
    if (p0 && p1 && p2 && out) vector_normal_of_points(p0, p1, p2, out);
}

// Pitch and heading of the line from `to` towards `from`, in the engine's sense (heading from
// -x and z), with 65520 units a turn as the degree conversion gives.
void SimHost::AnglesBetween(const sVector* from, const sVector* to, sAspect* out) {
    if (!from || !to || !out) return;
    const double dx = double(from->x) - to->x;
    const double dy = double(from->y) - to->y;
    const double dz = double(from->z) - to->z;
    const double heading = std::atan2(-dx, dz);
    const double pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    out->pitch = int32_t(pitch * kAuPerRadian) % kAuPerTurn;
    out->heading = int32_t(heading * kAuPerRadian) % kAuPerTurn;
}

// ---- Display and render state ----------------------------------------------------------------

int32_t SimHost::GetScreenHeight() {
    return gfx_state.height;
}
void SimHost::SetScreenHeight(int32_t height) {
    gfx_set_screen_height(height);
}
int32_t SimHost::GetScreenWidth() {
    return gfx_state.width;
}
void SimHost::SetScreenWidth(int32_t width) {
    gfx_set_screen_width(width);
}
const sClip_rect* SimHost::GetClipRect() {
    return &gfx_state.clip;
}
use_texture_prim_fn SimHost::GetUseTexturePrim() {
    return rdev.use_texture_prim;
}
state_bit_prim_fn SimHost::GetStateBitPrim() {
    return rdev.state_bit_prim;
}
unlock_prim_fn SimHost::GetUnlockPrim() {
    return rdev.unlock_prim;
}
lock_prim_fn SimHost::GetLockPrim() {
    return rdev.lock_prim;
}
poly3d_prim_fn SimHost::GetPolygonPrim() {
    return rdev.poly3d_prim;
}
poly3d_prim_fn SimHost::GetTexturedPolygonPrim() {
    return rdev.poly3d_prim;
}

void SimHost::SetNearZ(int32_t depth) {
    depth = std::clamp(depth, 33, 200);
    gfx_set_near_z(depth);
    gfx_set_near_clip(depth);
}

void SimHost::SetFarZ(int32_t depth) {
    SetViewFarClip(depth);
    gfx_set_far_z(depth);
}

void SimHost::FlipScreen() {
    ENGINE_LOCKED();  // a plug-in may flip from the load thread
    CentreViewOnScreen();
    gfx_flip();
}

void SimHost::SelectDrawBuffer(bool front) {
    rdev.draw_buffer_prim(front ? 1 : 0);
}
uint32_t SimHost::GetDisplayFlags() {
    return gfx_state.flags;
}
void SimHost::SetDisplayFlags(uint32_t flags) {
    gfx_set_mode_flags(flags);
}
void SimHost::SetStateMask(uint32_t mask) {
    gfx_set_state_mask(mask);
}
uint32_t SimHost::GetStateMask() {
    return gfx_state.allowed_mask;
}
sColour SimHost::GetClearColour() {
    return gfx_state.clear_colour;
}
void SimHost::SetClearColour(sColour colour) {
    gfx_set_clear(gfx_state.clear_flags, &colour);
}
int32_t SimHost::SetLightingMode(int32_t) {
    return 1;
}
int32_t SimHost::AlwaysTrue() {
    return 1;
}
uint32_t SimHost::GetDeviceCaps() {
    return gfx_state.device_caps;
}
void SimHost::SetDeviceCaps(uint32_t caps) {
    gfx_set_device_caps(caps);
}

void SimHost::ClearScreenBuffers(sColour colour) {
    appwin_clear_buffers(ColourToArgb(colour));
}

void SimHost::SetPostRenderCallback(post_render_fn routine) {
    mPostRender = routine;
}

void SimHost::SetScreenMode(const sDisplay_mode* mode) {
    if (!mode) return;
    sDisplay_mode wanted = *mode;
    gfx_set_mode(&wanted);
}

sDisplay_mode* SimHost::GetScreenModeRecord() {
    return engine_requested_mode();
}

void SimHost::SetScreenModeRecord(const sDisplay_mode* mode) {
    if (mode) *engine_requested_mode() = *mode;
}

int32_t SimHost::SetRenderMode(int32_t mode) {
    return gfx_set_render_mode(mode);
}

void SimHost::GetTextureFilter(int32_t* mag, int32_t* min) {
    if (mag) *mag = gfx_state.mag_filter;
    if (min) *min = gfx_state.min_filter;
}

void SimHost::SetTextureFilter(int32_t mag, int32_t min) {
    gfx_set_filter(mag, min);
}

uint32_t SimHost::GetFrameNumber() {
    return gfx_state.frame_counter;
}

namespace {
int32_t AlwaysTrueCallback(sView_element*, int32_t, int32_t) {
    return 1;
}
}  // namespace

element_draw_fn SimHost::GetAlwaysTrueCallback() {
    return AlwaysTrueCallback;
}

void SimHost::SetDepthBuffer(bool on) {
    mDepthBuffer = on;
    ApplyDepthBuffer();
}

bool SimHost::GetDepthBuffer() {
    return mDepthBuffer;
}

void SimHost::ApplyDepthBuffer() {
    sDisplay_mode* requested = engine_requested_mode();
    if (mDepthBuffer) {
        requested->flags |= kDepthBufferModeFlags;
        gfx_set_depth_modes(1, kStateDepthTest, kStateDepthTest, kStateDepthBits);
        gfx_set_state_mask(gfx_state.allowed_mask | kStateDepthBits);
    } else {
        requested->flags &= ~kDepthBufferModeFlags;
        gfx_set_depth_modes(0, 0, 0, 0);
        gfx_set_state_mask(gfx_state.allowed_mask & ~kStateDepthBits);
    }
}

// ---- 2D drawing, images and the screen shot -------------------------------------------------
// The engine's drawing routines take the engine lock themselves, so these are safe from the
// load thread, which draws the splash and the progress meter through them.

void SimHost::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) {
    draw_line(x0, y0, x1, y1, &colour);
}

void SimHost::DrawHLine(int32_t x0, int32_t x1, int32_t y, sColour colour) {
    draw_hline(x0, x1, y, &colour);
}

void SimHost::DrawVLine(int32_t y0, int32_t y1, int32_t x, sColour colour) {
    draw_vline(y0, y1, x, &colour);
}

void SimHost::DrawCircle(int32_t x, int32_t y, int32_t radius, sColour colour) {
    draw_circle(x, y, radius, &colour);
}

void SimHost::DrawPoint(int32_t x, int32_t y, sColour colour) {
    draw_point(x, y, &colour);
}

void SimHost::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) {
    draw_fill_rect(x0, y0, x1, y1, &colour);
}

int32_t SimHost::LoadSurfaceImage(sSurface* surface, sImage_descriptor* image) {
    return load_surface_callback(surface, image);
}

int32_t SimHost::LoadImageAt(sSurface* surface, sImage_descriptor* image, int32_t x, int32_t y) {
    return load_surface_callback_at(surface, image, x, y);
}

void SimHost::SaveScreenPCX(sFolder* folder, const char* name) {
    image_save_pcx(folder, name);
}

// ---- Views, projection and lighting ----------------------------------------------------------
// The view module keeps these records for the element being drawn; plug-ins read and write
// them from their element callbacks, on the main thread.

static_assert(sizeof(sVector) == 3 * sizeof(int32_t),
              "clip-plane vectors are handed out as int[3]");

void SimHost::SetViewFarClip(int32_t depth) {
    proj_set_far_clip(depth);
}

void SimHost::CentreViewOnScreen() {
    view_set_centre(gfx_state.width / 2, gfx_state.height / 2);
}

int32_t SimHost::GetNearZ() {
    return proj_state.near_clip_z;
}
int32_t SimHost::GetFarZ() {
    return proj_state.far_clip;
}
int32_t SimHost::GetLodShift() {
    return proj_state.lod;
}
// Both are shift counts of the projection's arithmetic: held to the ranges that stay defined.
void SimHost::SetLodShift(int32_t shift) {
    proj_set_lod(std::clamp(shift, 0, 5));
}
int32_t SimHost::GetDepthShift() {
    return proj_state.element_shift;
}
void SimHost::SetDepthShift(int32_t shift) {
    proj_set_element_shift(std::clamp(shift, 0, 31));
}

int32_t* SimHost::GetSideClipPlane() {
    return &proj_right_edge()->x;
}

void SimHost::SetSideClipPlane(const int32_t* plane3) {
    if (plane3) *proj_right_edge() = sVector{plane3[0], plane3[1], plane3[2]};
}

int32_t* SimHost::GetVerticalClipPlane() {
    return &proj_top_edge()->x;
}

void SimHost::SetVerticalClipPlane(const int32_t* plane3) {
    if (plane3) *proj_top_edge() = sVector{plane3[0], plane3[1], plane3[2]};
}

sVector* SimHost::GetViewerPosition() {
    return view_viewer();
}

sMatrix* SimHost::GetViewerMatrix() {
    return view_viewer_matrix();
}

int32_t SimHost::DrawShapeElement(sView_element* element, int32_t viewDepth, int32_t viewRadius) {
    return element ? gfx_draw_shape(element, viewDepth, viewRadius) : 0;
}

// The engine tidies the viewer's matrix in place, so it works on a copy: the caller's record
// may be read-only. A null matrix still reaches the engine, which stops with its message.
void SimHost::MoveViewer(const sMatrix* matrix, const sVector* position) {
    if (!matrix) {
        move_viewer(position, nullptr);
        return;
    }
    sMatrix tidied = *matrix;
    move_viewer(position, &tidied);
}

namespace {

// The routine a plug-in asked for runs after the effects: the view's end step takes no context.
post_render_fn view_post_routine = nullptr;

void after_view() {
    effect_draw_queued();
    if (view_post_routine) view_post_routine();
}

}  // namespace

void SimHost::RenderView() {
    view_post_routine = mPostRender;
    view_render(horizon_draw_bands, after_view);
}

void SimHost::SetViewDepth(int32_t depth) {
    view_set_depth(depth);
}

sColour* SimHost::GetFogColour() {
    return light_fog_colour();
}

// A null routine puts the default back: the drawing code calls the routine in force for every
// vertex and line without asking.
void SimHost::SetPolygonLighting(edge_light_fn routine) {
    light_set_edge_routine(routine ? routine : light_edge);
}

edge_light_fn SimHost::GetDefaultPolygonLighting() {
    return light_edge;
}

void SimHost::SetVertexLighting(vertex_light_fn routine) {
    light_set_vertex_routine(routine ? routine : light_vertex);
}

vertex_light_fn SimHost::GetDefaultVertexLighting() {
    return light_vertex;
}

void SimHost::ResetLighting() {
    light_setup();
}

// The direction from the viewer to the record's point, made 4096 long, turned into view space
// by the viewer's matrix and projected; a direction that does not reach the screen is flagged.
void SimHost::ProjectDirection(sView_point* point) {
    if (!point) return;
    sVector d{point->local.x - view_state.viewer.x, point->local.y - view_state.viewer.y,
              point->local.z - view_state.viewer.z};
    if (d.x == 0 && d.y == 0 && d.z == 0) {
        point->clip_flags = kClipNear;
        return;
    }
    vector_normalise(&d);
    point->view = d;
    sVector view{};  // the view render's rotation: the viewer matrix's rows
    matrix_mul_vector(&d, &view, &view_state.viewer_matrix);
    point->stamp = gfx_state.frame_counter;
    if (view.z <= 0) {
        point->clip_flags = kClipNear;
        return;
    }
    // 4096 x the direction, as a point of the view whose depth is the direction's z.
    const int64_t vx = int64_t(view.x) << 12, vy = int64_t(view.y) << 12,
                  vz = int64_t(view.z) << 12;
    point->screen_x = proj_screen_x(vx, vz);
    point->screen_y = proj_screen_y(vy, vz);
    point->depth = view.z;
    point->clip_flags = proj_side_flags(point->screen_x, point->screen_y);
}

int32_t SimHost::GetProjectionCentreY() {
    return proj_state.centre_y;
}
int32_t SimHost::GetProjectionCentreX() {
    return proj_state.centre_x;
}
const sClip_rect* SimHost::GetViewClipRect() {
    return &gfx_state.viewport_qp;
}
int32_t SimHost::GetProjectionShift() {
    return proj_state.shift;
}

namespace {

int32_t DrawShapeCallback(sView_element* element, int32_t viewDepth, int32_t viewRadius) {
    if (element) gfx_draw_shape(element, viewDepth, viewRadius);
    return 1;
}

}  // namespace

element_draw_fn SimHost::GetDrawShapeCallback() {
    return DrawShapeCallback;
}

// ---- World distances (pending: no distance), shape collisions and copies ---------------------

int32_t SimHost::DistanceFromAxis(const sVector* origin, const sMatrix* orientation, sVector* point,
                                  int32_t range) {
    return world_distance_from_axis(origin, orientation, point, range);
}
int32_t SimHost::CollideShapeRay(sView_element* element, const sVector* start,
                                 const sVector* direction, int32_t maximum, sVector* hit,
                                 sVector* normal, int32_t firstHit) {
    if (!element || !start || !direction || !hit) return 0;
    return collide_shape_ray(element, start, direction, maximum, hit, normal, firstHit);
}
sShape_def* SimHost::CopyShape(sShape_def* shape, bool wholeChain, bool polygons) {
    return shape_copy(shape, wholeChain, polygons);
}
// Nothing in the system calls it and nothing says how its two values make a point: it
// projects nothing.
void SimHost::ProjectPoint(int32_t, int32_t, int32_t* screenX, int32_t* screenY) {
    if (screenX) *screenX = 0;
    if (screenY) *screenY = 0;
}
