#pragma once
// A small 3D board interface in the shape the display driver of screen type 4 speaks: one board,
// one texture unit, a 16-bit 565 front and back buffer with a 16-bit depth buffer, state set by
// calls, linear frame-buffer locks, a flat texture memory, and points, lines and polygons of
// screen-space vertices. Drawing goes through the software rasterizer; swaps present the front
// buffer in the window given to glide_set_present_window.
//
// For tests: every call is recorded (glide_calls) so a test can check that state is sent only on
// change; the board count, the texture memory size and window-open failures can be set.
#include <cstdint>
#include <string>
#include <vector>

struct sWin_window;

// Comparison codes, combine codes and blend factors as the board numbers them.
enum : int32_t {
    GR_CMP_NEVER = 0,
    GR_CMP_LESS,
    GR_CMP_EQUAL,
    GR_CMP_LEQUAL,
    GR_CMP_GREATER,
    GR_CMP_NOTEQUAL,
    GR_CMP_GEQUAL,
    GR_CMP_ALWAYS,
};
enum : int32_t {  // combine functions
    GR_COMBINE_FUNCTION_ZERO = 0,
    GR_COMBINE_FUNCTION_LOCAL = 1,
    GR_COMBINE_FUNCTION_LOCAL_ALPHA = 2,
    GR_COMBINE_FUNCTION_SCALE_OTHER = 3,
    GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL = 4,
    GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA = 5,
    GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL = 6,
    GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL = 7,
    GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA = 8,
    GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL = 9,
    GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA = 0x10,
};
enum : int32_t {  // combine factors
    GR_COMBINE_FACTOR_ZERO = 0,
    GR_COMBINE_FACTOR_LOCAL = 1,
    GR_COMBINE_FACTOR_OTHER_ALPHA = 2,
    GR_COMBINE_FACTOR_LOCAL_ALPHA = 3,
    GR_COMBINE_FACTOR_TEXTURE_ALPHA = 4,
    GR_COMBINE_FACTOR_ONE = 8,
    GR_COMBINE_FACTOR_ONE_MINUS_LOCAL = 9,
    GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA = 10,
    GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA = 11,
    GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA = 12,
};
enum : int32_t {  // combine locals and others
    GR_COMBINE_LOCAL_ITERATED = 0,
    GR_COMBINE_LOCAL_CONSTANT = 1,
    GR_COMBINE_OTHER_ITERATED = 0,
    GR_COMBINE_OTHER_TEXTURE = 1,
    GR_COMBINE_OTHER_CONSTANT = 2,
};
enum : int32_t {  // blend factors
    GR_BLEND_ZERO = 0,
    GR_BLEND_SRC_ALPHA = 1,
    GR_BLEND_SRC_COLOR = 2,
    GR_BLEND_DST_ALPHA = 3,
    GR_BLEND_ONE = 4,
    GR_BLEND_ONE_MINUS_SRC_ALPHA = 5,
    GR_BLEND_ONE_MINUS_SRC_COLOR = 6,
    GR_BLEND_ONE_MINUS_DST_ALPHA = 7,
};
enum : int32_t {
    GR_BUFFER_FRONTBUFFER = 0,
    GR_BUFFER_BACKBUFFER = 1,
    GR_LFB_READ_ONLY = 0,
    GR_LFB_WRITE_ONLY = 1,
    GR_TEXFMT_RGB_565 = 10,
    GR_TEXFMT_ARGB_1555 = 11,
    GR_TEXFMT_ARGB_4444 = 12,
    GR_TEXTURECLAMP_WRAP = 0,
    GR_TEXTURECLAMP_CLAMP = 1,
    GR_TEXTUREFILTER_POINT_SAMPLED = 0,
    GR_TEXTUREFILTER_BILINEAR = 1,
    GR_FOG_DISABLE = 0,
    GR_FOG_WITH_ITERATED_ALPHA = 1,
    GR_DEPTHBUFFER_DISABLE = 0,
    GR_DEPTHBUFFER_ZBUFFER = 1,
};
// Largest level of detail 0 is 256 texels on the longer side, 8 is 1 texel. Aspect codes:
// 3 square, 2/1/0 wider by 2/4/8, 4/5/6 taller by 2/4/8.
constexpr int32_t GR_ASPECT_1x1 = 3;

typedef uint32_t GrColor_t;  // 0xAARRGGBB

struct GrTmuVertex {
    float sow, tow, oow;
};
struct GrVertex {
    float x, y, z;  // pixels; z is not used
    float r, g, b;  // 0 .. 255
    float ooz;      // 0 .. 65535, larger is nearer
    float a;        // 0 .. 255
    float oow;      // 1/w, for perspective texturing
    GrTmuVertex tmuvtx[2];
};

