// The board driver's entry in the screen-device list, its mode matching, set-up, tidy-up, mode
// changes and activation, the screen surface, and frame presentation and clears.
#include <cstring>

#include "Platform/Direct3D.h"
#include "Platform/Glide.h"
#include "Platform/Window.h"
#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Graph/Drivers/glide.h"
#include "Source/Graph/Drivers/glide_state.h"
#include "Source/Graph/Drivers/screen.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"
#include "Source/Graph/rdev.h"
#include "Source/MainWindow/mainwin.h"

// The driver's one shared record. Set-up fills it, the surface code keeps its frame-buffer locks
// in it, and activation reopens the window from the values left in it.
sGlide glide;

namespace {

constexpr int32_t kTypeBoard = kScreenGlide;
constexpr const char* kBoardName = "3Dfx Native Driver.";
constexpr uint32_t kBoardCaps = 0x78AD626;
constexpr uint32_t kBoardStateMask = 0xCEFFD;
constexpr uint32_t kBoardFilterCaps = 3;
constexpr uint32_t kModeKeepWindow = 0x1000;  // the window stays where the player put it
constexpr uint32_t kDepthRequest = kModeDepthWanted | kModeDepth16;

struct sBoard_mode {
    sScreen_mode mode;
    int32_t resolution;
};
// Each size with the resolution code that open_window passes to Glide. The code is not the row's
// index: 1024x768 is in row 11 with code 12. glide_probe offers these same rows, so a size added
// here is both listed and found again by set-up.
constexpr sBoard_mode kModes[] = {
    {{320, 200, 16}, 0}, {{320, 240, 16}, 1}, {{400, 256, 16}, 2},  {{512, 384, 16}, 3},
    {{640, 200, 16}, 4}, {{640, 350, 16}, 5}, {{640, 400, 16}, 6},  {{640, 480, 16}, 7},
    {{800, 600, 16}, 8}, {{960, 720, 16}, 9}, {{856, 480, 16}, 10}, {{1024, 768, 16}, 12},
};

// block_free needs the size each block was allocated with. The name's size is worked out again
// from its length, so the text must not be shortened or lengthened in place. An entry without a
// name is accepted.
void free_entry(sScreen_device* entry) {
    if (entry->name) block_free(entry->name, std::strlen(entry->name) + 1);
    screen_free_modes(entry->modes);
    block_free(entry, sizeof(sScreen_device));
}

// The window is put over the whole screen, in front of every other, with its frame outside.
void cover_screen(sWin_window* window) {
    sWin_rect outer{}, client{};
    if (!win_get_window_rect(window, &outer) || !win_get_client_rect(window, &client)) return;
    sWin_point origin{0, 0};
    if (!win_client_to_screen(window, &origin)) return;
    int32_t screen_width = 0, screen_height = 0;
    win_screen_size(&screen_width, &screen_height);
    // The client area's offset within the frame is taken from the position, and the frame's extra
    // size is added to the screen's. With borders of 4 and a top of 24, an 800x600 screen gives a
    // window at -4,-24 of 808x628, so the client area runs exactly from 0,0 to 800,600.
    const int32_t left = origin.x - outer.left, top = origin.y - outer.top;
    const int32_t extra_width = (outer.right - outer.left) - (client.right - client.left);
    const int32_t extra_height = (outer.bottom - outer.top) - (client.bottom - client.top);
    win_set_window_pos(window, WIN_Z_TOPMOST, -left, -top, screen_width + extra_width,
                       screen_height + extra_height, SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

// What the window preparation of the other driver reads first: the desktop's mode, on which
// the full-screen choice of mode matching depends.
void read_desktop() {
    int32_t width = 0, height = 0, bits = 0;
    d3d_desktop_mode(&width, &height, &bits);
    sScreen_desktop* desktop = screen_desktop();
    desktop->width = width;
    desktop->height = height;
    desktop->bits = bits;
}

// Returns at once when the window is open. The window handle, resolution and depth_buffer must be
// set before the call, because they are read only at the moment of opening.
int32_t open_window() {
    if (glide.window_open) return 1;
    const uintptr_t handle = reinterpret_cast<uintptr_t>(glide.window);
    // Two colour buffers are asked for, one shown and one drawn, and an auxiliary buffer only when
    // depth was requested.
    if (!grSstWinOpen(handle, glide.resolution, 0, 0, 0, 2, glide.depth_buffer ? 1 : 0)) return 0;
    glide.window_open = 1;
    return 1;
}

void close_window() {
    grSstWinClose();
    glide.window_open = 0;
}

// The screen surface owns a record but no pixels. Its one level has a null address until
// glide_lock gets one from Glide, and the stride set here is then replaced by the one that lock
// reports.
void build_screen() {
    sSurface& s = glide.screen;
    s = sSurface{};
    s.palette = pal_default();
    s.width = uint16_t(gfx_state.width);
    s.height = uint16_t(gfx_state.height);
    s.locks = list_create();
    auto* record = static_cast<sGlide_surface*>(block_calloc(sizeof(sGlide_surface)));
    if (!record || !s.locks) stop("No memory for 3dfx surface handle");
    record->texture_address = -1;
    record->pitch = kGlide_stride_bytes;
    record->width = s.width;
    record->total_rows = s.height;
    record->level_count = 1;
    record->levels[0] = {nullptr, kGlide_stride_bytes};
    record->texture_format = GR_TEXFMT_RGB_565;
    record->rows = &kRows16;
    s.format_code = kPixfmtRgb565;
    s.layout = kLayoutRgb565;
    s.colour_to_pixel = kPixelRgb565Opaque.to_pixel;
    s.pixel_to_colour = kPixelRgb565Opaque.to_colour;
    s.driver_data = record;
    glide.screen_record = record;
}

// May run before any screen was built, or twice, since each pointer is cleared once its block is
// gone. Lock records still on the list are not freed: they lose their pointers and are marked
// unlocked, so a later glide_unlock on one returns at once.
void release_screen() {
    sSurface& s = glide.screen;
    if (s.locks) {
        while (auto* lock = static_cast<sLock_record*>(list_pop(s.locks))) {
            lock->surface = nullptr;
            lock->data = nullptr;
            lock->flags |= kLockUnlocked;
        }
        list_destroy(s.locks);
        s.locks = nullptr;
    }
    // screen_record and the surface's driver_data name the same block, so it is freed once and
    // both are cleared.
    if (glide.screen_record) block_free(glide.screen_record, sizeof(sGlide_surface));
    glide.screen_record = nullptr;
    s.driver_data = nullptr;
    if (surf_render_target() == &glide.screen) surf_set_render_target(nullptr);
}

// Every lock of a surface's list given back; a record the unlock refuses is dropped all the same
// so tidy-up always ends.
void unlock_all(sSurface* surface) {
    if (!surface->locks) return;
    // The list is a ring whose head points to itself when empty. The loop ends because each pass
    // takes the first lock off, through glide_unlock or, failing that, by hand.
    while (surface->locks->next != surface->locks) {
        auto* lock = static_cast<sLock_record*>(surface->locks->next->data);
        glide_unlock(lock);
        if (list_contains(lock, surface->locks)) {
            list_remove(lock, surface->locks);
            lock->surface = nullptr;
            lock->data = nullptr;
            lock->flags |= kLockUnlocked;
        }
    }
}

// The action must not take its surface off the list, because the next node is read from the
// current one after the action returns.
void each_surface(void (*action)(sSurface*)) {
    sList_node* list = surf_list();
    if (!list) return;
    for (sList_node* node = list->next; node != list; node = node->next)
        action(static_cast<sSurface*>(node->data));
}

// These slots have no work to do here. They are filled all the same, so a call through the table
// does not reach whatever the slot held before.
void wait_vblank() {}
void clip(int32_t, int32_t, int32_t, int32_t) {}
void free_palette(sPalette*) {}
void palette_changed(sPalette*, int32_t, int32_t) {}
void surface_palette(sSurface*, int32_t, int32_t) {}
int32_t new_palette(sPalette*) {
    return 1;
}

int32_t draw_buffer(int32_t front) {
    // Reduced to 0 or 1, so that two different nonzero values do not look like a change of buffer.
    front = front ? 1 : 0;
    if (front != glide.draw_front) {
        // The 2D lock points into the buffer drawn so far.
        glide_lfb_end();
        // Changed only after the 2D lock has ended: glide_unlock names the buffer to unlock
        // through lfb_buffer, which reads draw_front.
        glide.draw_front = front;
        grRenderBuffer(front ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER);
    }
    return 1;
}

int32_t flip() {
    // A frame-buffer lock taken on the back buffer would point into the shown one after a swap.
    glide_lfb_end();
    // Drawing on the front buffer leaves nothing to swap, so the frame is presented and the parity
    // stays. Only a swap turns it from 0 to 1 or back.
    if (glide.draw_front) {
        glide_present_front();
        return glide.parity;
    }
    glide.parity = 1 - glide.parity;
    grBufferSwap(1);
    grRenderBuffer(GR_BUFFER_BACKBUFFER);
    return glide.parity;
}

void clear(int32_t flags, const sColour* colour) {
    // The board clears what its write masks let through, so the masks select colour and depth for
    // this one call. The old values are kept here because the mask setters overwrite the copies in
    // glide_state.
    const int32_t depth_mask = glide_state.depth_mask, colour_mask = glide_state.colour_mask;
    const bool zbuffer = glide_state.depth_mode == GR_DEPTHBUFFER_ZBUFFER;
    if (zbuffer) glide_depth_mask((flags & kClearDepth) != 0);
    glide_colour_mask((flags & kClearColour) != 0);
    const sColour c = colour ? *colour : sColour{};
    // Packed as alpha, red, green, blue from the top byte down: red 255, green 128, blue 0 with
    // alpha 0 gives 0x00FF8000. No colour given means zero in each part. Depth is cleared to 0,
    // the far end of the one-over-depth scale, so anything drawn in range passes the
    // greater-or-equal test.
    grBufferClear(
        GrColor_t(c.alpha) << 24 | GrColor_t(c.red) << 16 | GrColor_t(c.green) << 8 | c.blue, 0, 0);
    if (zbuffer) glide_depth_mask(depth_mask);
    glide_colour_mask(colour_mask);
}

void activate(int32_t deactivated) {
    if (deactivated) {
        // Closing the window takes the frame buffer away from any lock into it.
        glide_lfb_end();
        glide_evict_textures();
        close_window();
        return;
    }
    // If the window cannot be reopened nothing is sent, and window_open stays 0 so a later
    // activation tries again.
    if (!open_window()) return;
    if (glide.texture) glide_use_texture(glide.texture, glide.texture_level);
    // A newly opened window does not hold the state that glide_state describes. The single setters
    // would compare with those copies and skip the call, so the state is sent without comparing.
    glide_send_all();
}

void fill_slots() {
    rdev.wait_vblank_prim = wait_vblank;
    rdev.clip_prim = clip;
    rdev.free_palette_prim = free_palette;
    rdev.palette_changed_prim = palette_changed;
    rdev.surface_palette_prim = surface_palette;
    rdev.new_palette_prim = new_palette;
    rdev.flip_prim = flip;
    rdev.draw_buffer_prim = draw_buffer;
    rdev.clear_prim = clear;
    rdev.activate_prim = activate;
    glide_surface_entries();
    glide_draw_entries();
}

const sScreen_driver kDriver = {glide_setup, glide_tidyup, glide_config, glide_probe,
                                glide_free_devices};

}  // namespace

sScreen_device* glide_device() {
    sList_node* list = screen_devices();
    if (!list) return nullptr;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* entry = static_cast<sScreen_device*>(node->data);
        if (entry->type == kTypeBoard) return entry;
    }
    return nullptr;
}

// Adds the board to the device list only when Glide reports one. The entry starts zeroed, and if
// it cannot be listed it is freed together with its name and modes.
void glide_probe() {
    GrHwConfiguration hw{};
    if (grSstQueryBoards(&hw) <= 0) return;
    sList_node* list = screen_devices();
    auto* entry = static_cast<sScreen_device*>(block_calloc(sizeof(sScreen_device)));
    if (!list || !entry) {
        if (entry) block_free(entry, sizeof(sScreen_device));
        return;
    }
    entry->type = kTypeBoard;
    const size_t name_size = std::strlen(kBoardName) + 1;
    entry->name = static_cast<char*>(block_alloc(name_size));
    if (entry->name) std::memcpy(entry->name, kBoardName, name_size);
    entry->caps = kBoardCaps;
    entry->state_mask = kBoardStateMask;
    entry->filter_caps = kBoardFilterCaps;
    std::memset(entry->identity, 0xFF, sizeof entry->identity);
    entry->modes = list_create();
    for (const sBoard_mode& m : kModes) screen_add_mode(&m.mode, entry->modes);
    if (!list_add_head(entry, list)) free_entry(entry);
}

void glide_free_devices() {
    sList_node* list = screen_devices();
    if (!list) return;
    for (sList_node* node = list->next; node != list;) {
        // Read before the node is removed, since the node cannot be used to go on afterwards.
        sList_node* next = node->next;
        auto* entry = static_cast<sScreen_device*>(node->data);
        if (entry->type == kTypeBoard) {
            // The current device is cleared first, so it does not point to a freed entry.
            if (screen_current() == entry) screen_make_current(nullptr);
            list_remove_node(node);
            free_entry(entry);
        }
        node = next;
    }
}

// Turns a request into the mode the board will run and writes it back into r. Both failing returns
// come before the first write to r, so a refused request keeps its values, though the board's
// entry may already be the current device.
int32_t glide_match_mode(sDisplay_mode* r) {
    sScreen_device* entry = glide_device();
    if (!entry) return 0;
    screen_make_current(entry);

    uint32_t f = (r->flags & ~0x74u) | 0x88u;
    if (screen_desktop()->bits != 16) f |= kModeFullScreen;
    f &= ~0x300u;

    sScreen_mode wanted{r->width, r->height, 16};
    if (wanted.width == 0 || wanted.height == 0) wanted = {640, 480, 16};
    if (!screen_match_mode(&wanted, entry->modes)) return 0;

    // A zero width, height or depth in the request agrees with anything. The flags must agree in
    // the bits of 0x3A after the forced changes: f has 0x8 set and 0x10 and 0x20 clear, so a
    // request without 0x8, or with either of the others, counts as changed and gives level 2.
    const bool same =
        (r->width == 0 || r->width == wanted.width) &&
        (r->height == 0 || r->height == wanted.height) &&
        (r->bits == 0 || r->bits == wanted.bits) && ((f ^ r->flags) & 0x3A) == 0 &&
        (!(f & kModeDeviceData) || std::memcmp(r->device_data, entry->identity, 32) == 0);
    gfx_set_mode_change_level(same ? 1 : 2);

    entry->caps |= kDevCapChosen;
    f &= ~kModeDeviceData;  // this driver does not read the record's device data

    // A working copy: the entry's own filter capabilities are not altered by what one request adds
    // or removes.
    uint32_t s = entry->filter_caps;
    if ((f & 0x400) || !(s & kFilterMipNearest)) {
        s |= kFilterMipNearest;
        if (s & kFilterLinear) s |= kFilterMipLinear;
        s &= ~uint32_t(kFilterLinearMipNearest | kFilterLinearMipLinear);
    }
    if (r->state_mask == 0)
        r->state_mask = (r->flags & kDepthRequest) == kDepthRequest ? 0x36CF1 : 0x6CF1;
    r->state_mask = int32_t(uint32_t(r->state_mask) & entry->state_mask);
    // A filter outside the usable set falls back to linear where the entry has hardware and linear
    // filtering, otherwise to nearest. The min filter is settled second because its fallback is
    // the mag filter just chosen.
    if (r->mag_filter == 0 || !(uint32_t(r->mag_filter) & s))
        r->mag_filter = ((entry->caps & kDevCapHardware) && (s & kFilterLinear)) ? kFilterLinear
                                                                                 : kFilterNearest;
    if (r->min_filter == 0 || !(uint32_t(r->min_filter) & s)) r->min_filter = r->mag_filter;

    r->width = wanted.width;
    r->height = wanted.height;
    r->bits = 16;
    r->flags = f;
    return 1;
}

int32_t glide_setup(sDisplay_mode* r) {
    // 1. The board data and render state start again; the rest is kept.
    glide.boards = glide.sst_type = 0;
    glide.window = nullptr;
    glide.resolution = 0;
    glide.depth_buffer = 0;
    glide_state_clear();
    if (glide.up) glide_tidyup();

    // Must come before mode matching, which adds the full-screen flag when the desktop is not 16
    // bits deep.
    read_desktop();
    if (!glide_match_mode(r)) return 0;

    gfx_store_mode(r);
    // Used only if no row fits. A matched 640x480 at 16 bits finds its row and gets 7.
    glide.resolution = 4;
    for (const sBoard_mode& m : kModes)
        if (m.mode.width == r->width && m.mode.height == r->height && m.mode.bits == r->bits)
            glide.resolution = m.resolution;

    // The table is filled before the board has been checked, which is why the failing returns
    // below reset it.
    fill_slots();

    sWin_window* window = window_handle();
    if (window && !(r->flags & kModeKeepWindow)) cover_screen(window);

    GrHwConfiguration hw{};
    glide.boards = grSstQueryBoards(&hw);
    // A failed set-up leaves nothing of this driver in the table.
    if (glide.boards <= 0) {
        null_driver_reset();
        return 0;
    }
    // Done once: tidy-up leaves the flag set, so a mode change does not initialise Glide again.
    if (!glide.initialised) {
        grGlideInit();
        glide.initialised = 1;
    }
    grSstQueryHardware(&hw);
    glide.sst_type = hw.SSTs[0].type;
    // Only board type 1 is opened on the engine's window; for other types open_window passes a
    // zero handle.
    glide.window = glide.sst_type == 1 ? window : nullptr;
    grSstSelect(0);
    glide_set_present_window(window);

    // The depth bits are offered only when both depth flags were requested. depth_buffer has to be
    // settled here, before open_window reads it.
    uint32_t mask = kBoardStateMask & ~kStateDepthBits;
    if ((r->flags & kDepthRequest) == kDepthRequest) {
        glide.depth_buffer = 1;
        mask |= kStateDepthBits;
    }
    gfx_set_device(kBoardCaps, mask, kBoardFilterCaps);

    if (!open_window()) {
        null_driver_reset();
        return 0;
    }

    guTexMemReset();
    if (!glide.resident) glide.resident = list_create();

    // Surfaces made before this set-up, or stripped by a tidy-up, get storage again. It starts
    // zeroed, so a loader, where there is one, is called to put the picture back. A surface that
    // cannot be created is passed over without failing set-up.
    each_surface([](sSurface* surface) {
        if (surface->driver_data || !rdev.create_surface_prim(surface)) return;
        if (surface->loader) surface->loader(surface, surface->loader_argument);
    });

    gfx_note_state_bits(gfx_state.requested_bits & gfx_state.effective_mask);
    // The depth state is sent directly. glide_state_bit would find the bit already noted as
    // applied and return without telling the board.
    if (gfx_state.applied_bits & kStateDepthTest) {
        glide_state.depth_mode = GR_DEPTHBUFFER_ZBUFFER;
        glide_state.depth_mask = 1;
        glide_state.depth_function = GR_CMP_GEQUAL;
        grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
        grDepthMask(1);
        grDepthBufferFunction(GR_CMP_GEQUAL);
    } else {
        glide_state.depth_mode = GR_DEPTHBUFFER_DISABLE;
        grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    }
    glide_send_setup_state();

    release_screen();
    build_screen();
    surf_set_render_target(&glide.screen);
    // Set last, after the final failing return, so a failed set-up is not taken for a running
    // driver.
    glide.up = 1;
    return 1;
}

// Locks are given back while the window is still open, because unlocking the screen calls Glide.
// Storage goes next, then the window, then the screen surface. It also runs after a failed set-up,
// where up is 0 and the steps that need a running driver are skipped.
void glide_tidyup() {
    glide_lfb_end();
    if (glide.up) {
        each_surface(unlock_all);
        unlock_all(&glide.screen);
        guTexMemReset();
    }
    each_surface([](sSurface* surface) {
        if (surface->driver_data) glide_free_surface(surface);
    });
    if (glide.up || glide.window_open) close_window();
    if (glide.up) null_driver_reset();
    glide.up = 0;
    glide.texture = nullptr;
    glide.texture_record = nullptr;
    gfx_note_texture(nullptr, 0);
    glide_set_present_window(nullptr);
    release_screen();
}

// The old mode is read first because set-up stores the new one over it. If the new mode fails, the
// old one is set up again and the result is still 1; level 0, in place of the 1 or 2 from mode
// matching, marks that case.
int32_t glide_config(sDisplay_mode* r) {
    sDisplay_mode old{};
    gfx_get_mode(&old);
    glide_tidyup();
    if (glide_setup(r)) return 1;
    glide_tidyup();
    if (!glide_setup(&old)) return 0;
    gfx_set_mode_change_level(0);
    return 1;
}

const sScreen_driver* glide_register() {
    return gfx_register_screen_driver(kScreenGlide, &kDriver);
}

// Tidy-up comes first because it still needs the record and the lists that are dropped after it.
void glide_reset_for_tests() {
    glide_tidyup();
    if (glide.resident) list_destroy(glide.resident);
    glide = sGlide{};
    glide_state_clear();
}
