// The screen-device list: display modes in order, mode matching, device choice and the rewritten
// display-mode record, and enumeration through the platform layer's profiles.
#include <cstring>
#include <vector>

#include "Source/Base/block.h"
#include "tests/Source/Graph/Drivers/DriverFixture.h"

// Found by argument lookup, so at namespace scope with the record.
inline bool operator==(const sScreen_mode& a, const sScreen_mode& b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

namespace {

class Screen : public DriverFixture {
  protected:
    static std::vector<sScreen_mode> Modes(sList_node* list) {
        std::vector<sScreen_mode> out;
        for (sList_node* n = list->next; n != list; n = n->next)
            out.push_back(*static_cast<sScreen_mode*>(n->data));
        return out;
    }
    static sList_node* ModeList(std::initializer_list<sScreen_mode> modes) {
        sList_node* list = list_create();
        for (const sScreen_mode& m : modes) screen_add_mode(&m, list);
        return list;
    }
    // A Direct3D device entered by hand; the list owns it.
    static sScreen_device* AddDevice(uint32_t caps, std::initializer_list<sScreen_mode> modes,
                                     uint8_t idByte, uint32_t filters = 0x3) {
        auto* d = static_cast<sScreen_device*>(block_calloc(sizeof(sScreen_device)));
        d->type = kScreenDirect3D;
        d->caps = caps;
        d->filter_caps = filters;
        d->modes = ModeList(modes);
        d->identity[16] = idByte;
        list_add_head(d, screen_devices());
        return d;
    }
    static sDisplay_mode Request(int32_t width, int32_t height, int32_t bits, uint32_t flags) {
        sDisplay_mode r{};
        r.type = kScreenDirect3D;
        r.width = width;
        r.height = height;
        r.bits = bits;
        r.flags = flags;
        return r;
    }
    void Desktop(int32_t width, int32_t height, int32_t bits) {
        *screen_desktop() = {width, height, bits};
    }
};

constexpr uint32_t kHardware =
    kDevCapHardware | kDevCapWindowed | kDevCapRgbModel | kDevCapNotPalettised;
constexpr uint32_t kSoftware = kDevCapWindowed | kDevCapRgbModel | kDevCapNotPalettised;
constexpr uint32_t kRamp =
    kDevCapWindowed | kDevCapRamp | kDevCapPalettisedModes | kDevCapMonoModel;

TEST_F(Screen, ModesAreKeptLargestFirstWithoutDuplicates) {
    sList_node* list = ModeList({{640, 480, 16},
                                 {800, 600, 16},
                                 {640, 480, 8},
                                 {640, 480, 16},
                                 {640, 400, 16},
                                 {1024, 768, 8}});
    std::vector<sScreen_mode> expected = {
        {1024, 768, 8}, {800, 600, 16}, {640, 480, 16}, {640, 480, 8}, {640, 400, 16}};
    EXPECT_EQ(Modes(list), expected);
    screen_free_modes(list);
}

TEST_F(Screen, MatchingWalksFromTheLargest) {
    const struct {
        sScreen_mode wanted;
        int32_t found;
        sScreen_mode result;
    } kCases[] = {
        {{700, 500, 16}, 1, {640, 480, 16}},
        {{1024, 768, 16}, 1, {800, 600, 16}},
        {{640, 480, 16}, 1, {640, 480, 16}},
        {{700, 500, 8}, 0, {}},  // the walk stops at 640 x 480 x 16, before the 8-bit mode
        {{640, 480, 8}, 1, {640, 480, 8}},
        {{320, 200, 16}, 1, {640, 480, 16}},  // the smallest larger one
        {{640, 480, 32}, 0, {}},              // stops at 640 x 480 x 16 with no 32-bit mode passed
    };
    sList_node* list = ModeList({{800, 600, 16}, {640, 480, 16}, {640, 480, 8}});
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.wanted.width << "x" << c.wanted.height << "x" << c.wanted.bits);
        sScreen_mode m = c.wanted;
        EXPECT_EQ(screen_match_mode(&m, list), c.found);
        if (c.found) {
            EXPECT_TRUE(m == c.result) << m.width << "x" << m.height << "x" << m.bits;
        }
    }
    sScreen_mode none{640, 480, 16};
    sList_node* empty = list_create();
    EXPECT_EQ(screen_match_mode(&none, empty), 0);
    screen_free_modes(empty);
    screen_free_modes(list);
}