struct GrHwConfiguration {
    int32_t num_sst;
    struct {
        int32_t type;  // 0 a plain board, 1 one that draws in a window
    } SSTs[1];
};
struct GrLfbInfo {
    int32_t size;  // set by the caller to sizeof(GrLfbInfo)
    void* lfbPtr;  // the first pixel of the buffer
    int32_t strideInBytes;
};

int32_t grSstQueryBoards(GrHwConfiguration* hw);  // board count
int32_t grSstQueryHardware(GrHwConfiguration* hw);
void grGlideInit();
void grSstSelect(int32_t board);
// Opens the buffers for a resolution code (0..10, 12). 0: failure (unknown code, already open,
// or an injected failure).
int32_t grSstWinOpen(uintptr_t hwnd, int32_t resolution, int32_t refresh, int32_t colourFormat,
                     int32_t origin, int32_t colourBuffers, int32_t auxBuffers);
void grSstWinClose();
void grBufferSwap(int32_t interval);
void grRenderBuffer(int32_t buffer);
void grBufferClear(GrColor_t colour, uint8_t alpha, uint16_t depth);
void grColorMask(int32_t rgb, int32_t alpha);
void grDepthMask(int32_t on);
void grDepthBufferMode(int32_t mode);
void grDepthBufferFunction(int32_t function);
void grDitherMode(int32_t mode);
void grColorCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void grAlphaCombine(int32_t function, int32_t factor, int32_t local, int32_t other, int32_t invert);
void grTexCombine(int32_t tmu, int32_t rgbFunction, int32_t rgbFactor, int32_t alphaFunction,
                  int32_t alphaFactor, int32_t rgbInvert, int32_t alphaInvert);
void grAlphaBlendFunction(int32_t rgbSrc, int32_t rgbDst, int32_t alphaSrc, int32_t alphaDst);
void grFogMode(int32_t mode);
void grFogColorValue(GrColor_t colour);
void grTexFilterMode(int32_t tmu, int32_t minFilter, int32_t magFilter);
// type read or write only; the lock gives 565 pixels of the chosen buffer. 0: failure (no window
// or a bad buffer).
int32_t grLfbLock(int32_t type, int32_t buffer, int32_t writeMode, int32_t origin,
                  int32_t pixelPipeline, GrLfbInfo* info);
int32_t grLfbUnlock(int32_t type, int32_t buffer);

void guTexMemReset();
// A place for a texture of one level; -1 when it does not fit in what is left, or the size,
// level of detail and aspect do not agree.
int32_t guTexAllocateMemory(int32_t tmu, int32_t evenOdd, int32_t width, int32_t height,
                            int32_t format, int32_t mipmapMode, int32_t smallLod, int32_t largeLod,
                            int32_t aspect, int32_t sClamp, int32_t tClamp, int32_t minFilter,
                            int32_t magFilter, float lodBias, int32_t trilinear);
// Copies the allocation's texels from data (rows of width x 2 bytes); never more than the
// allocation holds.
void guTexDownloadMipMap(int32_t address, const void* data, const void* ncc);
void guTexSource(int32_t address);

void grDrawPoint(const GrVertex* v);
void grDrawLine(const GrVertex* a, const GrVertex* b);
void grDrawPolygonVertexList(int32_t count, const GrVertex* vertices);

// ---- Layer control (tests and the host) ----
struct sGlide_profile {
    int32_t boards = 1;
    int32_t sstType = 0;
    uint32_t textureMemory = 2u << 20;  // bytes
    bool failWinOpen = false;
    int32_t refuseResolution = -1;  // a resolution code whose window never opens
};
// Back to the starting state (window closed, state defaults, empty log) with a profile.
void glide_layer_reset(const sGlide_profile& profile);
void glide_set_profile(const sGlide_profile& profile);  // keeps the rest of the state
void glide_set_present_window(sWin_window* window);     // null: swaps present nothing
// Shows the front buffer in that window now: a frame drawn straight into the front buffer is
// never swapped, so its owner presents it once a frame.
void glide_present_front();
// The call log, one "name(arg, arg)" text per call (drawing calls give their vertex count).
const std::vector<std::string>& glide_calls();
void glide_clear_calls();
// The vertices of the last point, line or polygon call.
const std::vector<GrVertex>& glide_last_vertices();
// The open colour buffers (null when closed): 0 front, 1 back; rows of kGlide_stride_bytes.
uint16_t* glide_buffer(int32_t which);
float glide_depth_at(int32_t x, int32_t y);  // the depth buffer; 0 outside or when closed
int32_t glide_buffer_width();
int32_t glide_buffer_height();
constexpr int32_t kGlide_stride_bytes = 2048;
uint32_t glide_texture_memory_used();
