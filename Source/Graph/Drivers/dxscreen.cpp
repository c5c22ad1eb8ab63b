// The screen-device list: enumeration of the Direct3D devices, their display modes, and the
// matching of a requested display mode against the list.
#include <cstdio>
#include <cstring>

#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/Drivers/screen.h"
#include "Source/Graph/gfx.h"
#include "Source/Base/block.h"
#include "Source/MainWindow/mainwin.h"

namespace {

// The device list can be reached through screen_devices, so lookups and freeing check this type
// and pass over other entries.
constexpr int32_t kTypeDirect3D = kScreenDirect3D;

struct sScreen_state {
    sList_node* devices;
    // Borrowed, not owned: it normally points at an entry of the list above, and
    // screen_free_d3d_devices clears it before freeing that entry.
    sScreen_device* current;
    sScreen_desktop desktop;
};
sScreen_state screen;

// What the display-mode callback needs.
struct sMode_walk {
    // The bit for a depth has the depth's own value: 0x8 admits 8-bit modes, 0x10 admits 16-bit
    // ones, 0x18 both.
    uint32_t bits_mask;
    sList_node* list;
};

// Width first, then height, then bits: true when a is smaller than b or equal to it.
bool at_most(const sScreen_mode& a, const sScreen_mode& b) {
    // The first field that differs decides: 640x480x16 counts as smaller than 800x600x8, because
    // 640 < 800 settles it before the bits are looked at.
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    return a.bits <= b.bits;
}

// block_free wants the size, which is worked out again from the text. It matches what
// screen_device_name allocated only while the name is left unedited.
void free_name(char* name) {
    if (name) block_free(name, std::strlen(name) + 1);
}

// Direct3D goes before the DirectDraw object it was queried from. Clearing both pointers matters
// as much: screen_enum_driver tests dxvid.ddraw to see whether creation worked, and a stale
// pointer would pass for success.
void release_enumeration_objects() {
    if (dxvid.d3d) dxvid.d3d->Release();
    if (dxvid.ddraw) dxvid.ddraw->Release();
    dxvid.d3d = nullptr;
    dxvid.ddraw = nullptr;
}

// The default size when a request gives none or a window cannot hold it.
void default_size(uint32_t flags, int32_t* width, int32_t* height) {
    bool hardware = (flags & kDxModeHardware) != 0;
    *width = hardware ? 640 : 512;
    *height = hardware ? 480 : 384;
}

}  // namespace

// The list is made on first use. Callers still test for null, in case it could not be created.
sList_node* screen_devices() {
    if (!screen.devices) screen.devices = list_create();
    return screen.devices;
}

sScreen_device* screen_current() {
    return screen.current;
}

sScreen_desktop* screen_desktop() {
    return &screen.desktop;
}

void screen_make_current(sScreen_device* device) {
    screen.current = device;
}

// ---- Enumeration -----------------------------------------------------------------------------

void screen_enumerate() {
    // DirectDraw calls screen_enum_driver for each driver before this returns; that in turn runs
    // screen_enum_device for each Direct3D device. Devices are added to whatever the list already
    // holds, so a fresh enumeration needs screen_free_d3d_devices first.
    dxvid.last_result = DirectDrawEnumerateA(&screen_enum_driver, nullptr);
}

