// The Direct3D driver's surface locks: a DirectDraw lock handed to the row routines.
#include <cstring>

#include "Source/Base/engine_list.h"
#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/pixfmt.h"

namespace {

// The front buffer drawn in a window: its storage is the whole desktop.
bool on_desktop(const sSurface* surface) {
    return dxdisp.front && surface == dxdisp.front_surface && !(gfx_state.flags & kModeFullScreen);
}

}  // namespace

int32_t dxsurf_lock(sSurface* surface, sLock_record* lock) {
    auto* record = static_cast<sDx_surface*>(surface->driver_data);
    IDirectDrawSurface* level = record ? dxsurf_level(record, lock->level) : nullptr;
    // A record already holding a lock on this surface keeps it: marking it unlocked here would
    // leave it listed with nothing able to take it out again.
    if (surface->locks && list_contains(lock, surface->locks)) {
        dxvid_report(1, "Surface lock failed");
        return 0;
    }
    if (!level) {
        lock->flags |= kLockUnlocked;
        return 0;
    }
    uint32_t flags = DDLOCK_WAIT;
    const int32_t access = lock->flags & (kLockRead | kLockWrite);
    if (access == kLockRead) flags |= DDLOCK_READONLY;
    if (access == kLockWrite) flags |= DDLOCK_WRITEONLY;
    lock_region(lock, surface);
    sWin_rect rect = dxsurf_storage_rect(surface, lock->x, lock->y, lock->width, lock->height);
    if (!on_desktop(surface)) flags |= DDLOCK_NOSYSLOCK;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (!dxvid_ok(level->Lock(&rect, &desc, flags, nullptr))) {
        dxvid_report(1, "Surface lock failed");
        lock->flags |= kLockUnlocked;
        return 0;
    }
    lock_attach(lock, surface, static_cast<uint8_t*>(desc.lpSurface), desc.lPitch, record->rows);
    return 1;
}

int32_t dxsurf_unlock(sLock_record* lock) {
    if (lock->flags & kLockUnlocked) return 1;
    auto* record = lock->surface ? static_cast<sDx_surface*>(lock->surface->driver_data) : nullptr;
    IDirectDrawSurface* level = record ? dxsurf_level(record, lock->level) : nullptr;
    if (level && !dxvid_ok(level->Unlock(lock->data))) {
        dxvid_report(1, "Unable to unlock surface");
        return 0;
    }
    lock_detach(lock);
    return 1;
}

void dxsurf_unlock_all(sSurface* surface) {
    if (!surface->locks) return;
    while (surface->locks->next != surface->locks) {
        auto* lock = static_cast<sLock_record*>(surface->locks->next->data);
        dxsurf_unlock(lock);
        // A record the unlock could not take out (refused, or listed again) is dropped from the
        // list all the same, so freeing the surface always ends.
        if (list_contains(lock, surface->locks)) {
            list_remove(lock, surface->locks);
            lock->surface = nullptr;
            lock->data = nullptr;
            lock->flags |= kLockUnlocked;
        }
    }
}

sWin_rect dxsurf_storage_rect(const sSurface* surface, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
    sWin_rect r{x, y, x + width, y + height};
    if (on_desktop(surface)) {
        // The window's pixels start at its client area.
        r.left += dxdisp_client_rect().left;
        r.right += dxdisp_client_rect().left;
        r.top += dxdisp_client_rect().top;
        r.bottom += dxdisp_client_rect().top;
    }
    return r;
}
