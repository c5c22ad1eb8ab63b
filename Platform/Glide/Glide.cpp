// The board layer: state kept as the calls set it, drawing through the software rasterizer.
#include "Platform/Glide.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Platform/Raster.h"
#include "Platform/Window.h"

namespace {

// Keeps the state of a Glide board in one shared record and draws by translating that state for
// the software rasterizer. State calls such as grDepthMask only store their values. Each draw call
// then reads them afresh through render_target, draw_state and raster_vertex before handing the
// shape to the rasterizer. Pixels exist only between grSstWinOpen and grSstWinClose, and drawing
// outside that span does nothing. Textures follow their own order: guTexAllocateMemory gives an
// address, guTexDownloadMipMap fills it and guTexSource selects it. grBufferSwap exchanges the two
// colour buffers and shows the new front one in the window, if one is set.
constexpr int32_t kStridePixels = kGlide_stride_bytes / 2;

// address is a byte offset into sLayer::textureMemory, and the size is in texels of two bytes
// each.
struct sAllocation {
    int32_t address, width, height, format, sClamp, tClamp;
};

struct sLayer {
    sGlide_profile profile;
    bool initialised = false;
    bool open = false;
    int32_t width = 0, height = 0;
    std::vector<uint16_t> colour[2];  // buffers a and b; front says which is shown
    std::vector<float> depth;
    int32_t front = 0;  // index of the front buffer in colour[]
    int32_t renderBuffer = GR_BUFFER_BACKBUFFER;
    // Counts locks over both buffers together, so an unlock is not matched to the buffer that was
    // locked.
    int32_t locks = 0;
    bool colourMask = true, depthMask = false;
    int32_t depthMode = GR_DEPTHBUFFER_DISABLE, depthFunction = GR_CMP_LESS;
    // Both combine arrays hold function, factor, local, other and invert in that order;
    // uses_texture, draw_state and alpha_is_zero read them by index.
    int32_t colourCombine[5] = {1, 8, 0, 2, 0};
    int32_t alphaCombine[5] = {1, 8, 0, 2, 0};
    // Colour source, colour destination, alpha source, alpha destination. Drawing reads the first
    // two only, as the 565 target stores no alpha.
    int32_t blend[4] = {GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO};
    int32_t fogMode = GR_FOG_DISABLE;
    GrColor_t fogColour = 0;
    int32_t minFilter = 0, magFilter = 0;
    std::vector<uint8_t> textureMemory;
    // Bytes handed out so far, which is also the address of the next texture.
    uint32_t textureUsed = 0;
    std::vector<sAllocation> allocations;
    int32_t source = -1;  // index into allocations
    sWin_window* presentWindow = nullptr;
    std::vector<std::string> calls;
    std::vector<GrVertex> lastVertices;
};

// The record is built on first use, so a call made while other statics are still being set up
// finds it ready.
sLayer& layer() {
    static sLayer s;
    return s;
}

// Callers log before they test their arguments or the open flag, so refused calls appear in the
// list too. Text beyond 159 characters is cut off.
void log_call(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    layer().calls.emplace_back(text);
}

struct sResolution {
    int32_t code, width, height;
};
// A code with no entry, such as 11, makes grSstWinOpen fail.
constexpr sResolution kResolutions[] = {
    {0, 320, 200}, {1, 320, 240}, {2, 400, 256}, {3, 512, 384}, {4, 640, 200},  {5, 640, 350},
    {6, 640, 400}, {7, 640, 480}, {8, 800, 600}, {9, 960, 720}, {10, 856, 480}, {12, 1024, 768},
};

uint16_t* buffer_pixels(int32_t buffer) {
    sLayer& s = layer();
    if (!s.open || (buffer != GR_BUFFER_FRONTBUFFER && buffer != GR_BUFFER_BACKBUFFER))
        return nullptr;
    // Front and back are roles, not fixed memory. With front at 1, the front buffer is colour[1]
    // and the back buffer colour[0]; after a swap the same request gives the other vector. Ask
    // again after each swap rather than keep the pointer.
    int32_t index = buffer == GR_BUFFER_FRONTBUFFER ? s.front : 1 - s.front;
    return s.colour[index].data();
}

sRaster_target render_target() {
    sLayer& s = layer();
    sRaster_target t =
        raster_target(buffer_pixels(s.renderBuffer), s.width, s.height, kGlide_stride_bytes);
    // One depth buffer serves both colour buffers and is not exchanged by a swap. Its rows hold
    // kStridePixels floats of four bytes, so a pixel has the same index in colour and depth.
    t.depth = s.depth.data();
    t.depthPitchBytes = kStridePixels * 4;
    return t;
}

// Codes not listed, GR_BLEND_ZERO among them, give a factor of zero.
eRaster_factor blend_factor(int32_t f) {
    switch (f) {
        case GR_BLEND_SRC_ALPHA:
            return RASTER_SRC_ALPHA;
        case GR_BLEND_SRC_COLOR:
            return RASTER_SRC_COLOUR;
        case GR_BLEND_DST_ALPHA:
            return RASTER_ONE;  // the 565 buffer has no alpha: it reads as 1
        case GR_BLEND_ONE:
            return RASTER_ONE;
        case GR_BLEND_ONE_MINUS_SRC_ALPHA:
            return RASTER_INV_SRC_ALPHA;
        case GR_BLEND_ONE_MINUS_SRC_COLOR:
            return RASTER_INV_SRC_COLOUR;
        default:
            return RASTER_ZERO;
    }
}

// Which of the texture unit's outputs the combine settings ask for: the rasterizer offers the
// combinations the driver uses (vertex, texture, texture x vertex).
bool uses_texture(const int32_t* c) {
    // The function must scale the "other" input and that input must be the texture; with either
    // one different the vertex value is used alone.
    return c[0] == GR_COMBINE_FUNCTION_SCALE_OTHER && c[3] == GR_COMBINE_OTHER_TEXTURE;
}

struct sDraw {
    sRaster_state state;
    sRaster_texture texture;
    float sScale = 256.0f, tScale = 256.0f;  // s and t across the whole texture
};

// Builds the rasterizer's state from the stored settings for one draw. Points and lines pass false
// and stay untextured whatever guTexSource selected.
sDraw draw_state(bool allowTexture) {
    sLayer& s = layer();
    sDraw d{};
    d.state = raster_default_state();
    d.state.depthTest = s.depthMode == GR_DEPTHBUFFER_ZBUFFER;
    // Adds the stored function to RASTER_NEVER, so the rasterizer's eight comparisons must stand
    // in the same order as Glide's. The clamp keeps an odd value inside those eight.
    d.state.depthCompare = eRaster_compare(RASTER_NEVER + std::clamp(s.depthFunction, 0, 7));
    d.state.depthWrite = s.depthMode == GR_DEPTHBUFFER_ZBUFFER && s.depthMask;
    d.state.colourWrite = s.colourMask;
    d.state.gouraud = true;
    // One times the source plus zero times the target is just the source, so blending is switched
    // off for that pair.
    d.state.blend = !(s.blend[0] == GR_BLEND_ONE && s.blend[1] == GR_BLEND_ZERO);
    d.state.srcFactor = blend_factor(s.blend[0]);
    d.state.dstFactor = blend_factor(s.blend[1]);
    d.state.fog = s.fogMode == GR_FOG_WITH_ITERATED_ALPHA ? RASTER_FOG_VERTEX : RASTER_FOG_NONE;
    d.state.fogColour = s.fogColour & 0xFFFFFF;
    bool colourTex = uses_texture(s.colourCombine);
    bool alphaTex = uses_texture(s.alphaCombine);
    // A texture is bound when colour or alpha asks for it. The two are then decided separately, so
    // a texture can supply alpha alone while the colour stays the vertex's.
    if (allowTexture && s.source >= 0 && (colourTex || alphaTex)) {
        const sAllocation& a = s.allocations[size_t(s.source)];
        d.texture.texels = &s.textureMemory[size_t(a.address)];
        d.texture.width = a.width;
        d.texture.height = a.height;
        d.texture.pitchBytes = a.width * 2;
        // guTexAllocateMemory accepts three formats only, so the last branch can only mean 565.
        d.texture.format = a.format == GR_TEXFMT_ARGB_1555   ? RASTER_TEXEL_1555
                           : a.format == GR_TEXFMT_ARGB_4444 ? RASTER_TEXEL_4444
                                                             : RASTER_TEXEL_565;
        d.state.texture = &d.texture;
        d.state.addressU = a.sClamp ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP;
        d.state.addressV = a.tClamp ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP;
        d.state.minFilter = s.minFilter ? RASTER_FILTER_BILINEAR : RASTER_FILTER_POINT;
        d.state.magFilter = s.magFilter ? RASTER_FILTER_BILINEAR : RASTER_FILTER_POINT;
        // The longer side spans 0..256; the shorter one a share of that by the aspect.
        int32_t longer = std::max(a.width, a.height);
        // A 256 by 128 texture gets sScale 256 and tScale 128; a 32 by 32 one gets 256 for both,
        // because Glide coordinates do not depend on the texel count.
        d.sScale = 256.0f * float(a.width) / float(longer);
        d.tScale = 256.0f * float(a.height) / float(longer);
        int32_t c0 = s.colourCombine[1];
        // With the texture in use, a local factor multiplies it by the vertex colour; any other
        // factor gives the texel unchanged. Alpha follows the same pattern below.
        d.state.colourOp = !colourTex                      ? RASTER_COLOUR_VERTEX
                           : c0 == GR_COMBINE_FACTOR_LOCAL ? RASTER_COLOUR_MODULATE
                                                           : RASTER_COLOUR_TEXTURE;
        int32_t a0 = s.alphaCombine[1];
        d.state.alphaOp = !alphaTex                             ? RASTER_ALPHA_VERTEX
                          : a0 == GR_COMBINE_FACTOR_LOCAL_ALPHA ? RASTER_ALPHA_MODULATE
                                                                : RASTER_ALPHA_TEXTURE;
    }
    return d;
}

// Converts a Glide vertex to the rasterizer's form. d must come from draw_state for the same draw,
// since its scales and texture decide the coordinates.
sRaster_vertex raster_vertex(const GrVertex& v, const sDraw& d, bool alphaZero) {
    sRaster_vertex r{};
    r.x = v.x;
    r.y = v.y;
    r.z = std::clamp(v.ooz, 0.0f, 65535.0f);
    // Clamps before the conversion, so a colour slightly out of range cannot spill into the
    // neighbouring byte of the packed value. Fractions are dropped: 127.9 becomes 127.
    auto byte = [](float f) { return uint32_t(std::clamp(f, 0.0f, 255.0f)); };
    uint32_t alpha = alphaZero ? 0 : byte(v.a);
    r.colour = alpha << 24 | byte(v.r) << 16 | byte(v.g) << 8 | byte(v.b);
    // Fog takes the vertex's own alpha even when alphaZero has cleared the alpha used for
    // blending. An alpha of 51 gives 0.2.
    r.fog = layer().fogMode == GR_FOG_WITH_ITERATED_ALPHA ? float(byte(v.a)) / 255.0f : 0.0f;
    if (d.state.texture && v.oow > 0.0f) {
        r.rhw = v.oow;
        // sow is s already multiplied by oow, so dividing by oow recovers s, and the scale turns
        // it into a share of the texture. With sow 64, oow 0.5 and sScale 256, s is 128 and u is
        // 0.5.
        r.u = v.tmuvtx[0].sow / v.oow / d.sScale;
        r.v = v.tmuvtx[0].tow / v.oow / d.tScale;
    } else {
        // Without a texture, or with an oow that is not positive, no division takes place: rhw is
        // 1 and u and v stay 0.
        r.rhw = 1.0f;
    }
    return r;
}

bool alpha_is_zero() {
    const int32_t* c = layer().alphaCombine;
    return c[0] == GR_COMBINE_FUNCTION_ZERO;
}

}  // namespace

