// The Direct3D driver's objects, window, display mode, buffers, device and viewport, in four
// levels that come up in order and go down in reverse.
#include <cstring>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/Drivers/screen.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/engine_list.h"
#include "Source/MainWindow/mainwin.h"
#include "Source/Base/stop.h"

// Brings up and takes down everything the driver needs to show a picture: the DirectDraw objects,
// the display mode with its buffers, the device with its viewport, and the render state with its
// textures and entries. Each up function ends by calling the next deeper one, and each down
// function begins with it, so starting at one level carries all the deeper ones along. An up
// function that fails undoes its own level before returning false. Handles live in dxdisp and
// dxvid, while the wanted mode is read from gfx_state. A mode change sets the restart mask, takes
// one level down under the old mode, makes the new mode current and brings the same level up
// again.
sDx_display dxdisp;

namespace {

// The palette flag that keeps an entry out of the system's colour matching.
constexpr uint8_t kPcNoCollapse = 0x04;

// Clearing the pointer makes a second release harmless. The failure paths and the down functions
// rely on this when they run over a level that is only partly built or already gone.
template <class T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// ---- Window --------------------------------------------------------------------------------

int32_t refresh_rects(bool save) {
    // The client rectangle arrives relative to the window, so both corners are converted to screen
    // coordinates, which is what a blit to the desktop's primary needs. With save set, the results
    // also become the place size_window starts from and dxvid_tidyup returns to; a failed call
    // leaves those saved copies alone.
    sWin_window* window = window_handle();
    sWin_rect client{};
    if (!win_get_window_rect(window, &dxdisp.window_rect)) return 0;
    if (!win_get_client_rect(window, &client)) return 0;
    sWin_point a{client.left, client.top};
    sWin_point b{client.right, client.bottom};
    if (!win_client_to_screen(window, &a) || !win_client_to_screen(window, &b)) return 0;
    dxdisp_client_rect() = {a.x, a.y, b.x, b.y};
    if (save) {
        dxdisp.saved_client = dxdisp_client_rect();
        dxdisp.saved_window = dxdisp.window_rect;
    }
    return 1;
}

int32_t width_of(const sWin_rect& r) {
    return r.right - r.left;
}
int32_t height_of(const sWin_rect& r) {
    return r.bottom - r.top;
}

// The client area covers the screen exactly, the frame lies outside it.
void cover_screen() {
    sWin_window* window = window_handle();
    // Only the window's style changes here. dxdisp.style keeps the original, so size_window and
    // dxvid_tidyup can put the box and border back.
    if (dxdisp.style & WS_MAXIMIZEBOX)
        win_set_style(window, dxdisp.style & ~(WS_MAXIMIZEBOX | WS_THICKFRAME));
    refresh_rects(false);  // the window's record is the whole screen once it covers it
    // The frame's thickness is the difference of the two rectangles. With the window at
    // (100,100)-(748,607) and its client area at (104,123)-(744,603), a 640x480 screen gives
    // position (-4,-23) and size 648x507, which puts the client area at (0,0) with 640x480 pixels.
    const sWin_rect c = dxdisp_client_rect();
    const sWin_rect w = dxdisp.window_rect;
    int32_t screen_width = 0, screen_height = 0;
    win_screen_size(&screen_width, &screen_height);
    win_set_window_pos(window, WIN_Z_TOPMOST, w.left - c.left, w.top - c.top,
                       screen_width + width_of(w) - width_of(c),
                       screen_height + height_of(w) - height_of(c),
                       SWP_NOACTIVATE | SWP_NOCOPYBITS);
    refresh_rects(false);
}

// Makes the client area width by height while its top left corner stays at the saved place. The
// rectangle starts as the client area and is then grown by the frame.
void size_window(int32_t width, int32_t height) {
    sWin_window* window = window_handle();
    sWin_rect r{dxdisp.saved_client.left, dxdisp.saved_client.top, 0, 0};
    r.right = r.left + width;
    r.bottom = r.top + height;
    win_adjust_window_rect(&r, dxdisp.style, false, win_get_ex_style(window));
    win_set_window_pos(window, WIN_Z_TOP, r.left, r.top, width_of(r), height_of(r),
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    // The adjustment above counts no menu. If 480 rows were wanted and the menu leaves 460, the
    // second call makes the window 20 rows taller.
    sWin_rect client{};
    // A wrapped menu bar takes rows from the client area; give them back.
    if (win_get_client_rect(window, &client) && height_of(client) != height)
        win_set_window_pos(window, WIN_Z_TOP, 0, 0, width_of(r),
                           height_of(r) + height - height_of(client),
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    // Saved, so that the next windowed mode and the final restore start from this position and
    // size.
    refresh_rects(true);
    // Undoes the narrower style that cover_screen may have set for an earlier full-screen mode.
    win_set_style(window, dxdisp.style);
}

// ---- Cooperative level -----------------------------------------------------------------------

void normal_level() {
    // The recorded level changes only when the call succeeds, so a refused request is tried again
    // next time. Without a DirectDraw object there is nothing to ask.
    if (dxdisp.cooperative_level == DDSCL_NORMAL || !dxvid.ddraw) return;
    if (dxvid_ok(dxvid.ddraw->SetCooperativeLevel(window_handle(), DDSCL_NORMAL)))
        dxdisp.cooperative_level = DDSCL_NORMAL;
}

// ---- Buffers ---------------------------------------------------------------------------------

IDirectDrawSurface* create_surface(const DDSURFACEDESC& desc) {
    IDirectDrawSurface* surface = nullptr;
    // Null stands for failure here; on success the caller owns the one reference.
    if (!dxvid_ok(dxvid.ddraw->CreateSurface(&desc, &surface, nullptr))) return nullptr;
    return surface;
}

// DirectDraw checks dwSize to recognise the structure, and the zeroed flags mean that a field
// counts only once its flag is set.
DDSURFACEDESC blank_desc() {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    return desc;
}

// The memory argument is a DDSCAPS bit for system or video memory. DDSCAPS_3DDEVICE is needed
// because a Direct3D device will be created on this surface.
IDirectDrawSurface* create_offscreen(uint32_t memory) {
    DDSURFACEDESC desc = blank_desc();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = uint32_t(gfx_state.width);
    desc.dwHeight = uint32_t(gfx_state.height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | memory;
    return create_surface(desc);
}

// No size is given, since the primary takes its dimensions from the current display mode.
IDirectDrawSurface* create_primary() {
    DDSURFACEDESC desc = blank_desc();
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return create_surface(desc);
}

// A primary flip chain with one back buffer as the render target.
bool create_chain() {
    // Fills both primary and target or, on failure, leaves both null, so create_buffers can go on
    // to a copy arrangement.
    DDSURFACEDESC desc = blank_desc();
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                          DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
    dxdisp.primary = create_surface(desc);
    if (!dxdisp.primary) return false;
    // GetAttachedSurface adds a reference, which is why target is released separately from the
    // primary that owns the chain.
    DDSCAPS back{DDSCAPS_BACKBUFFER};
    if (!dxvid_ok(dxdisp.primary->GetAttachedSurface(&back, &dxdisp.target))) {
        dxdisp.target = nullptr;
        release(dxdisp.primary);
        return false;
    }
    return true;
}

// A primary with an off-screen render target in the given memory.
bool create_copy_pair(uint32_t memory) {
    // A failure gives the primary back, because create_buffers may call again with the other kind
    // of memory. The arrangement set here is the full-screen one; create_buffers changes it for a
    // window.
    dxdisp.primary = create_primary();
    if (!dxdisp.primary) return false;
    dxdisp.target = create_offscreen(memory);
    if (!dxdisp.target) {
        release(dxdisp.primary);
        return false;
    }
    dxdisp.arrangement = kDxScreenCopy;
    return true;
}

// Attaches a depth buffer to the render target, which must already exist. It succeeds without
// making one when none is wanted or no depth flag is set, and fails only when every flagged depth
// was refused.
bool create_depth() {
    const uint32_t flags = gfx_state.flags;
    if (!(flags & kModeDepthWanted)) return true;
    if (!(flags & (kModeDepth16 | kModeDepth24 | kModeDepth32))) return true;
    static const struct {
        uint32_t flag;
        uint32_t bits;
    } kDepths[] = {{kModeDepth32, 32}, {kModeDepth24, 24}, {kModeDepth16, 16}};
    // The deepest flagged format is tried first. With the 32 and 16 bit flags set and 32 refused,
    // 24 is skipped and 16 is tried. A depth has to be both created and attached to count.
    for (const auto& depth : kDepths) {
        if (!(flags & depth.flag)) continue;
        DDSURFACEDESC desc = blank_desc();
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH;
        desc.dwWidth = uint32_t(gfx_state.width);
        desc.dwHeight = uint32_t(gfx_state.height);
        desc.dwZBufferBitDepth = depth.bits;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | ((flags & kDxModeHardware) ? DDSCAPS_VIDEOMEMORY
                                                                           : DDSCAPS_SYSTEMMEMORY);
        IDirectDrawSurface* surface = create_surface(desc);
        if (!surface) continue;
        if (!dxvid_ok(dxdisp.target->AddAttachedSurface(surface))) {
            surface->Release();
            continue;
        }
        dxdisp.depth = surface;
        return true;
    }
    return false;
}

// Works on any partly built set, since empty slots are skipped. The lock list belongs to the
// screen surface and goes with it, and the render target is cleared only if it is still that
// surface, so nobody keeps pointing at released buffers.
void release_buffers() {
    release(dxdisp.depth);
    release(dxdisp.target);
    release(dxdisp.third);
    release(dxdisp.primary);
    if (dxdisp.screen.locks) list_destroy(dxdisp.screen.locks);
    dxdisp.screen.locks = nullptr;
    if (surf_render_target() == &dxdisp.screen) surf_set_render_target(nullptr);
}

// Starts from a fresh screen surface and then tries the buffer arrangements in turn. On failure it
// may leave some buffers behind; mode_up releases them.
bool create_buffers() {
    const uint32_t flags = gfx_state.flags;
    dxdisp.screen = sSurface{};
    dxdisp.screen.width = uint16_t(gfx_state.width);
    dxdisp.screen.height = uint16_t(gfx_state.height);
    dxdisp.screen.palette = pal_default();
    dxdisp.screen.locks = list_create();
    dxdisp.screen_record = sDx_surface{};
    // This is the address of the slot, not of the surface in it. When draw_buffer swaps the slots,
    // the screen record therefore follows without being touched.
    dxdisp.screen_record.level0 = &dxdisp.target;
    dxdisp.screen.driver_data = &dxdisp.screen_record;
    dxdisp.front = 0;
    surf_set_render_target(&dxdisp.screen);
    if (!dxdisp.screen.locks) return false;

    bool made = false;
    if ((flags & kModeFullScreen) && create_chain()) {
        if (flags & kDxModeSystemTarget) {
            // The chain's back buffer only receives the finished frame.
            dxdisp.third = dxdisp.target;
            // The render target moves to system memory, and the chain's back buffer waits in third
            // until flip copies the frame into it.
            dxdisp.target = create_offscreen(DDSCAPS_SYSTEMMEMORY);
            if (dxdisp.target) {
                dxdisp.arrangement = kDxSystemFlip;
                made = true;
            } else {
                release(dxdisp.third);
                release(dxdisp.primary);
            }
        } else {
            dxdisp.arrangement = kDxPageFlip;
            dxdisp.screen_record.video_memory = 1;
            made = true;
        }
    }
    // The fallbacks for a window, or for a chain that could not be made. System memory is tried
    // before video memory, and a flag that demands one kind rules the other out: with
    // kDxModeVideoTarget set, only the second attempt runs.
    if (!made && !(flags & kDxModeVideoTarget)) made = create_copy_pair(DDSCAPS_SYSTEMMEMORY);
    if (!made && !(flags & kDxModeSystemTarget)) {
        made = create_copy_pair(DDSCAPS_VIDEOMEMORY);
        if (made) dxdisp.screen_record.video_memory = 1;
    }
    if (!made) return false;
    // In a window the copy must land on the client area rather than the whole primary, so flip
    // needs to tell the two cases apart.
    if (dxdisp.arrangement == kDxScreenCopy && !(flags & kModeFullScreen))
        dxdisp.arrangement = kDxWindowCopy;
    dxdisp.parity = 0;
    // A display palette exists only in a palettised mode. Each buffer of the arrangement gets it,
    // so mode_up has to create the palette before it calls here.
    if (auto* shown = static_cast<IDirectDrawPalette*>(pal_default()->driver_palette)) {
        for (IDirectDrawSurface* buffer : {dxdisp.primary, dxdisp.target, dxdisp.third})
            if (buffer && !dxvid_ok(buffer->SetPalette(shown))) return false;
    }
    return create_depth();
}

// ---- Device level ----------------------------------------------------------------------------

void release_viewport() {
    // The viewport is taken off the device while both still exist, so this must run before the
    // device is released.
    if (dxdisp.viewport && dxdisp.device) dxvid_ok(dxdisp.device->DeleteViewport(dxdisp.viewport));
    release(dxdisp.viewport1);
    release(dxdisp.viewport);
    release(dxdisp.material);
}

bool viewport_up() {
    IDirect3D2* d3d = dxvid.d3d;
    if (!dxvid_ok(d3d->CreateMaterial(&dxdisp.material, nullptr))) return false;
    // The viewport's background is a black material; one ramp step is enough for a single flat
    // colour.
    D3DMATERIAL material;
    std::memset(&material, 0, sizeof material);
    material.dwSize = sizeof material;
    material.diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
    material.dwRampSize = 1;
    if (!dxvid_ok(dxdisp.material->SetMaterial(&material))) return false;

    if (!dxvid_ok(d3d->CreateViewport(&dxdisp.viewport, nullptr))) return false;
    if (!dxvid_ok(dxdisp.viewport->QueryInterface(IID_IDirect3DViewport,
                                                  reinterpret_cast<void**>(&dxdisp.viewport1))))
        return false;
    if (!dxvid_ok(dxdisp.device->AddViewport(dxdisp.viewport))) {
        // Nothing to delete from the device.
        release(dxdisp.viewport1);
        release(dxdisp.viewport);
        return false;
    }

    D3DVIEWPORT2 view;
    std::memset(&view, 0, sizeof view);
    view.dwSize = sizeof view;
    view.dwWidth = uint32_t(gfx_state.width);
    view.dwHeight = uint32_t(gfx_state.height);
    // The clip volume is two units wide and keeps the screen's proportions. At 640x480 the height
    // is 2 * 480 / 640 = 1.5 and the top is 0.75, so y runs from 0.75 down to -0.75 and the origin
    // stays in the centre.
    view.dvClipX = -1.0f;
    view.dvClipWidth = 2.0f;
    view.dvClipHeight = 2.0f * float(gfx_state.height) / float(gfx_state.width);
    view.dvClipY = view.dvClipHeight / 2.0f;
    view.dvMinZ = 0.0f;
    view.dvMaxZ = 1.0f;
    if (!dxvid_ok(dxdisp.viewport->SetViewport2(&view))) return false;
    if (!dxvid_ok(dxdisp.device->SetCurrentViewport(dxdisp.viewport))) return false;
    // A material handle is valid for one device, so it is fetched anew each time the device is
    // made.
    D3DMATERIALHANDLE handle = 0;
    if (!dxvid_ok(dxdisp.material->GetHandle(dxdisp.device, &handle))) return false;
    if (!dxvid_ok(dxdisp.viewport->SetBackground(handle))) return false;
    dxdisp.background = 0xFF000000u;
    return true;
}

void render_state_down();
bool render_state_up();

// Textures and entries go first because they depend on the device. device1 is a second interface
// to the same object and holds a reference of its own.
void device_down() {
    render_state_down();
    release_viewport();
    release(dxdisp.device1);
    release(dxdisp.device);
}

// The capability analysis of the device just made; the core keeps what it found.
bool analyse_device() {
    // The analysis works on copies, so a failure leaves gfx_state as it was. On success the mode
    // flags themselves may change, and code that copied them earlier still holds the old value.
    uint32_t flags = gfx_state.flags;
    uint32_t caps = gfx_state.device_caps;
    uint32_t mask = gfx_state.capability_mask;
    uint32_t filters = gfx_state.filter_caps;
    if (!dxvid_analyse_caps(&flags, &caps, &mask, &filters)) return false;
    gfx_set_mode_flags(flags);
    gfx_set_device(caps, mask, filters);
    return true;
}

// Needs the render target from create_buffers. Each step runs only if the one before it succeeded,
// and whatever was made is released at the end if any of them failed.
bool device_up() {
    if (!dxvid_ok(dxvid.d3d->CreateDevice(dxvid.device_guid, dxdisp.target, &dxdisp.device))) {
        dxdisp.device = nullptr;
        return false;
    }
    bool up = dxvid_ok(dxdisp.device->QueryInterface(IID_IDirect3DDevice,
                                                     reinterpret_cast<void**>(&dxdisp.device1)));
    if (up) {
        gfx_set_minimum_texture_size(1);
        std::memset(&dxvid.dd_caps, 0, sizeof dxvid.dd_caps);
        std::memset(&dxvid.dd_emulation_caps, 0, sizeof dxvid.dd_emulation_caps);
        // Both capability calls reject a structure whose size field is not set.
        dxvid.dd_caps.dwSize = dxvid.dd_emulation_caps.dwSize = sizeof(DDCAPS);
        std::memset(&dxvid.hw_desc, 0, sizeof dxvid.hw_desc);
        std::memset(&dxvid.emulation_desc, 0, sizeof dxvid.emulation_desc);
        dxvid.hw_desc.dwSize = dxvid.emulation_desc.dwSize = sizeof(D3DDEVICEDESC);
        // The order matters: analyse_device follows the two queries that fill the capability
        // structures.
        up = dxvid_ok(dxvid.ddraw->GetCaps(&dxvid.dd_caps, &dxvid.dd_emulation_caps)) &&
             dxvid_ok(dxdisp.device->GetCaps(&dxvid.hw_desc, &dxvid.emulation_desc)) &&
             analyse_device() && viewport_up() && dxsurf_choose_formats();
        if (up) {
            dxsurf_set_format(&dxdisp.screen, &dxdisp.screen_record);
            dx3d_render_state_setup();
        }
        up = up && render_state_up();
    }
    // render_state_up has already undone its own part, so only the viewport and the device are
    // left to release.
    if (!up) {
        release_viewport();
        release(dxdisp.device1);
        release(dxdisp.device);
    }
    return up;
}

// ---- Render-state level ----------------------------------------------------------------------

void flip_primary() {
    // The chain has two buffers, so after an odd number of flips parity is 1 and the surface that
    // GDI draws on is not the one shown. activate uses this to decide whether to switch back.
    dxvid_ok(dxdisp.primary->Flip(nullptr, DDFLIP_WAIT));
    dxdisp.parity ^= 1;
}

void wait_vblank() {
    if (dxvid.ddraw) dxvid_ok(dxvid.ddraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr));
}

// The 2D lock has to go first, as a locked surface can be neither flipped nor blitted from. When
// drawing goes straight to the front buffer there is no frame to move, and only the wait for the
// blank remains.
int32_t flip() {
    dx2d_release_lock();
    if (dxdisp.front) {
        wait_vblank();
        return 1;
    }
    switch (dxdisp.arrangement) {
        case kDxPageFlip:
            flip_primary();
            break;
        case kDxWindowCopy:
            // The destination is in screen coordinates. Should the client area differ in size from
            // the target, the blit stretches the picture to fit.
            dxvid_ok(dxdisp.primary->Blt(&dxdisp_client_rect(), dxdisp.target, nullptr, DDBLT_WAIT,
                                         nullptr));
            break;
        case kDxScreenCopy:
            dxvid_ok(dxdisp.primary->Blt(nullptr, dxdisp.target, nullptr, DDBLT_WAIT, nullptr));
            break;
        case kDxSystemFlip:
            // Two steps: the finished frame goes from system memory to the back buffer, then the
            // chain flips.
            dxvid_ok(dxdisp.third->Blt(nullptr, dxdisp.target, nullptr, DDBLT_WAIT, nullptr));
            flip_primary();
            break;
    }
    return 1;
}

// Swaps the primary and target slots, so calling it with 1 and then 0 puts each surface back where
// it was. A request for the state already in force does nothing.
int32_t draw_buffer(int32_t front) {
    front = front ? 1 : 0;
    if (front == dxdisp.front) return 1;
    dx2d_release_lock();
    // The primary takes the render target's slot, so the device and the screen surface follow.
    IDirectDrawSurface* swap = dxdisp.primary;
    dxdisp.primary = dxdisp.target;
    dxdisp.target = swap;
    dxdisp.front = front;
    // The screen counts as video memory while it is the front buffer, and its own value is kept
    // for the way back. A system memory target goes 0, 1, 0; a video memory one stays at 1.
    if (front) {
        dxdisp.front_saved_video = dxdisp.screen_record.video_memory;
        dxdisp.screen_record.video_memory = 1;
    } else if (!dxdisp.front_saved_video) {
        dxdisp.screen_record.video_memory = 0;
    }
    dxdisp.front_surface = surf_render_target();
    return 1;
}

// Reports the total rather than what is free at the moment, and 0 when the device cannot texture
// from video memory.
int32_t texture_memory() {
    if (!(gfx_state.device_caps & kDevCapVideoTextures)) return 0;
    DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY};
    uint32_t total = 0, free_bytes = 0;
    if (!dxvid_ok(dxvid.ddraw->GetAvailableVidMem(&caps, &total, &free_bytes)))
        return dxvid_report(1, "Unable to determine amount of available texture memory");
    return int32_t(total);
}

void clip(int32_t, int32_t, int32_t, int32_t) {}

// 1: the surface is usable; restored is set when it had to be.
bool restore_one(IDirectDrawSurface* surface, bool* restored) {
    // An empty slot counts as usable. The flag is set but never cleared, so one variable can
    // gather the answer over several surfaces.
    if (!surface) return true;
    if (surface->IsLost() != DDERR_SURFACELOST) return true;
    if (!dxvid_ok(surface->Restore())) return false;
    *restored = true;
    return true;
}

int32_t restore() {
    // While the front buffer is drawn, the primary and target slots are exchanged. Walking them
    // backwards still restores the real primary first, then third, then the real render target.
    IDirectDrawSurface* order[4] = {dxdisp.primary, dxdisp.third, dxdisp.target, dxdisp.depth};
    if (dxdisp.front) {
        // The same slots, walked the other way round.
        order[0] = dxdisp.depth;
        order[1] = dxdisp.target;
        order[2] = dxdisp.third;
        order[3] = dxdisp.primary;
    }
    bool restored = false;
    for (IDirectDrawSurface* surface : order)
        if (!restore_one(surface, &restored)) return 0;
    if (restored && (gfx_state.device_caps & kDevCapVideoTextures)) {
        // Textures in video memory lost their pixels with the display: let them load again.
        if (sList_node* list = surf_list())
            for (sList_node* node = list->next; node != list; node = node->next) {
                auto* surface = static_cast<sSurface*>(node->data);
                if (surface->flags) rdev.release_texture_prim(surface);
                auto* record = static_cast<sDx_surface*>(surface->driver_data);
                // Surfaces with level0 set use storage held elsewhere, as the screen does with the
                // target slot, and have no levels of their own to restore here.
                if (!(surface->flags & kSurfVideoMemory) || !record || record->level0) continue;
                // A mip chain is restored through its top level.
                const int32_t levels = dxvid.no_mipmaps ? record->level_count : 1;
                // Restoring a surface brings back its memory but not its pixels, so the loader
                // runs only for a texture that had really lost a level.
                bool lost = false;
                for (int32_t i = 0; i < levels; ++i)
                    if (!restore_one(record->levels[i].surface, &lost)) return 0;
                if (lost && surface->loader) surface->loader(surface, surface->loader_argument);
            }
    }
    return 1;
}

void activate(int32_t deactivated) {
    // Before setup has finished there may be no DirectDraw object to call.
    if (!dxdisp.set_up) return;
    if (deactivated) {
        // GDI's surface is brought to the front so that other programs' windows can be seen. The
        // parity starts again from 0 because that surface is now the one showing.
        if ((gfx_state.flags & kModeGdiKept) || dxdisp.parity == 1) {
            dxvid_ok(dxvid.ddraw->FlipToGDISurface());
            dxdisp.parity = 0;
        }
        ddpal_deactivate();
    } else {
        if ((gfx_state.flags & kModeGdiKept) && dxdisp.front) flip_primary();
        ddpal_activate();
    }
}

void render_state_down() {
    // The lock and the buffer swap are undone while the surfaces still exist, so release_buffers
    // later finds each one in its own slot.
    if (dxdisp.target) dx2d_release_lock();
    if (rdev.draw_buffer_prim == draw_buffer) draw_buffer(0);
    if (sScreen_device* device = screen_current()) device->caps &= ~kDevCapChosen;
    dxsurf_texture_tidyup();
    // The mask says which storage is given up. dxvid_config, dxvid_tidyup and
    // dxvid_palette_rebuild each set it before they start a teardown that reaches here.
    dxsurf_release_storage(dxdisp.restart_mask);
    ddpal_texture_free();
    null_driver_reset();
}

bool render_state_up() {
    // The shared texture palette comes first, because indexed surfaces on a palettised device take
    // it from there.
    if (!ddpal_entries_setup()) return false;
    dxsurf_entries_setup();
    if (!dxsurf_texture_setup()) {
        dxsurf_texture_tidyup();
        dxsurf_release_storage(kDxRestartSurfaces | kDxRestartSystemTextures |
                               kDxRestartVideoTextures);
        ddpal_texture_free();
        return false;
    }
    dx2d_blit_selection();
    dx2d_entries_setup();
    dx3d_entries_setup();
    // These entries go in after the last step that can fail, so a failed bring-up does not install
    // them.
    rdev.wait_vblank_prim = wait_vblank;
    rdev.flip_prim = flip;
    rdev.clip_prim = clip;
    rdev.texture_memory_prim = texture_memory;
    rdev.draw_buffer_prim = draw_buffer;
    rdev.restore_prim = restore;
    rdev.activate_prim = activate;
    return true;
}

// ---- Display-mode level ----------------------------------------------------------------------

void mode_down() {
    // The buffers hold references to the display palette, so they go before it. The cooperative
    // level is lowered last, once nothing here uses the exclusive mode.
    device_down();
    release_buffers();
    ddpal_release_display();
    normal_level();
}

bool mode_up() {
    const uint32_t flags = gfx_state.flags;
    // DirectDraw allows a full-screen mode change only to a program that already holds the
    // exclusive level.
    if (!dxvid_set_cooperative_level()) return false;
    bool up = ddpal_create_display() != 0;
    if (up && (flags & kModeFullScreen)) {
        IDirectDraw2* ddraw = dxvid.ddraw;
        bool set = false;
        // For 320x200 in 8 bits the standard VGA mode is tried first; if it is refused, the
        // ordinary request below is made.
        if (gfx_state.width == 320 && gfx_state.height == 200 && gfx_state.bits == 8)
            set = dxvid_ok(ddraw->SetDisplayMode(320, 200, 8, 0, DDSDM_STANDARDVGAMODE));
        if (!set)
            up = dxvid_ok(ddraw->SetDisplayMode(uint32_t(gfx_state.width),
                                                uint32_t(gfx_state.height),
                                                uint32_t(gfx_state.bits), 0, 0));
        // dxvid_setup reads the system palette only on an 8 bit desktop. On a deeper one the first
        // chance comes here, after the switch to 8 bits.
        if (up && gfx_state.bits == 8 && !dxdisp.palette_read) {
            dxdisp.palette_read = d3d_system_palette(dxdisp.system_palette) ? 1 : 0;
            for (PALETTEENTRY& entry : dxdisp.system_palette) entry.peFlags = kPcNoCollapse;
        }
        // The window is left alone only when both flags are set; either one by itself still lets
        // it cover the screen.
        if (up &&
            (flags & (kModeGdiKept | kDxModeKeepWindow)) != (kModeGdiKept | kDxModeKeepWindow))
            cover_screen();
    } else if (up) {
        size_window(gfx_state.width, gfx_state.height);
    }
    up = up && create_buffers();
    // The clipper keeps a blit to the desktop's primary inside the visible part of the window.
    if (up && !(flags & kModeFullScreen)) up = dxvid_ok(dxdisp.primary->SetClipper(dxdisp.clipper));
    up = up && device_up();
    if (!up) {
        release_buffers();
        ddpal_release_display();
        normal_level();
    }
    return up;
}

// ---- DirectDraw level ------------------------------------------------------------------------

void ddraw_release() {
    release(dxvid.d3d);
    release(dxdisp.clipper);
    release(dxvid.ddraw);
    // Zero matches neither level the driver asks for, so a new DirectDraw object is always asked
    // again.
    dxdisp.cooperative_level = 0;
}

void ddraw_down() {
    mode_down();
    ddraw_release();
}

// A null GUID selects the primary display driver.
bool ddraw_up() {
    IDirectDraw* first = nullptr;
    bool up = dxvid_ok(
        DirectDrawCreate(dxvid.has_driver_guid ? &dxvid.driver_guid : nullptr, &first, nullptr));
    if (up) {
        up = dxvid_ok(
            first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dxvid.ddraw)));
        // The first interface serves only to reach IDirectDraw2, which holds its own reference, so
        // this one is dropped whether or not the query worked.
        first->Release();
    }
    up = up && dxvid_ok(dxvid.ddraw->CreateClipper(0, &dxdisp.clipper, nullptr)) &&
         dxvid_ok(dxdisp.clipper->SetHWnd(0, window_handle())) &&
         dxvid_ok(
             dxvid.ddraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&dxvid.d3d))) &&
         mode_up();
    if (!up) ddraw_release();
    return up;
}