TEST_F(Screen, DeviceNameAndIdentityLookups) {
    char* name = screen_device_name("Primary display driver", "Hardware RGB");
    EXPECT_STREQ(name, "Hardware RGB (Primary display driver)");
    block_free(name, std::strlen(name) + 1);
    sScreen_device* soft = AddDevice(kSoftware, {{640, 480, 16}}, 1);
    sScreen_device* hard = AddDevice(kHardware, {{640, 480, 16}}, 2);
    EXPECT_EQ(screen_find_device_by_caps(kDevCapHardware, kDevCapHardware), hard);
    EXPECT_EQ(screen_find_device_by_caps(kDevCapHardware | kDevCapRamp, 0), soft);
    uint8_t id[32] = {};
    id[16] = 1;
    EXPECT_EQ(screen_find_device_by_id(id), soft);
    id[16] = 3;
    EXPECT_EQ(screen_find_device_by_id(id), nullptr);
    // Only Direct3D entries are searched.
    hard->type = kScreenGlide;
    EXPECT_EQ(screen_find_device_by_caps(kDevCapHardware, kDevCapHardware), nullptr);
    hard->type = kScreenDirect3D;
}

TEST_F(Screen, FindModeAdjustsTheRecord) {
    Desktop(1024, 768, 16);
    AddDevice(kSoftware | kDevCapDepth | kDevCapDepth16,
              {{1024, 768, 16}, {800, 600, 16}, {640, 480, 16}}, 1);
    sScreen_device* hard = AddDevice(kHardware | kDevCapDepth | kDevCapDepth16,
                                     {{1024, 768, 16}, {800, 600, 16}, {640, 480, 16}}, 2, 0x3);

    // A hardware device leaves 0x8 and 0x80 set and 0x40 clear; windowed 1024 x 768 on a
    // 1024 x 768 desktop does not fit and becomes 640 x 480.
    sDisplay_mode r = Request(1024, 768, 16, kDxModeHardware | kDxModeSystemTarget | kModeGdiKept);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(screen_current(), hard);
    EXPECT_EQ(r.flags & (kDxModeHardware | kDxModeVideoTarget | kDxModeSystemTarget),
              kDxModeHardware | kDxModeVideoTarget);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    EXPECT_TRUE(r.flags & kModeDeviceData);
    EXPECT_EQ(r.device_data[16], 2);
    EXPECT_TRUE(hard->caps & kDevCapChosen);
    EXPECT_EQ(r.state_mask, 0x6CFF);
    // No mipmaps: the filters become mip kinds the engine resolves, linear where it can.
    EXPECT_EQ(r.mag_filter, kFilterMipLinear);
    EXPECT_EQ(r.min_filter, kFilterMipLinear);
    EXPECT_EQ(gfx_state.mode_change_level, 2);  // the size changed

    // The same for a software device: 512 x 384 and its own state mask.
    r = Request(1024, 768, 16, 0);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(r.device_data[16], 1);
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.height, 384);
    EXPECT_EQ(r.state_mask, 0xC70 | 0x4000);
    EXPECT_EQ(r.mag_filter, kFilterMipNearest);
    // Zero size: the defaults; a size that fits stays.
    r = Request(0, 0, 16, 0);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(r.width, 512);
    r = Request(800, 600, 16, 0);
    r.state_mask = 0x20;
    r.mag_filter = kFilterLinear;
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.state_mask, 0x20);  // given masks are kept
    EXPECT_EQ(r.mag_filter, kFilterLinear);
    EXPECT_EQ(r.min_filter, kFilterLinear);

    // Full screen picks from the device's list.
    r = Request(700, 500, 16, kModeFullScreen);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(r.width, 640);
    EXPECT_TRUE(r.flags & kModeFullScreen);
}