// Handles one driver: opens it, reads its caps, walks its devices and closes it. The facts travel
// through dxvid because dxvid_analyse_caps and screen_list_modes read them there. DDENUMRET_OK is
// returned even on failure, so one bad driver does not end the enumeration.
int32_t screen_enum_driver(GUID* guid, const char* description, const char*, void*) {
    dxvid.has_driver_guid = guid != nullptr;
    dxvid.driver_guid = guid ? *guid : kNullGuid;
    std::snprintf(dxvid.driver_description, sizeof dxvid.driver_description, "%s",
                  description ? description : "");
    // The first interface serves only to reach IDirectDraw2 and is released whether or not that
    // query succeeds.
    IDirectDraw* first = nullptr;
    dxvid.last_result = DirectDrawCreate(guid, &first, nullptr);
    if (SUCCEEDED(dxvid.last_result) && first) {
        dxvid.last_result =
            first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dxvid.ddraw));
        first->Release();
    }
    if (dxvid.ddraw) {
        dxvid.dd_caps = DDCAPS{};
        // DirectDraw checks dwSize to learn which version of the structure it is given, so it must
        // be set before GetCaps.
        dxvid.dd_caps.dwSize = sizeof(DDCAPS);
        dxvid.dd_emulation_caps = DDCAPS{};
        dxvid.dd_emulation_caps.dwSize = sizeof(DDCAPS);
        dxvid.last_result = dxvid.ddraw->GetCaps(&dxvid.dd_caps, &dxvid.dd_emulation_caps);
        // 3D from either side is enough: the hardware's or the emulation's.
        if (SUCCEEDED(dxvid.last_result) &&
            ((dxvid.dd_caps.dwCaps | dxvid.dd_emulation_caps.dwCaps) & DDCAPS_3D)) {
            dxvid.last_result =
                dxvid.ddraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&dxvid.d3d));
            if (SUCCEEDED(dxvid.last_result) && dxvid.d3d)
                dxvid.last_result = dxvid.d3d->EnumDevices(&screen_enum_device, nullptr);
        }
    }
    // This must stay after EnumDevices, since the device callback lists display modes through
    // dxvid.ddraw.
    release_enumeration_objects();
    return DDENUMRET_OK;
}

// Builds one list entry from a reported device. Every way out returns D3DENUMRET_OK, so a device
// that is refused or runs out of memory does not hide the ones after it.
HRESULT screen_enum_device(GUID* guid, const char*, const char* name, D3DDEVICEDESC* hardware,
                           D3DDEVICEDESC* emulation, void*) {
    // Copies are taken because the analysis, and the card hook it runs, work on the descriptions
    // in dxvid. A null description becomes a zeroed one, whose dwFlags of 0 marks that side as
    // absent.
    dxvid.hw_desc = hardware ? *hardware : D3DDEVICEDESC{};
    dxvid.emulation_desc = emulation ? *emulation : D3DDEVICEDESC{};
    auto* entry = static_cast<sScreen_device*>(block_calloc(sizeof(sScreen_device)));
    if (!entry) return D3DENUMRET_OK;
    // No mode has been asked for yet. Zero flags let the analysis record all that the device
    // offers, for example both colour models, and not what one request would leave.
    uint32_t flags = 0;
    if (!dxvid_analyse_caps(&flags, &entry->caps, &entry->state_mask, &entry->filter_caps) ||
        (entry->caps & (kDevCapSecondary | kDevCapHardware)) == kDevCapSecondary) {
        // Unusable, or a software device of a secondary driver.
        block_free(entry, sizeof(sScreen_device));
        return D3DENUMRET_OK;
    }
    entry->name = screen_device_name(dxvid.driver_description, name ? name : "");
    // The 32 identity bytes are the driver GUID followed by the device GUID.
    // screen_find_device_by_id compares them whole, and screen_set_current splits them at byte 16
    // again.
    if (entry->caps & kDevCapSecondary) std::memcpy(entry->identity, &dxvid.driver_guid, 16);
    if (guid) std::memcpy(entry->identity + 16, guid, 16);
    entry->modes = screen_list_modes((entry->caps & kDevCapPalettisedModes) ? 0x18 : 0x10);
    sList_node* list = screen_devices();
    if (entry->modes && list) {
        entry->type = kTypeDirect3D;
        // Once inserted, the list owns the entry with its name and modes. Adding at the head means
        // the lookups meet the device reported last first.
        if (list_add_head(entry, list)) return D3DENUMRET_OK;
    }
    // Reached when there are no modes, no list or no room for a node. Both helpers accept null, so
    // a half-built entry can be undone here.
    screen_free_modes(entry->modes);
    free_name(entry->name);
    block_free(entry, sizeof(sScreen_device));
    return D3DENUMRET_OK;
}