// The count is returned as well as stored, so a null hw still gets an answer here, unlike in
// grSstQueryHardware.
int32_t grSstQueryBoards(GrHwConfiguration* hw) {
    sLayer& s = layer();
    log_call("grSstQueryBoards()");
    if (hw) hw->num_sst = s.profile.boards;
    return s.profile.boards;
}

int32_t grSstQueryHardware(GrHwConfiguration* hw) {
    sLayer& s = layer();
    log_call("grSstQueryHardware()");
    if (!hw) return 0;
    hw->num_sst = s.profile.boards;
    hw->SSTs[0].type = s.profile.sstType;
    return s.profile.boards > 0;
}

void grGlideInit() {
    log_call("grGlideInit()");
    layer().initialised = true;
}

void grSstSelect(int32_t board) {
    log_call("grSstSelect(%d)", board);
}

// Opens the display and allocates its buffers. Returns 0 with nothing changed when a display is
// already open, the profile refuses, or the resolution is unknown. Combine, blend, depth and
// texture settings made earlier stay in force.
int32_t grSstWinOpen(uintptr_t, int32_t resolution, int32_t refresh, int32_t colourFormat,
                     int32_t origin, int32_t colourBuffers, int32_t auxBuffers) {
    sLayer& s = layer();
    log_call("grSstWinOpen(%d, %d, %d, %d, %d, %d)", resolution, refresh, colourFormat, origin,
             colourBuffers, auxBuffers);
    if (s.open || s.profile.failWinOpen || s.profile.boards <= 0 ||
        resolution == s.profile.refuseResolution)
        return 0;
    const sResolution* found = nullptr;
    for (const sResolution& r : kResolutions)
        if (r.code == resolution) found = &r;
    if (!found) return 0;
    s.width = found->width;
    s.height = found->height;
    // Rows are kStridePixels long whatever the visible width, so the buffer size depends on the
    // height alone.
    size_t size = size_t(kStridePixels) * size_t(s.height);
    s.colour[0].assign(size, 0);
    s.colour[1].assign(size, 0);
    s.depth.assign(size, 0.0f);
    s.front = 0;
    s.renderBuffer = GR_BUFFER_BACKBUFFER;
    s.locks = 0;
    s.open = true;
    // The board's picture takes the whole display, as the board's own output would.
    if (win_is_window(s.presentWindow)) win_set_fullscreen(s.presentWindow);
    return 1;
}