TEST_F(Screen, ModeChangeLevel) {
    Desktop(1024, 768, 16);
    AddDevice(kSoftware, {{800, 600, 16}, {640, 480, 16}}, 1);
    // Granted unchanged: level 1; asked again with the device data now set: still 1.
    sDisplay_mode r = Request(640, 480, 16, 0);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(gfx_state.mode_change_level, 1);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(gfx_state.mode_change_level, 1);
    // Another device named in the device data (and not found): level 2.
    r.device_data[16] = 9;
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(gfx_state.mode_change_level, 2);
    // 8 bits on a device without palettised modes: 16 bits, flag 0x20 cleared, level 2.
    r = Request(640, 480, 8, 0);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(r.bits, 16);
    EXPECT_FALSE(r.flags & kModePalettised);
    EXPECT_EQ(gfx_state.mode_change_level, 2);
}

TEST_F(Screen, PalettisedRequestsFallBackToSixteenBits) {
    Desktop(1024, 768, 16);
    AddDevice(kRamp, {{800, 600, 16}, {640, 480, 16}, {640, 480, 8}}, 1);
    // 700 x 500 x 8 finds no 8-bit mode on the walk: full screen falls back to 16 bits.
    sDisplay_mode r = Request(700, 500, 8, kDxModeRamp);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.bits, 16);
    EXPECT_FALSE(r.flags & kModePalettised);
    EXPECT_TRUE(r.flags & kModeFullScreen);  // 8 bits differ from the desktop's
    EXPECT_TRUE(r.flags & kDxModeRamp);
    EXPECT_EQ(r.state_mask, 0xC70);  // no gouraud on a ramp device
    // 640 x 480 x 8 is there.
    r = Request(640, 480, 8, kDxModeRamp);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(r.bits, 8);
    EXPECT_TRUE(r.flags & kModePalettised);
    // No mode of either depth: failure, and only the palettised flag of the request changed.
    screen_reset_for_tests();
    Desktop(1024, 768, 16);
    sScreen_device* ramp = AddDevice(kRamp, {}, 1);
    r = Request(1024, 768, 8, kModeFullScreen | kDxModeRamp);
    EXPECT_EQ(screen_find_mode(&r), 0);
    EXPECT_EQ(r.flags, kModeFullScreen | kDxModeRamp | kModePalettised);
    EXPECT_EQ(r.width, 1024);
    EXPECT_EQ(r.bits, 8);
    EXPECT_EQ(screen_current(), ramp);  // chosen before the resolution failed
}