// Returns the display modes of the driver now open in dxvid.ddraw, sorted from large to small, or
// null on failure. The caller owns the list and frees it with screen_free_modes.
sList_node* screen_list_modes(uint32_t bits_mask) {
    sWin_window* window = window_handle();
    dxvid.last_result = dxvid.ddraw->SetCooperativeLevel(
        window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_NOWINDOWCHANGES | DDSCL_ALLOWMODEX);
    if (FAILED(dxvid.last_result)) return nullptr;
    sList_node* list = list_create();
    if (!list) return nullptr;
    sMode_walk walk{bits_mask, list};
    if (bits_mask & 0x8) {
        dxvid.last_result = dxvid.ddraw->EnumDisplayModes(DDEDM_STANDARDVGAMODES, nullptr, &walk,
                                                          &screen_enum_mode);
        // A DirectDraw that does not know the standard VGA flag rejects it as an invalid
        // parameter, so the same walk is made again without it.
        if (dxvid.last_result == DDERR_INVALIDPARAMS)
            dxvid.last_result = dxvid.ddraw->EnumDisplayModes(0, nullptr, &walk, &screen_enum_mode);
    } else {
        dxvid.last_result = dxvid.ddraw->EnumDisplayModes(0, nullptr, &walk, &screen_enum_mode);
    }
    if (FAILED(dxvid.last_result)) {
        screen_free_modes(list);
        return nullptr;
    }
    // Ends exclusive mode, which was taken only so that the low-resolution modes are enumerated
    // too.
    dxvid.last_result = dxvid.ddraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    return list;
}

int32_t screen_enum_mode(DDSURFACEDESC* mode, void* context) {
    const auto* walk = static_cast<const sMode_walk*>(context);
    const DDPIXELFORMAT& pf = mode->ddpfPixelFormat;
    // Keeps plain RGB formats; FourCC and alpha-only ones are passed over.
    if (!(pf.dwFlags & DDPF_RGB) || (pf.dwFlags & (DDPF_FOURCC | DDPF_ALPHA))) return DDENUMRET_OK;
    int32_t bits = int32_t(pf.dwRGBBitCount);
    bool wanted =
        (bits == 8 && (walk->bits_mask & 0x8)) || (bits == 16 && (walk->bits_mask & 0x10));
    if (!wanted) return DDENUMRET_OK;
    int32_t width = int32_t(mode->dwWidth), height = int32_t(mode->dwHeight);
    // Standard VGA modes only as the low-resolution modes they are meant for.
    if ((mode->ddsCaps.dwCaps & DDSCAPS_STANDARDVGAMODE) && bits != 8 && width != 320 &&
        height != 200)
        return DDENUMRET_OK;
    sScreen_mode entry{width, height, bits};
    screen_add_mode(&entry, walk->list);
    return DDENUMRET_OK;
}

// Inserts a copy so that the list stays sorted from large to small, which screen_match_mode
// depends on. With 800x600x16 and 640x480x16 listed, 720x480x16 stops at the second and goes in
// before it, while 640x480x8 finds nothing smaller and goes to the end.
void screen_add_mode(const sScreen_mode* mode, sList_node* list) {
    if (!list) return;
    sList_node* where = list;  // the end, unless a smaller entry comes first
    for (sList_node* node = list->next; node != list; node = node->next) {
        const auto* entry = static_cast<const sScreen_mode*>(node->data);
        if (at_most(*entry, *mode)) {
            // In a sorted list without duplicates the first entry that is not larger is the only
            // one that can equal the new mode, so one comparison catches a repeat.
            if (entry->width == mode->width && entry->height == mode->height &&
                entry->bits == mode->bits)
                return;
            where = node;
            break;
        }
    }
    auto* copy = static_cast<sScreen_mode*>(block_alloc(sizeof(sScreen_mode)));
    if (!copy) return;
    *copy = *mode;
    if (!list_add_tail(copy, where)) block_free(copy, sizeof(sScreen_mode));
}

char* screen_device_name(const char* driver_description, const char* device_name) {
    // The 4 covers the space, the two brackets and the closing null: "HAL" and "Card" give 3 + 4 +
    // 4 = 11 bytes for "HAL (Card)". The exact fit is what lets free_name recover the size.
    size_t size = std::strlen(driver_description) + std::strlen(device_name) + 4;
    auto* text = static_cast<char*>(block_alloc(size));
    if (text) std::snprintf(text, size, "%s (%s)", device_name, driver_description);
    return text;
}