void grSstWinClose() {
    sLayer& s = layer();
    log_call("grSstWinClose()");
    // Leaves full screen only when our window is the one holding it, so another window's
    // full-screen state is not disturbed.
    if (s.open && s.presentWindow && win_get_fullscreen() == s.presentWindow)
        win_set_fullscreen(nullptr);
    s.open = false;
    s.locks = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not do. Pointers
    // from grLfbLock or glide_buffer are invalid from here on.
    for (auto& c : s.colour) std::vector<uint16_t>().swap(c);
    std::vector<float>().swap(s.depth);
}

namespace {

void present() {
    sLayer& s = layer();
    if (!s.open) return;
    if (s.presentWindow && win_is_window(s.presentWindow)) {
        sWin_image image{};
        image.pixels = s.colour[s.front].data();
        image.width = s.width;
        image.height = s.height;
        image.pitchBytes = kGlide_stride_bytes;
        image.format = WIN_PIXELS_565;
        win_present(s.presentWindow, &image);
    }
}

}  // namespace

void grBufferSwap(int32_t interval) {
    sLayer& s = layer();
    log_call("grBufferSwap(%d)", interval);
    if (!s.open) return;
    // The buffers change roles without copying pixels, so the new back buffer still holds the
    // older frame until it is cleared or drawn over. The exchange happens even with no window to
    // show it.
    s.front = 1 - s.front;
    present();
}