// The level pairs of a mode change, shallowest first.
enum eLevel { kLevelNone, kLevelRenderState, kLevelDevice, kLevelMode, kLevelDirectDraw };

// Each case also takes down the deeper levels, because the down functions call one another.
// level_up must be given the same level afterwards.
void level_down(eLevel level) {
    switch (level) {
        case kLevelRenderState:
            render_state_down();
            break;
        case kLevelDevice:
            device_down();
            break;
        case kLevelMode:
            mode_down();
            break;
        case kLevelDirectDraw:
            ddraw_down();
            break;
        case kLevelNone:
            break;
    }
}

bool level_up(eLevel level) {
    switch (level) {
        case kLevelRenderState:
            return render_state_up();
        case kLevelDevice:
            return device_up();
        case kLevelMode:
            return mode_up();
        case kLevelDirectDraw:
            return ddraw_up();
        case kLevelNone:
            break;
    }
    return true;
}

const sScreen_driver kDriver = {dxvid_setup, dxvid_tidyup, dxvid_config, screen_enumerate,
                                screen_free_d3d_devices};

}  // namespace

// Asks only when the level changes and records it only on success, so a failed request is repeated
// rather than taken as done.
int32_t dxvid_set_cooperative_level() {
    const uint32_t flags = gfx_state.flags;
    uint32_t level = DDSCL_NORMAL;
    if (flags & kModeFullScreen) {
        level = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE | DDSCL_ALLOWMODEX;
        if (flags & kDxModeKeepWindow) level |= DDSCL_NOWINDOWCHANGES;
    }
    if (level == dxdisp.cooperative_level) return 1;
    if (!dxvid_ok(dxvid.ddraw->SetCooperativeLevel(window_handle(), level))) return 0;
    dxdisp.cooperative_level = level;
    return 1;
}