TEST_F(Screen, DepthRequestsChooseTheDevice) {
    Desktop(1024, 768, 16);
    const struct {
        const char* why;
        uint32_t flags;
        uint32_t deviceDepth;
        int32_t found;
    } kCases[] = {
        {"no depth asked", 0, 0, 1},
        {"depth on a device without", kModeDepthWanted | kModeDepth16, 0, 0},
        {"16 bits", kModeDepthWanted | kModeDepth16, kDevCapDepth | kDevCapDepth16, 1},
        {"24 bits not offered", kModeDepthWanted | kModeDepth24, kDevCapDepth | kDevCapDepth16, 0},
        {"no width, buffer device", kModeDepthWanted, kDevCapDepth | kDevCapDepth16, 0},
        {"no width, hidden surfaces", kModeDepthWanted, kDevCapDepth, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        screen_reset_for_tests();
        Desktop(1024, 768, 16);
        AddDevice(kSoftware | c.deviceDepth, {{640, 480, 16}}, 1);
        sDisplay_mode r = Request(640, 480, 16, c.flags);
        EXPECT_EQ(screen_find_mode(&r), c.found);
    }
    // Device choice order: a named device first, then by the kind asked for.
    screen_reset_for_tests();
    Desktop(1024, 768, 16);
    sScreen_device* soft = AddDevice(kSoftware, {{640, 480, 16}}, 1);
    sScreen_device* second =
        AddDevice((kHardware & ~kDevCapWindowed) | kDevCapSecondary, {{640, 480, 16}}, 2);
    sScreen_device* primary = AddDevice(kHardware, {{640, 480, 16}}, 3);
    sDisplay_mode r = Request(640, 480, 16, kDxModeHardware);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(screen_current(), primary);
    r = Request(640, 480, 16, kDxModeHardware | kModeGdiKept);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(screen_current(), second);
    EXPECT_TRUE(r.flags & kModeGdiKept);
    EXPECT_TRUE(r.flags & kModeFullScreen);  // a secondary device cannot draw in a window
    r = Request(640, 480, 16, kDxModeHardware | kModeDeviceData);
    r.device_data[16] = 1;
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(screen_current(), soft);
    r = Request(640, 480, 16, kDxModeRamp);
    ASSERT_EQ(screen_find_mode(&r), 1);
    EXPECT_EQ(screen_current(), soft);
}

TEST_F(Screen, SetCurrentAndFreeing) {
    Desktop(1024, 768, 16);
    sScreen_device* second =
        AddDevice((kHardware & ~kDevCapWindowed) | kDevCapSecondary, {{640, 480, 16}}, 7);
    second->identity[0] = 0x42;  // the secondary driver's id
    auto* board = static_cast<sScreen_device*>(block_calloc(sizeof(sScreen_device)));
    board->type = kScreenGlide;
    list_add_head(board, screen_devices());
    sDisplay_mode r = Request(640, 480, 16, kDxModeHardware | kModeGdiKept);
    ASSERT_EQ(screen_select_mode(&r), 1);
    EXPECT_TRUE(dxvid.has_driver_guid);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&dxvid.driver_guid)[0], 0x42);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&dxvid.device_guid)[0], 7);
    EXPECT_EQ(gfx_state.width, 640);
    EXPECT_EQ(gfx_state.flags, r.flags);
    EXPECT_EQ(gfx_state.allowed_mask, 0x6CFFu);
    EXPECT_EQ(gfx_state.mag_filter, r.mag_filter);
    // Freeing takes the Direct3D entries only, and the current device with them.
    screen_free_d3d_devices();
    sList_node* list = screen_devices();
    ASSERT_EQ(list->next->data, board);
    EXPECT_EQ(list->next->next, list);
    EXPECT_EQ(screen_current(), nullptr);
}

// ---- Enumeration through the platform layer --------------------------------------------------

class ScreenEnumeration : public Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        MainWindow();
    }
    static std::vector<sScreen_device*> Devices() {
        std::vector<sScreen_device*> out;
        sList_node* list = screen_devices();
        for (sList_node* n = list->next; n != list; n = n->next)
            out.push_back(static_cast<sScreen_device*>(n->data));
        return out;
    }
};

TEST_F(ScreenEnumeration, DefaultMachine) {
    screen_enumerate();
    std::vector<sScreen_device*> devices = Devices();
    ASSERT_EQ(devices.size(), 1u);
    sScreen_device* d = devices[0];
    EXPECT_EQ(d->type, kScreenDirect3D);
    EXPECT_STREQ(d->name, "Hardware RGB (Primary display driver)");
    EXPECT_EQ(d->caps, 0x07AAD65Cu);
    EXPECT_EQ(d->state_mask, 0x000CFCF7u);
    EXPECT_EQ(d->filter_caps, 0xFu);
    uint8_t identity[64] = {};
    std::memcpy(identity + 16, &IID_IDirect3DHALDevice, 16);
    EXPECT_EQ(std::memcmp(d->identity, identity, 64), 0);
    // Sixteen-bit modes only, largest first; the desktop keeps its mode afterwards.
    std::vector<sScreen_mode> expected = {
        {1024, 768, 16}, {800, 600, 16}, {640, 480, 16}, {512, 384, 16}};
    EXPECT_EQ(Modes(d->modes), expected);
    int32_t w = 0, h = 0, bits = 0;
    d3d_desktop_mode(&w, &h, &bits);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(dxvid.ddraw, nullptr);  // released after each driver
    EXPECT_EQ(dxvid.d3d, nullptr);
}