// Shows the front buffer again without swapping, for pixels written straight into it.
void glide_present_front() {
    present();
}

void grRenderBuffer(int32_t buffer) {
    log_call("grRenderBuffer(%d)", buffer);
    // Any other value leaves the previous choice standing. What is stored is the role, so drawing
    // to the back buffer moves to the other memory after a swap.
    if (buffer == GR_BUFFER_FRONTBUFFER || buffer == GR_BUFFER_BACKBUFFER)
        layer().renderBuffer = buffer;
}

// A clear obeys the masks: colour is left alone when the colour mask is off, and depth is cleared
// only with the depth mask on and z-buffering selected. Set the masks before clearing.
void grBufferClear(GrColor_t colour, uint8_t alpha, uint16_t depth) {
    sLayer& s = layer();
    log_call("grBufferClear(0x%08X, %u, %u)", colour, unsigned(alpha), unsigned(depth));
    if (!s.open) return;
    sRaster_target t = render_target();
    if (s.colourMask) raster_clear_colour(&t, raster_pack_565(colour));
    // The 16-bit value is stored as a plain float, on the same 0 to 65535 scale to which
    // raster_vertex clamps z.
    if (s.depthMask && s.depthMode == GR_DEPTHBUFFER_ZBUFFER) raster_clear_depth(&t, float(depth));
}