// ---- Mode matching ---------------------------------------------------------------------------

int32_t screen_match_mode(sScreen_mode* mode, sList_node* list) {
    if (!list) return 0;
    const sScreen_mode* candidate = nullptr;
    // Remembers the last entry of the right depth and stops at the first entry of any depth that
    // is not larger than the request. With 800x600, 640x480 and 512x384, all 16-bit, a request for
    // 700x500 gives 640x480, and 400x300 runs to the end and gives 512x384.
    for (sList_node* node = list->next; node != list; node = node->next) {
        const auto* entry = static_cast<const sScreen_mode*>(node->data);
        if (entry->bits == mode->bits) candidate = entry;
        if (at_most(*entry, *mode)) break;
    }
    // The caller's mode is left as it was when nothing fits.
    if (!candidate) return 0;
    *mode = *candidate;
    return 1;
}

// The pointer must lead to 32 readable bytes, laid out like an entry's identity.
sScreen_device* screen_find_device_by_id(const uint8_t* identity32) {
    sList_node* list = screen_devices();
    if (!list) return nullptr;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* entry = static_cast<sScreen_device*>(node->data);
        if (entry->type == kTypeDirect3D && std::memcmp(entry->identity, identity32, 32) == 0)
            return entry;
    }
    return nullptr;
}

// The mask names the bits that matter and the value how they must stand, so absent bits can be
// asked for too: mask kDevCapHardware | kDevCapRamp with value 0 finds a device that is neither.
sScreen_device* screen_find_device_by_caps(uint32_t mask, uint32_t value) {
    sList_node* list = screen_devices();
    if (!list) return nullptr;
    for (sList_node* node = list->next; node != list; node = node->next) {
        auto* entry = static_cast<sScreen_device*>(node->data);
        if (entry->type == kTypeDirect3D && (entry->caps & mask) == value) return entry;
    }
    return nullptr;
}