TEST_F(ScreenEnumeration, SecondaryDriversAndPalettisedDevices) {
    sD3d_profile profile = d3d_make_profile(D3D_PROFILE_HARDWARE);
    // A second card with a hardware device and a software one, and a ramp device on the primary.
    sD3d_driver_profile second = profile.drivers[0];
    second.hasGuid = true;
    second.guid = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
    second.description = "Second card";
    sD3d_device_profile software = d3d_make_profile(D3D_PROFILE_SOFTWARE).drivers[0].devices[0];
    second.devices.push_back(software);
    profile.drivers.push_back(second);
    sD3d_driver_profile palettised = d3d_make_profile(D3D_PROFILE_PALETTISED).drivers[0];
    profile.drivers[0].devices.push_back(palettised.devices[0]);
    profile.drivers[0].modes = palettised.modes;
    ASSERT_TRUE(d3d_set_profile(profile));
    screen_enumerate();
    std::vector<sScreen_device*> devices = Devices();
    // Newest first: the second card's hardware device; its software device is skipped.
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_STREQ(devices[0]->name, "Hardware RGB (Second card)");
    EXPECT_EQ(devices[0]->caps & (kDevCapSecondary | kDevCapHardware | kDevCapWindowed),
              kDevCapSecondary | kDevCapHardware);
    EXPECT_EQ(std::memcmp(devices[0]->identity, &second.guid, 16), 0);
    EXPECT_STREQ(devices[1]->name, "Ramp emulation (Primary display driver)");
    EXPECT_TRUE(devices[1]->caps & kDevCapRamp);
    // The ramp device lists 8-bit modes too, the standard VGA mode among them.
    std::vector<sScreen_mode> modes = Modes(devices[1]->modes);
    ASSERT_FALSE(modes.empty());
    EXPECT_TRUE(modes.back() == (sScreen_mode{320, 200, 8}));
    EXPECT_EQ(modes.size(), 7u);
    EXPECT_STREQ(devices[2]->name, "Hardware RGB (Primary display driver)");
    EXPECT_EQ(Modes(devices[2]->modes).size(), 4u);
}

TEST_F(ScreenEnumeration, FailuresSkipDriversAndDevices) {
    sD3d_profile profile = d3d_make_profile(D3D_PROFILE_PALETTISED);
    sD3d_driver_profile second = d3d_make_profile(D3D_PROFILE_HARDWARE).drivers[0];
    second.hasGuid = true;
    second.guid = {5, 6, 7, {8}};
    second.description = "Second card";
    profile.drivers.push_back(second);
    ASSERT_TRUE(d3d_set_profile(profile));
    const struct {
        const char* why;
        const char* call;
        HRESULT result;
        int32_t skip;
        size_t devices;
    } kCases[] = {
        {"first driver cannot be made", "DirectDrawCreate", MakeDdResult(563), 0, 1},
        {"caps fail on the second driver", "IDirectDraw2::GetCaps", DDERR_GENERIC, 1, 1},
        {"no exclusive level for the modes", "SetCooperativeLevel", DDERR_GENERIC, 0, 1},
        {"standard VGA modes refused: listed again without", "EnumDisplayModes",
         DDERR_INVALIDPARAMS, 0, 2},
        {"modes fail", "EnumDisplayModes", DDERR_GENERIC, 0, 1},
        {"no devices listed", "EnumDevices", DDERR_GENERIC, 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        screen_reset_for_tests();
        d3d_fail_clear();
        d3d_fail(c.call, c.result, c.skip, 1);
        screen_enumerate();
        EXPECT_EQ(Devices().size(), c.devices);
    }
    // The refused VGA listing still gives the ramp device its ordinary 8-bit modes.
    screen_reset_for_tests();
    d3d_fail_clear();
    d3d_fail("EnumDisplayModes", DDERR_INVALIDPARAMS, 0, 1);
    screen_enumerate();
    std::vector<sScreen_device*> devices = Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(Modes(devices[1]->modes).size(), 6u);  // without 320 x 200 x 8
}

}  // namespace
