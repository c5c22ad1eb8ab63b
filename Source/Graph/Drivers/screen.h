#pragma once
// The screen-device list: every display device the engine can draw with, each with the display
// modes it can show, and the matching of a requested display mode against it. The Glide driver
// enters its board (screen type 4); every Direct3D device of every DirectDraw driver is entered
// here (screen type 5). The list is built once at graphics start and freed at graphics stop.
// Entries are added at the head, so every search meets the most recently added device first.
// Main thread only.
#include <cstdint>

#include "Include/Guid.h"
#include "Platform/Direct3D.h"
#include "Source/Base/engine_list.h"

struct sDisplay_mode;

struct sScreen_mode {
    int32_t width;
    int32_t height;
    int32_t bits;
};

struct sScreen_device {
    int32_t type;          // 4 Glide, 5 Direct3D
    char* name;            // owned; "device name (driver description)" for Direct3D
    uint32_t caps;         // device capability flags (dxvid.h); kDevCapChosen when matched
    uint32_t state_mask;   // render-state bits the device supports
    uint32_t filter_caps;  // texture filter codes the device supports
    sList_node* modes;     // owned list of sScreen_mode, largest first
    uint8_t identity[64];  // DirectDraw driver id (zero: primary), Direct3D device id, zeros
};

struct sScreen_desktop {
    int32_t width;
    int32_t height;
    int32_t bits;
};

sList_node* screen_devices();       // the list; created on first use
sScreen_device* screen_current();   // chosen by the last mode matching, or null
sScreen_desktop* screen_desktop();  // the desktop mode the Direct3D driver read at set-up
// For a driver that matches its own entry (the board of type 4); null: none.
void screen_make_current(sScreen_device* device);

// Enumeration: every Direct3D device of every DirectDraw driver joins the list.
void screen_enumerate();
int32_t screen_enum_driver(GUID* guid, const char* description, const char* name, void* context);
HRESULT screen_enum_device(GUID* guid, const char* description, const char* name,
                           D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation, void* context);
// The display modes of the DirectDraw object being enumerated: 0x10 for 16 bits, 0x8 for 8.
// A new list, or null.
sList_node* screen_list_modes(uint32_t bits_mask);
int32_t screen_enum_mode(DDSURFACEDESC* mode, void* context);
void screen_add_mode(const sScreen_mode* mode, sList_node* list);  // sorted, no duplicates
char* screen_device_name(const char* driver_description, const char* device_name);  // new text

// Mode matching.
int32_t screen_match_mode(sScreen_mode* mode, sList_node* list);  // 1: mode replaced by the entry
int32_t screen_find_mode(sDisplay_mode* mode);                    // 1: the record rewritten
sScreen_device* screen_find_device_by_id(const uint8_t* identity32);
sScreen_device* screen_find_device_by_caps(uint32_t mask, uint32_t value);
void screen_set_current(const sDisplay_mode* mode);
int32_t screen_select_mode(sDisplay_mode* mode);

// Freeing.
void screen_free_d3d_devices();
void screen_free_modes(sList_node* list);

// Tests only: every entry freed (any type), the list, current device and desktop forgotten.
void screen_reset_for_tests();