// Turns a request into a mode the chosen device can show, and rewrites the record to say what was
// granted. Flags, size and depth are worked out in locals and stored in step 10, so a return of 0
// leaves the record as it was, apart from the palettised flag of step 1.
int32_t screen_find_mode(sDisplay_mode* r) {
    // 1. The palettised flag follows the depth asked for.
    if (r->bits == 8) r->flags |= kModePalettised;
    if (r->bits == 16) r->flags &= ~kModePalettised;
    uint32_t f = r->flags;
    int32_t width = r->width, height = r->height, bits = r->bits;

    // 2. The device: the one named, else by the kind asked for, else any that is neither
    // hardware nor ramp.
    sScreen_device* device = nullptr;
    // An identity that matches no listed device is not an error; the search goes on by kind.
    if (f & kModeDeviceData) device = screen_find_device_by_id(r->device_data);
    if (!device && (f & kDxModeRamp)) device = screen_find_device_by_caps(kDevCapRamp, kDevCapRamp);
    // In a request the GDI flag stands for "a secondary driver" (matching sets it for such).
    if (!device && (f & (kDxModeHardware | kModeGdiKept)) == (kDxModeHardware | kModeGdiKept))
        device = screen_find_device_by_caps(kDevCapSecondary | kDevCapHardware,
                                            kDevCapSecondary | kDevCapHardware);
    // The primary driver's hardware is preferred, with a secondary driver's taken only when there
    // is none.
    if (!device && (f & kDxModeHardware)) {
        device = screen_find_device_by_caps(kDevCapSecondary | kDevCapHardware, kDevCapHardware);
        if (!device)
            device = screen_find_device_by_caps(kDevCapSecondary | kDevCapHardware,
                                                kDevCapSecondary | kDevCapHardware);
    }
    if (!device) device = screen_find_device_by_caps(kDevCapHardware | kDevCapRamp, 0);
    if (!device) return 0;
    uint32_t caps = device->caps;

    // 3. The depth buffer asked for.
    if ((f & kModeDepthWanted) && !(caps & kDevCapDepth)) return 0;
    if ((f & kModeDepth16) && !(caps & kDevCapDepth16)) return 0;
    if ((f & kModeDepth24) && !(caps & kDevCapDepth24)) return 0;
    if ((f & kModeDepth32) && !(caps & kDevCapDepth32)) return 0;
    constexpr uint32_t kWidths = kModeDepth16 | kModeDepth24 | kModeDepth32;
    constexpr uint32_t kBufferWidths = kDevCapDepth16 | kDevCapDepth24 | kDevCapDepth32;
    // A depth test without a buffer width: only a device that hides surfaces without a buffer.
    if ((f & kModeDepthWanted) && !(f & kWidths) && (caps & kBufferWidths)) return 0;

    // 4.
    screen.current = device;

    // 5. Flags the device decides.
    f &= ~(kModeGdiKept | kDxModeHardware | kDxModeRamp);
    // The three kind flags were cleared just above and now come from the device found, which may
    // be of another kind than the one requested.
    if (caps & kDevCapRamp) f |= kDxModeRamp;
    if (caps & kDevCapSecondary) f |= kModeGdiKept;
    if (caps & kDevCapHardware) {
        f &= ~kDxModeSystemTarget;
        f |= kDxModeHardware | kDxModeVideoTarget;
    }
    if (f & kDxModeRamp) f &= ~kDxModeNoMipmaps;
    // The depth ends as 8 or 16, whatever was asked: 8 bits on a device without palettised modes
    // becomes 16, and so does 32.
    if (((f & kModePalettised) || bits == 8) && (caps & kDevCapPalettisedModes)) {
        f |= kModePalettised;
        bits = 8;
    } else {
        f &= ~kModePalettised;
        bits = 16;
    }
    // A window has to share the desktop's depth. As bits is 8 or 16 here, a 32-bit desktop always
    // leads to full screen.
    if (bits != screen.desktop.bits) f |= kModeFullScreen;
    if (!(f & kModeFullScreen) && !(caps & kDevCapWindowed)) f |= kModeFullScreen;
    if (!(caps & kDevCapCopyBlend)) f &= ~kDxModeCopyBlend;
    if (!(caps & kDevCapMonoModel)) f &= ~kDxModeRampModel;
    // The same rule as step 20 of dxvid_analyse_caps, so the record names the colour model the
    // device will really run in.
    if (!(f & kDxModeRampModel) && !(caps & kDevCapRgbModel)) f |= kDxModeRampModel;

    // 6. The resolution.
    if (width == 0 || height == 0) default_size(f, &width, &height);
    if (f & kModeFullScreen) {
        sScreen_mode wanted{width, height, bits};
        if (!screen_match_mode(&wanted, device->modes)) {
            // Only an 8-bit request gets a second try, at 16 bits, and it gives up its palettised
            // flag if that succeeds.
            if (bits != 8) return 0;
            wanted = {width, height, 16};
            if (!screen_match_mode(&wanted, device->modes)) return 0;
            f &= ~kModePalettised;
        }
        width = wanted.width;
        height = wanted.height;
        bits = wanted.bits;
    } else if (!(width < screen.desktop.width && height < screen.desktop.height)) {
        // A window must be smaller than the desktop both ways. Asking for 1024x768 on a 1024x768
        // desktop falls back to 640x480 on hardware, 512x384 otherwise.
        default_size(f, &width, &height);
    }

    // 7. Whether anything the caller can see changed.
    bool same = (r->width == 0 || r->width == width) && (r->height == 0 || r->height == height) &&
                (r->bits == 0 || r->bits == bits) && ((r->flags ^ f) & 0x3A) == 0 &&
                (!(f & kModeDeviceData) || std::memcmp(r->device_data, device->identity, 32) == 0);
    // The comparison needs the record as the caller sent it, which is why the results are stored
    // only afterwards. A zero size or depth in the request counts as no preference, so filling it
    // in is not a change.
    gfx_set_mode_change_level(same ? 1 : 2);

    // 8.
    f |= kModeDeviceData;
    // With the identity in the record, using it again as a request finds this same device in step
    // 2.
    std::memcpy(r->device_data, device->identity, 32);
    device->caps |= kDevCapChosen;

    // 9. Filters and the render-state mask.
    uint32_t s = device->filter_caps;
    if (r->flags & kDxModeCopyBlend) s &= 0xC5;
    // Matches step 23 of the analysis: when the engine picks the mip level, the filters that mix
    // two levels are taken out and the single-level kinds stand for the plain ones.
    if ((f & kDxModeNoMipmaps) || !(s & kFilterMipNearest)) {
        s |= kFilterMipNearest;
        if (s & kFilterLinear) s |= kFilterMipLinear;
        s &= ~uint32_t(kFilterLinearMipNearest | kFilterLinearMipLinear);
    }
    // Zero means that the caller has no preference; a mask already given is kept. Of the software
    // devices, ramp ones do not get gouraud shading by default.
    if (r->state_mask == 0) {
        r->state_mask =
            (caps & kDevCapHardware) ? 0x6CFF : 0xC70 | ((caps & kDevCapRamp) ? 0 : kStateGouraud);
    }
    if (r->mag_filter == 0 || !(uint32_t(r->mag_filter) & s))
        r->mag_filter = ((caps & kDevCapHardware) && (s & kFilterMipLinear)) ? kFilterMipLinear
                                                                             : kFilterMipNearest;
    // Must follow the choice of mag_filter, which it copies when the requested filter is zero or
    // not offered.
    if (r->min_filter == 0 || !(uint32_t(r->min_filter) & s)) r->min_filter = r->mag_filter;

    // 10.
    r->flags = f;
    r->width = width;
    r->height = height;
    r->bits = bits;
    return 1;
}

