// DirectX error names, the driver's two message routines and the card workarounds.
#include <set>
#include <string>

#include "tests/Source/Graph/Drivers/DriverFixture.h"
#include "tests/support/FatalCapture.h"

namespace {

using DxMessages = DriverFixture;

// Looks codes up by number alone. Code 0 and the unlisted 0x88760001 both get the fallback text,
// so an unknown code still yields a printable string rather than null.
TEST_F(DxMessages, ErrorNames) {
    const struct {
        // Held unsigned because literals such as 0x887601C2 do not fit a signed 32-bit HRESULT,
        // and brace initialisation rejects that narrowing. The cast to HRESULT waits until the
        // call.
        uint32_t code;
        const char* name;
    } kCases[] = {
        {0x887601C2, "DDERR_SURFACELOST"},
        {0, "Unknown Direct X error"},
        {0x88760001, "Unknown Direct X error"},
        // One code, several names in the platform's headers: the table's choice.
        {0x8000000A, "DPERR_PENDING"},
        {0x80004001, "E_NOTIMPL"},
        {0x80004005, "E_FAIL"},
        {0x80070057, "E_INVALIDARG"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80040110, "CLASS_E_NOAGGREGATION"},
        {0x80040154, "DIERR_DEVICENOTREG"},
        {0x800401F0, "CO_E_NOTINITIALIZED"},
        {0x80040203, "DIERR_NOTDOWNLOADED"},
        {0x80070005, "E_ACCESSDENIED"},
        {0x800704DF, "DIERR_ALREADYINITIALIZED"},
        {0x88760000u | 380, "DDERR_OUTOFVIDEOMEMORY"},
        {0x88760000u | 761, "D3DERR_SCENE_NOT_IN_SCENE"},
        {0x88770000u | 310, "DPERR_SESSIONLOST"},
        {0x88780000u | 150, "DSERR_BUFFERLOST"},
    };
    // For 0x88760000 | 380 the lookup is made with 0x8876017C. The hex stream only shapes the
    // message printed when a row fails.
    for (const auto& c : kCases)
        EXPECT_STREQ(dx_error_name(HRESULT(c.code)), c.name) << std::hex << c.code;

    // Every result the platform layer gives is named as the layer names it.
    const struct {
        // The platform's own constants feed this table, so a misprinted number in the driver's
        // table shows up here. The last four rows expect E_ names because DirectDraw defines those
        // constants as the general COM codes: DDERR_INVALIDPARAMS is 0x80070057, which the table
        // above ties to E_INVALIDARG.
        HRESULT code;
        const char* name;
    } kLayer[] = {
        {DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS"},
        {DDERR_INVALIDMODE, "DDERR_INVALIDMODE"},
        {DDERR_INVALIDOBJECT, "DDERR_INVALIDOBJECT"},
        {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT"},
        {DDERR_INVALIDRECT, "DDERR_INVALIDRECT"},
        {DDERR_NOCOOPERATIVELEVELSET, "DDERR_NOCOOPERATIVELEVELSET"},
        {DDERR_NOCOLORKEY, "DDERR_NOCOLORKEY"},
        {DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE"},
        {DDERR_NOTFOUND, "DDERR_NOTFOUND"},
        {DDERR_NOZBUFFERHW, "DDERR_NOZBUFFERHW"},
        {DDERR_OUTOFVIDEOMEMORY, "DDERR_OUTOFVIDEOMEMORY"},
        {DDERR_SURFACEALREADYATTACHED, "DDERR_SURFACEALREADYATTACHED"},
        {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY"},
        {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
        {DDERR_SURFACENOTATTACHED, "DDERR_SURFACENOTATTACHED"},
        {DDERR_INVALIDDIRECTDRAWGUID, "DDERR_INVALIDDIRECTDRAWGUID"},
        {DDERR_PRIMARYSURFACEALREADYEXISTS, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
        {DDERR_BLTFASTCANTCLIP, "DDERR_BLTFASTCANTCLIP"},
        {DDERR_EXCLUSIVEMODEALREADYSET, "DDERR_EXCLUSIVEMODEALREADYSET"},
        {DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE"},
        {DDERR_NOTLOCKED, "DDERR_NOTLOCKED"},
        {DDERR_NOTPALETTIZED, "DDERR_NOTPALETTIZED"},
        {DDERR_UNSUPPORTEDMODE, "DDERR_UNSUPPORTEDMODE"},
        {D3DERR_INVALID_DEVICE, "D3DERR_INVALID_DEVICE"},
        {D3DERR_TEXTURE_LOAD_FAILED, "D3DERR_TEXTURE_LOAD_FAILED"},
        {D3DERR_INVALIDPRIMITIVETYPE, "D3DERR_INVALIDPRIMITIVETYPE"},
        {D3DERR_INVALIDVERTEXTYPE, "D3DERR_INVALIDVERTEXTYPE"},
        {D3DERR_SURFACENOTINVIDMEM, "D3DERR_SURFACENOTINVIDMEM"},
        {D3DERR_SCENE_IN_SCENE, "D3DERR_SCENE_IN_SCENE"},
        {D3DERR_SCENE_NOT_IN_SCENE, "D3DERR_SCENE_NOT_IN_SCENE"},
        {D3DERR_VIEWPORTHASNODEVICE, "D3DERR_VIEWPORTHASNODEVICE"},
        {DDERR_INVALIDPARAMS, "E_INVALIDARG"},
        {DDERR_UNSUPPORTED, "E_NOTIMPL"},
        {DDERR_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {DDERR_GENERIC, "E_FAIL"},
    };
    for (const auto& c : kLayer) EXPECT_STREQ(dx_error_name(c.code), c.name);
}

// Walks the whole table rather than picked codes, so a newly added row is checked without touching
// the loop; only the two totals at the end need care.
TEST_F(DxMessages, TableHasOneNamePerCodeInItsFamily) {
    int32_t count = 0;
    const sDx_error_name* table = dx_error_names(&count);
    std::set<uint32_t> codes;
    std::set<std::string> names;
    int32_t sound = 0, input = 0;
    for (int32_t i = 0; i < count; ++i) {
        // insert reports false in its second member when the value was there before, so a repeated
        // code fails at the later row. With two rows for one code, the name reported would hang on
        // search order.
        EXPECT_TRUE(codes.insert(table[i].code).second) << std::hex << table[i].code;
        EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
        std::string name = table[i].name;
        // The upper 16 bits hold the failure bit and the facility: 0x887601C2 >> 16 gives 0x8876,
        // the DirectDraw and Direct3D family.
        uint32_t facility = table[i].code >> 16;
        // Starting from the row's own facility lets names without a listed prefix pass. DIERR_
        // names rely on this, as their codes span several facilities: 0x80040154 and 0x800704DF
        // are both DIERR_.
        uint32_t expected = facility;
        if (name.rfind("DDERR_", 0) == 0 || name.rfind("D3DERR_", 0) == 0) expected = 0x8876;
        if (name.rfind("DSERR_", 0) == 0) expected = 0x8878;
        // DPERR_PENDING is exempt because its code is the general 0x8000000A, not one in the
        // 0x8877 range.
        if (name.rfind("DPERR_", 0) == 0 && name != "DPERR_PENDING") expected = 0x8877;
        EXPECT_EQ(facility, expected) << name;
        sound += name.rfind("DSERR_", 0) == 0;
        input += name.rfind("DIERR_", 0) == 0;
    }
    // These totals pin the DSERR_ and DIERR_ rows. Adding or dropping such a row means changing
    // the number here as well.
    EXPECT_EQ(sound, 10);
    EXPECT_EQ(input, 19);
}

// The first argument chooses whether the name of dxvid.last_result is appended. The result is 0
// either way.
TEST_F(DxMessages, ReportsLogWithAndWithoutTheErrorName) {
    EXPECT_EQ(dxvid_report(0, "Surface lock failed"), 0);
    EXPECT_EQ(LastLog("DXVID"), "Surface lock failed");
    // The suffix comes from this field, not from an argument, so the test sets it by hand before
    // asking for the name.
    dxvid.last_result = DDERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(dxvid_report(1, "Unable to create surface"), 0);
    EXPECT_EQ(LastLog("DXVID"), "Unable to create surface: DDERR_OUTOFVIDEOMEMORY");
    // last_result still holds the video memory error here, which shows that a first argument of 0
    // leaves the name out even when an error is on record.
    EXPECT_EQ(dxvid_report(0, "Unable to find texture format type: %d", 4), 0);
    EXPECT_EQ(LastLog("DXVID"), "Unable to find texture format type: 4");
    // A message longer than the text is cut, the name included, and never overruns it.
    std::string longer(400, 'x');
    // 400 characters come out as 255, and the error name, which would follow them, is lost
    // entirely.
    dxvid_report(1, "%s", longer.c_str());
    EXPECT_EQ(LastLog("DXVID"), std::string(255, 'x'));
    // 250 characters leave room for five more, so ": DDERR_OUTOFVIDEOMEMORY" is cut to ": DDE" and
    // the total is again 255.
    dxvid_report(1, "%s", std::string(250, 'y').c_str());
    EXPECT_EQ(LastLog("DXVID"), std::string(250, 'y') + ": DDE");
}

TEST_F(DxMessages, FatalErrorStopsWithTheText) {
    dxvid.last_result = D3DERR_SCENE_IN_SCENE;
    // StopMessageOf gives an empty optional when the call does not stop, so the ASSERT must come
    // before the text is read.
    std::optional<std::string> message = StopMessageOf(
        [] { dxvid_error(1, "Begin scene failed attempting to render execute buffer"); });
    ASSERT_TRUE(message);
    EXPECT_EQ(*message,
              "Begin scene failed attempting to render execute buffer: D3DERR_SCENE_IN_SCENE");
    message = StopMessageOf([] { dxvid_error(0, "Illegal scene type requested"); });
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "Illegal scene type requested");
    // The fatal text also reaches the log, so it can be read there after the stop.
    EXPECT_EQ(LastLog("DXVID"), "Illegal scene type requested");
}

// Matching ignores case, as "ati" and "ATI128" both install a workaround. "XATI" does not, so a
// card name further inside the text does not count. "S3" gives 0 although "s3riva128" gives 1.
TEST_F(DxMessages, CardNamesChooseTheirWorkaround) {
    const struct {
        const char* text;
        int32_t installed;
    } kCases[] = {{"ati", 1},       {"ATI128", 1},    {"S3", 0},     {"3dlabs", 0},
                  {"PVR2", 0},      {"", 0},          {"matrox", 1}, {"3DFX", 1},
                  {"Rendition", 1}, {"s3riva128", 1}, {"XATI", 0}};
    for (const auto& c : kCases) {
        // Without this reset a hook from an earlier row would survive into a row that installs
        // nothing, and the null check on caps_hook would fail.
        dxvid_reset_for_tests();
        EXPECT_EQ(dxvid_card_quirk(c.text), c.installed) << c.text;
        EXPECT_EQ(dxvid.caps_hook != nullptr, c.installed == 1) << c.text;
    }
    EXPECT_EQ(dxvid_card_quirk(nullptr), 0);
    // A name with nothing to do leaves an earlier workaround in place.
    dxvid_reset_for_tests();
    ASSERT_EQ(dxvid_card_quirk("MATROX"), 1);
    // Keeps the hook itself, so the next check proves it is the same function and not merely that
    // some hook is set.
    tDxvid_caps_hook matrox = dxvid.caps_hook;
    EXPECT_EQ(dxvid_card_quirk("3DLABS"), 0);
    EXPECT_EQ(dxvid.caps_hook, matrox);
    // The texture-format hook of the ATI cards stays when another card's hook replaces theirs.
    ASSERT_EQ(dxvid_card_quirk("ATI"), 1);
    EXPECT_EQ(dxvid_card_quirk("RENDITION"), 1);
    ASSERT_NE(dxvid.texture_format_hook, nullptr);
    DDSURFACEDESC format{};
    format.ddpfPixelFormat.dwFlags = DDPF_RGB;
    // The format has an alpha mask but lacks DDPF_ALPHAPIXELS. The hook is expected to add the
    // flag from the mask.
    format.ddpfPixelFormat.dwRGBAlphaBitMask = 0xF000;
    EXPECT_NE(dxvid.texture_format_hook(&format), 0);
    EXPECT_EQ(format.ddpfPixelFormat.dwFlags, DDPF_RGB | DDPF_ALPHAPIXELS);
    // With a zero alpha mask the hook must leave the flags alone, yet it still returns non-zero,
    // so the return value does not say whether anything changed.
    DDSURFACEDESC opaque{};
    opaque.ddpfPixelFormat.dwFlags = DDPF_RGB;
    EXPECT_NE(dxvid.texture_format_hook(&opaque), 0);
    EXPECT_EQ(opaque.ddpfPixelFormat.dwFlags, DDPF_RGB);
}

}  // namespace