// Accepts 2 to 32; anything else is ignored and the earlier size stays.
void dxvid_set_ramp_size(int32_t n) {
    if (n > 1 && n <= 32) dxdisp.ramp_size = n;
}

int32_t dxvid_setup(sDisplay_mode* mode) {
    int32_t width = 0, height = 0, bits = 0;
    d3d_desktop_mode(&width, &height, &bits);
    sScreen_desktop* desktop = screen_desktop();
    desktop->width = width;
    desktop->height = height;
    desktop->bits = bits;
    // Read before any mode change, while the desktop's own colours are still loaded. The flag
    // keeps later setups from reading it again.
    if (bits == 8 && !dxdisp.palette_read) {
        if (!d3d_system_palette(dxdisp.system_palette)) return 0;
        for (PALETTEENTRY& entry : dxdisp.system_palette) entry.peFlags = kPcNoCollapse;
        dxdisp.palette_read = 1;
    }
    dxdisp.style = win_get_style(window_handle());
    if (!dxdisp.style) return 0;
    // Taken before ddraw_up moves or resizes the window, so there is a position to go back to.
    if (!refresh_rects(true)) return 0;
    if (!screen_select_mode(mode)) return 0;
    if (!ddraw_up()) return 0;
    // Set last: after a failed setup, activate and dxvid_tidyup do nothing, and ddraw_up has
    // already released what it made.
    dxdisp.set_up = 1;
    return 1;
}