// Passes the device chosen by screen_find_mode on to the driver state, so it must run after that.
// A primary driver is stored as the null GUID with has_driver_guid clear, and with no current
// device both GUIDs are null.
void screen_set_current(const sDisplay_mode* r) {
    const sScreen_device* device = screen.current;
    dxvid.has_driver_guid = device && (device->caps & kDevCapSecondary);
    dxvid.driver_guid = kNullGuid;
    dxvid.device_guid = kNullGuid;
    if (dxvid.has_driver_guid) std::memcpy(&dxvid.driver_guid, device->identity, 16);
    if (device) std::memcpy(&dxvid.device_guid, device->identity + 16, 16);
    gfx_store_mode(r);
}

// When no mode is found, the stored mode and the GUIDs in dxvid stay as they were.
int32_t screen_select_mode(sDisplay_mode* mode) {
    if (!screen_find_mode(mode)) return 0;
    screen_set_current(mode);
    return 1;
}

// ---- Freeing ---------------------------------------------------------------------------------

void screen_free_modes(sList_node* list) {
    // Null is accepted because the error path of screen_enum_device may have no mode list to free.
    if (!list) return;
    while (void* mode = list_pop(list)) block_free(mode, sizeof(sScreen_mode));
    list_destroy(list);
}

// Frees the Direct3D entries and leaves the list itself, with entries of other types, in place.
void screen_free_d3d_devices() {
    sList_node* list = screen.devices;
    if (!list) return;
    for (sList_node* node = list->next; node != list;) {
        // Read before the node is removed, since its link cannot be followed afterwards.
        sList_node* next = node->next;
        auto* entry = static_cast<sScreen_device*>(node->data);
        if (entry->type == kTypeDirect3D) {
            // The current device must not outlive its entry.
            if (screen.current == entry) screen.current = nullptr;
            free_name(entry->name);
            screen_free_modes(entry->modes);
            block_free(entry, sizeof(sScreen_device));
            list_remove_node(node);
        }
        node = next;
    }
}

void screen_reset_for_tests() {
    // Unlike screen_free_d3d_devices this empties the list whatever the entry type and destroys it
    // too; the next screen_devices call makes a new one.
    if (sList_node* list = screen.devices) {
        while (auto* entry = static_cast<sScreen_device*>(list_pop(list))) {
            free_name(entry->name);
            screen_free_modes(entry->modes);
            block_free(entry, sizeof(sScreen_device));
        }
        list_destroy(list);
    }
    screen = sScreen_state{};
}