void grColorMask(int32_t rgb, int32_t alpha) {
    log_call("grColorMask(%d, %d)", rgb, alpha);
    // Only the colour flag matters, because a 565 pixel has no alpha to protect.
    layer().colourMask = rgb != 0;
}
void grDepthMask(int32_t on) {
    log_call("grDepthMask(%d)", on);
    layer().depthMask = on != 0;
}
void grDepthBufferMode(int32_t mode) {
    log_call("grDepthBufferMode(%d)", mode);
    layer().depthMode = mode;
}
void grDepthBufferFunction(int32_t function) {
    log_call("grDepthBufferFunction(%d)", function);
    layer().depthFunction = function;
}
void grDitherMode(int32_t mode) {
    log_call("grDitherMode(%d)", mode);
}

void grColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                    int32_t invert) {
    log_call("grColorCombine(%d, %d, %d, %d, %d)", function, factor, local, other, invert);
    int32_t* c = layer().colourCombine;
    c[0] = function, c[1] = factor, c[2] = local, c[3] = other, c[4] = invert;
}
void grAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other,
                    int32_t invert) {
    log_call("grAlphaCombine(%d, %d, %d, %d, %d)", function, factor, local, other, invert);
    int32_t* c = layer().alphaCombine;
    c[0] = function, c[1] = factor, c[2] = local, c[3] = other, c[4] = invert;
}
void grTexCombine(int32_t tmu, int32_t rgbFunction, int32_t rgbFactor, int32_t alphaFunction,
                  int32_t alphaFactor, int32_t rgbInvert, int32_t alphaInvert) {
    // The one texture unit always passes its texel on.
    log_call("grTexCombine(%d, %d, %d, %d, %d, %d, %d)", tmu, rgbFunction, rgbFactor, alphaFunction,
             alphaFactor, rgbInvert, alphaInvert);
}
void grAlphaBlendFunction(int32_t rgbSrc, int32_t rgbDst, int32_t alphaSrc, int32_t alphaDst) {
    log_call("grAlphaBlendFunction(%d, %d, %d, %d)", rgbSrc, rgbDst, alphaSrc, alphaDst);
    int32_t* b = layer().blend;
    b[0] = rgbSrc, b[1] = rgbDst, b[2] = alphaSrc, b[3] = alphaDst;
}
void grFogMode(int32_t mode) {
    log_call("grFogMode(%d)", mode);
    layer().fogMode = mode;
}
void grFogColorValue(GrColor_t colour) {
    log_call("grFogColorValue(0x%08X)", colour);
    layer().fogColour = colour;
}
void grTexFilterMode(int32_t tmu, int32_t minFilter, int32_t magFilter) {
    log_call("grTexFilterMode(%d, %d, %d)", tmu, minFilter, magFilter);
    layer().minFilter = minFilter;
    layer().magFilter = magFilter;
}