void dxvid_tidyup() {
    if (!dxdisp.set_up) return;
    // Nothing survives a full shutdown, so all the surface and texture storage is marked for
    // release before the teardown reads the mask.
    dxdisp.restart_mask = kDxRestartSurfaces | kDxRestartSystemTextures | kDxRestartVideoTextures;
    ddraw_down();
    sWin_window* window = window_handle();
    const sWin_rect& w = dxdisp.saved_window;
    win_set_window_pos(window, WIN_Z_TOP, w.left, w.top, width_of(w), height_of(w),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    win_set_style(window, dxdisp.style);
    dxsurf_forget_formats();
    dxdisp.set_up = 0;
}

int32_t dxvid_config(sDisplay_mode* mode) {
    sDisplay_mode old{};
    gfx_get_mode(&old);
    // If no matching mode is found, the running one stays up and nothing has been taken down.
    if (!screen_find_mode(mode)) {
        gfx_set_mode_change_level(0);
        return 1;
    }
    const sScreen_device* current = screen_current();
    // The set bits are the flags that differ. The tests below run from the shallowest level to the
    // deepest, so a later match replaces the level an earlier one chose.
    const uint32_t d = old.flags ^ mode->flags;
    eLevel level = kLevelNone;
    uint32_t mask = 0;
    if (d & kDxModeRampModel) level = kLevelRenderState;
    if (d & kDxModeNoMipmaps) {
        mask = kDxRestartSystemTextures | kDxRestartVideoTextures;
        level = kLevelRenderState;
    }
    if ((d & kDxModeCopyBlend) ||
        (current && std::memcmp(old.device_data + 16, current->identity + 16, 16) != 0)) {
        dxsurf_forget_formats();
        mask |= kDxRestartSystemTextures | kDxRestartVideoTextures;
        level = kLevelDevice;
    }
    if (old.width != mode->width || old.height != mode->height || old.bits != mode->bits ||
        old.flags != mode->flags || old.state_mask != mode->state_mask ||
        old.mag_filter != mode->mag_filter || old.min_filter != mode->min_filter ||
        std::memcmp(old.device_data, mode->device_data, sizeof old.device_data) != 0 ||
        (d & (0xC2u | 0xF0000u))) {
        // Going from 640x480 to 800x600 at 16 bits on the same device marks palettes and video
        // textures. A change from 16 to 8 bits marks surfaces and system textures too, since their
        // pixel format depends on the depth.
        mask |= kDxRestartPalettes | kDxRestartVideoTextures;
        if (old.bits != mode->bits) mask |= kDxRestartSurfaces | kDxRestartSystemTextures;
        level = kLevelMode;
    }
    // The first 16 bytes of the identity decide whether DirectDraw itself must be made again; the
    // 16 after them, tested above, call only for a new device.
    if (current && std::memcmp(old.device_data, current->identity, 16) != 0) {
        mask = kDxRestartSurfaces | kDxRestartSystemTextures | kDxRestartVideoTextures;
        dxsurf_forget_formats();
        level = kLevelDirectDraw;
    }
    if (level == kLevelNone) return 1;
    // The mask must be in place before level_down, which reads it, and the new mode becomes
    // current only afterwards, so the teardown still sees the flags its objects were built with.
    dxdisp.restart_mask = mask;
    level_down(level);
    screen_set_current(mode);
    if (level_up(level)) return 1;

    // The failed level has undone itself but shallower ones may still be up, so everything goes
    // and the old mode is built from the start. Returning 1 then means the old mode runs again; 0
    // means no mode is up.
    dxvid_tidyup();
    screen_set_current(&old);
    if (!dxvid_setup(&old)) return 0;
    gfx_set_mode_change_level(0);
    return 1;
}

// Makes the device anew so that its colour ramps are built from the changed palette. The mask is
// 0, so no texture or surface storage is marked for release, and the display mode, cooperative
// level and display palette stay. create_buffers attaches that palette to the new buffers, and a
// window needs its clipper set again on the new primary.
void dxvid_palette_rebuild() {
    dxdisp.restart_mask = 0;
    device_down();
    release_buffers();
    bool up = create_buffers();
    if (up && !(gfx_state.flags & kModeFullScreen))
        up = dxvid_ok(dxdisp.primary->SetClipper(dxdisp.clipper));
    if (!up || !device_up()) stop("Unable to change palette on D3D device");
}

const sScreen_driver* dxvid_register() {
    return gfx_register_screen_driver(kScreenDirect3D, &kDriver);
}

// The levels go down before the structure is cleared, as overwriting it first would lose the
// references it holds.
void dxdisp_reset_for_tests() {
    dxdisp.set_up = 1;
    ddraw_down();
    dxdisp = sDx_display{};
}