// Gives direct access to a colour buffer's memory, without a copy. Rows are strideInBytes apart,
// which can be more than the visible width, so callers must step by the stride.
int32_t grLfbLock(int32_t type, int32_t buffer, int32_t writeMode, int32_t origin,
                  int32_t pixelPipeline, GrLfbInfo* info) {
    sLayer& s = layer();
    log_call("grLfbLock(%d, %d, %d, %d, %d)", type, buffer, writeMode, origin, pixelPipeline);
    uint16_t* pixels = buffer_pixels(buffer);
    if (!pixels || !info || (type != GR_LFB_READ_ONLY && type != GR_LFB_WRITE_ONLY)) return 0;
    info->lfbPtr = pixels;
    info->strideInBytes = kGlide_stride_bytes;
    ++s.locks;
    return 1;
}

int32_t grLfbUnlock(int32_t type, int32_t buffer) {
    sLayer& s = layer();
    log_call("grLfbUnlock(%d, %d)", type, buffer);
    if (!buffer_pixels(buffer) || s.locks <= 0) return 0;
    --s.locks;
    return 1;
}

// The only way to free textures: all of them go at once and addresses start again from 0. The
// selected source is dropped too, since its index would point into an empty list.
void guTexMemReset() {
    sLayer& s = layer();
    log_call("guTexMemReset()");
    s.textureUsed = 0;
    s.allocations.clear();
    s.source = -1;
}

// Hands out texture memory in sequence and returns the byte address, or -1 when the request is
// invalid or does not fit. The filters given here are only logged; grTexFilterMode sets the ones
// used.
int32_t guTexAllocateMemory(int32_t tmu, int32_t evenOdd, int32_t width, int32_t height,
                            int32_t format, int32_t mipmapMode, int32_t smallLod, int32_t largeLod,
                            int32_t aspect, int32_t sClamp, int32_t tClamp, int32_t minFilter,
                            int32_t magFilter, float, int32_t trilinear) {
    sLayer& s = layer();
    log_call("guTexAllocateMemory(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d)", tmu,
             evenOdd, width, height, format, mipmapMode, smallLod, largeLod, aspect, sClamp, tClamp,
             minFilter, magFilter, trilinear);
    if (largeLod < 0 || largeLod > 8 || aspect < 0 || aspect > 6) return -1;
    if (format != GR_TEXFMT_RGB_565 && format != GR_TEXFMT_ARGB_1555 &&
        format != GR_TEXFMT_ARGB_4444)
        return -1;
    // The level of detail and aspect decide the size; a caller's differing size is refused so
    // no download can be larger than its place.
    int32_t longer = 256 >> largeLod;
    // At the smallest levels the shift reaches 0, so the side is held at one texel.
    int32_t shorter = std::max(1, longer >> std::abs(aspect - GR_ASPECT_1x1));
    int32_t w = aspect <= GR_ASPECT_1x1 ? longer : shorter;
    int32_t h = aspect <= GR_ASPECT_1x1 ? shorter : longer;
    if (w != width || h != height) return -1;
    uint32_t bytes = uint32_t(w) * uint32_t(h) * 2u;
    // The store takes its size from the profile here, so it does not exist before the first valid
    // request.
    if (s.textureMemory.size() != s.profile.textureMemory)
        s.textureMemory.assign(s.profile.textureMemory, 0);
    // The min keeps the unsigned subtraction from wrapping to a huge free size when the profile's
    // memory is less than what is already used.
    if (bytes > s.profile.textureMemory - std::min(s.textureUsed, s.profile.textureMemory))
        return -1;
    int32_t address = int32_t(s.textureUsed);
    s.textureUsed += bytes;
    s.allocations.push_back({address, w, h, format, sClamp, tClamp});
    return address;
}

// Copies the largest level only, so data must hold width times height times two bytes. The address
// must be exactly one that guTexAllocateMemory returned; others are ignored.
void guTexDownloadMipMap(int32_t address, const void* data, const void*) {
    sLayer& s = layer();
    log_call("guTexDownloadMipMap(%d)", address);
    if (!data) return;
    for (const sAllocation& a : s.allocations) {
        if (a.address != address) continue;
        std::memcpy(&s.textureMemory[size_t(address)], data,
                    size_t(a.width) * size_t(a.height) * 2);
        return;
    }
}

void guTexSource(int32_t address) {
    sLayer& s = layer();
    log_call("guTexSource(%d)", address);
    // Cleared first, so an unknown address turns texturing off instead of leaving the previous
    // texture selected.
    s.source = -1;
    for (size_t i = 0; i < s.allocations.size(); ++i)
        if (s.allocations[i].address == address) s.source = int32_t(i);
}

void grDrawPoint(const GrVertex* v) {
    sLayer& s = layer();
    log_call("grDrawPoint(1)");
    // Recorded before the open test, so glide_last_vertices works without a display.
    s.lastVertices.assign(v, v + 1);
    if (!s.open) return;
    sRaster_target t = render_target();
    sDraw d = draw_state(false);
    sRaster_vertex r = raster_vertex(*v, d, alpha_is_zero());
    raster_point(&t, &d.state, &r);
}

void grDrawLine(const GrVertex* a, const GrVertex* b) {
    sLayer& s = layer();
    log_call("grDrawLine(2)");
    s.lastVertices = {*a, *b};
    if (!s.open) return;
    // The board's lines leave out their first pixel, so joined lines draw each pixel once.
    float dx = b->x - a->x, dy = b->y - a->y;
    // The longer axis gives the number of pixel steps. From (10, 5) to (14, 7) that is 4, so the
    // start moves by (1, 0.5) to (11, 5.5).
    float steps = std::max(std::fabs(dx), std::fabs(dy));
    // A line shorter than one pixel has nothing left once its first pixel is omitted. Written as a
    // negation, the test also turns away a length that is not a number, and it keeps the divisions
    // below from dividing by zero.
    if (!(steps >= 1.0f)) return;
    sRaster_target t = render_target();
    sDraw d = draw_state(false);
    sRaster_vertex ra = raster_vertex(*a, d, alpha_is_zero());
    sRaster_vertex rb = raster_vertex(*b, d, alpha_is_zero());
    ra.x += dx / steps;
    ra.y += dy / steps;
    raster_line(&t, &d.state, &ra, &rb);
}

void grDrawPolygonVertexList(int32_t count, const GrVertex* vertices) {
    sLayer& s = layer();
    log_call("grDrawPolygonVertexList(%d)", count);
    if (count <= 0 || !vertices) return;
    s.lastVertices.assign(vertices, vertices + count);
    // One or two vertices are recorded but not drawn, as a fan needs three.
    if (!s.open || count < 3) return;
    sRaster_target t = render_target();
    sDraw d = draw_state(true);
    std::vector<sRaster_vertex> r(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        r[size_t(i)] = raster_vertex(vertices[i], d, alpha_is_zero());
    raster_fan(&t, &d.state, r.data(), count);
}

// Returns everything to its starting values, including the call list, buffers and textures, but
// keeps the window, which is set separately.
void glide_layer_reset(const sGlide_profile& profile) {
    sLayer& s = layer();
    sWin_window* window = s.presentWindow;
    s = sLayer{};
    s.profile = profile;
    s.presentWindow = window;
}
// Changes the profile alone; an open display and its buffers stay as they are.
void glide_set_profile(const sGlide_profile& profile) {
    layer().profile = profile;
}
void glide_set_present_window(sWin_window* window) {
    layer().presentWindow = window;
}
// Refers to the live list, which later calls extend, so copy it to compare before and after.
const std::vector<std::string>& glide_calls() {
    return layer().calls;
}
void glide_clear_calls() {
    layer().calls.clear();
}
const std::vector<GrVertex>& glide_last_vertices() {
    return layer().lastVertices;
}
uint16_t* glide_buffer(int32_t which) {
    return buffer_pixels(which);
}
int32_t glide_buffer_width() {
    return layer().open ? layer().width : 0;
}
int32_t glide_buffer_height() {
    return layer().open ? layer().height : 0;
}
// Outside the picture, or with no display open, the answer is 0, which is also a valid depth.
float glide_depth_at(int32_t x, int32_t y) {
    sLayer& s = layer();
    if (!s.open || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0.0f;
    return s.depth[size_t(y) * kStridePixels + size_t(x)];
}
uint32_t glide_texture_memory_used() {
    return layer().textureUsed;
}
