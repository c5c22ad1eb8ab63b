// The Direct3D half: devices and their rules, scenes, drawing through render states, textures
// and their handles, depth, clears, fog, blending, texture loads and texture memory.
#include <vector>

#include "Platform/Raster.h"
#include "tests/Platform/Direct3D/D3dFixture.h"

namespace {

// A 64 x 64 render target in video memory with a 16-bit depth buffer, the hardware device, a
// viewport over it all and a background material.
class Direct3D : public D3dTest {
  protected:
    // Opens only the DirectDraw and Direct3D objects. The device waits for MakeDevice, so a test
    // can first change the machine profile or choose another device.
    void SetUp() override {
        D3dTest::SetUp();
        *mDd.out() = Open();
        // Open hands over a reference that goes straight into the holder's slot; a failed open
        // leaves null there and stops here.
        ASSERT_TRUE(mDd);
        ASSERT_EQ(mDd->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(mDd->QueryInterface(IID_IDirect3D2, mD3d.vout()), DD_OK);
    }
    void TearDown() override {
        // Objects that use others go first: viewport, material and device, then the surfaces, then
        // the two interfaces that made them. All of it comes before the base class resets the
        // driver.
        mViewport.Reset();
        mMaterial.Reset();
        mDevice.Reset();
        mDepth.Reset();
        mTarget.Reset();
        mD3d.Reset();
        mDd.Reset();
        D3dTest::TearDown();
    }

    // The order matters. The depth buffer is attached before the device is created, which is what
    // turns the depth test on by default, and the viewport is added to the device before it is
    // made current. A failed ASSERT leaves only this helper, not the test that called it.
    void MakeDevice(uint32_t targetMemory = DDSCAPS_VIDEOMEMORY,
                    const GUID& device = IID_IDirect3DHALDevice) {
        DDSURFACEDESC t = Plain(64, 64, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | targetMemory);
        ASSERT_EQ(mDd->CreateSurface(&t, mTarget.out(), nullptr), DD_OK);
        DDSURFACEDESC z = Plain(64, 64, DDSCAPS_ZBUFFER | targetMemory);
        z.dwFlags |= DDSD_ZBUFFERBITDEPTH;
        z.dwZBufferBitDepth = 16;
        ASSERT_EQ(mDd->CreateSurface(&z, mDepth.out(), nullptr), DD_OK);
        ASSERT_EQ(mTarget->AddAttachedSurface(mDepth.get()), DD_OK);
        ASSERT_EQ(mD3d->CreateDevice(device, mTarget.get(), mDevice.out()), D3D_OK);
        ASSERT_EQ(mD3d->CreateViewport(mViewport.out(), nullptr), D3D_OK);
        ASSERT_EQ(mDevice->AddViewport(mViewport.get()), D3D_OK);
        D3DVIEWPORT2 vp{};
        vp.dwSize = sizeof vp;
        vp.dwWidth = 64;
        vp.dwHeight = 64;
        // With dvMinZ left at 0 the viewport takes depths from 0 to 1.
        vp.dvMaxZ = 1.0f;
        ASSERT_EQ(mViewport->SetViewport2(&vp), D3D_OK);
        ASSERT_EQ(mDevice->SetCurrentViewport(mViewport.get()), D3D_OK);
        ASSERT_EQ(mD3d->CreateMaterial(mMaterial.out(), nullptr), D3D_OK);
        Background(0, 0, 0);
    }
    // Sets the colour that later target clears use. The viewport takes a material handle rather
    // than a colour, so the colour travels through the material's diffuse field. It may be called
    // again at any point to change the background.
    void Background(float r, float g, float b) {
        D3DMATERIAL m{};
        m.dwSize = sizeof m;
        m.diffuse = {r, g, b, 1.0f};
        ASSERT_EQ(mMaterial->SetMaterial(&m), D3D_OK);
        D3DMATERIALHANDLE h = 0;
        ASSERT_EQ(mMaterial->GetHandle(mDevice.get(), &h), D3D_OK);
        ASSERT_EQ(mViewport->SetBackground(h), D3D_OK);
    }
    // Asks for the whole target, but the current viewport still limits what is cleared.
    void ClearAll(uint32_t flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) {
        D3DRECT all{0, 0, 64, 64};
        ASSERT_EQ(mViewport->Clear(1, &all, flags), D3D_OK);
    }
    // A square over pixels x0..x1-1, y0..y1-1 as one fan.
    HRESULT Square(int x0, int y0, int x1, int y1, uint32_t colour, float z = 0.5f,
                   uint32_t specular = 0xFF000000, float u1 = 1.0f, float v1 = 1.0f) {
        // The corners run around the square, so the fan gives triangles 0-1-2 and 0-2-3. The
        // positions are already in screen pixels, and the 1.0 after z keeps the texture free of
        // perspective. The default specular has alpha 255, which means no vertex fog.
        D3DTLVERTEX v[4] = {
            {float(x0), float(y0), z, 1.0f, colour, specular, 0, 0},
            {float(x1), float(y0), z, 1.0f, colour, specular, u1, 0},
            {float(x1), float(y1), z, 1.0f, colour, specular, u1, v1},
            {float(x0), float(y1), z, 1.0f, colour, specular, 0, v1},
        };
        // The result is returned rather than asserted, because some tests expect the draw to be
        // refused.
        return mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, v, 4,
                                      D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS);
    }
    void State(D3DRENDERSTATETYPE s, uint32_t v) {
        ASSERT_EQ(mDevice->SetRenderState(s, v), D3D_OK);
    }
    // Render states are 32-bit words, so a float is passed as its bit pattern and not converted:
    // 1.0f becomes 0x3F800000, not 1.
    static uint32_t FloatBits(float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    // Locks the target for each read. The tests do this between BeginScene and EndScene too, so
    // every draw can be checked before the next one covers it.
    uint16_t At(int x, int y) { return Pixel16(mTarget.get(), x, y); }

    cRef<IDirectDraw2> mDd;
    cRef<IDirect3D2> mD3d;
    cRef<IDirectDrawSurface> mTarget, mDepth;
    cRef<IDirect3DDevice2> mDevice;
    cRef<IDirect3DViewport2> mViewport;
    cRef<IDirect3DMaterial2> mMaterial;
};

// Holds copies, so the results do not depend on the callback's pointers staying valid.
struct sSeenDevice {
    GUID guid;
    D3DDEVICEDESC hardware;
};

// The context is the caller's vector. D3DENUMRET_OK asks for the next device, so the vector ends
// up with the full list.
HRESULT CollectDevice(GUID* guid, const char*, const char*, D3DDEVICEDESC* hw, D3DDEVICEDESC*,
                      void* context) {
    static_cast<std::vector<sSeenDevice>*>(context)->push_back({*guid, *hw});
    return D3DENUMRET_OK;
}

HRESULT CollectFormat(DDSURFACEDESC* d, void* context) {
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(d->ddpfPixelFormat);
    return D3DENUMRET_OK;
}

TEST_F(Direct3D, DevicesAndTheirRules) {
    std::vector<sSeenDevice> devices;
    ASSERT_EQ(mD3d->EnumDevices(&CollectDevice, &devices), D3D_OK);
    // The default machine offers the hardware device and no software one.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].guid, IID_IDirect3DHALDevice);
    EXPECT_NE(devices[0].hardware.dwFlags, 0u);

    DDSURFACEDESC sys =
        Plain(16, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
    DDSURFACEDESC plain = Plain(16, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    cRef<IDirectDrawSurface> inSystem, not3d;
    ASSERT_EQ(mDd->CreateSurface(&sys, inSystem.out(), nullptr), DD_OK);
    ASSERT_EQ(mDd->CreateSurface(&plain, not3d.out(), nullptr), DD_OK);
    cRef<IDirect3DDevice2> device;
    // The surface would suit a software device, so the refusal comes from the device id, which
    // this machine does not list.
    EXPECT_EQ(mD3d->CreateDevice(IID_IDirect3DRGBDevice, inSystem.get(), device.out()),
              D3DERR_INVALID_DEVICE);
    // The right device, but the target lies in system memory.
    EXPECT_EQ(mD3d->CreateDevice(IID_IDirect3DHALDevice, inSystem.get(), device.out()),
              D3DERR_SURFACENOTINVIDMEM);
    // In video memory this time, but created without DDSCAPS_3DDEVICE.
    EXPECT_EQ(mD3d->CreateDevice(IID_IDirect3DHALDevice, not3d.get(), device.out()),
              DDERR_INVALIDCAPS);

    MakeDevice();
    cRef<IDirect3DDevice> firstInterface;
    EXPECT_EQ(mDevice->QueryInterface(IID_IDirect3DDevice, firstInterface.vout()), D3D_OK);
    D3DDEVICEDESC hw{}, hel{};
    ASSERT_EQ(mDevice->GetCaps(&hw, &hel), D3D_OK);
    EXPECT_EQ(hw.dcmColorModel, uint32_t(D3DCOLOR_RGB));
    // No flags in the emulation half agrees with the enumeration above, which found no software
    // device.
    EXPECT_EQ(hel.dwFlags, 0u);
    std::vector<DDPIXELFORMAT> formats;
    ASSERT_EQ(mDevice->EnumTextureFormats(&CollectFormat, &formats), D3D_OK);
    // The order is part of the check: first 565, then the format with one alpha bit, then the one
    // with four.
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0].dwRBitMask, 0xF800u);
    EXPECT_EQ(formats[1].dwRGBAlphaBitMask, 0x8000u);
    EXPECT_EQ(formats[2].dwRGBAlphaBitMask, 0xF000u);
    // A depth buffer smaller than the target would be read past its end: refused.
    DDSURFACEDESC small = Plain(8, 8, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
    small.dwFlags |= DDSD_ZBUFFERBITDEPTH;
    small.dwZBufferBitDepth = 16;
    cRef<IDirectDrawSurface> z;
    ASSERT_EQ(mDd->CreateSurface(&small, z.out(), nullptr), DD_OK);
    EXPECT_EQ(inSystem->AddAttachedSurface(z.get()), DDERR_INVALIDPARAMS);
}

TEST_F(Direct3D, SoftwareDeviceDrawsIntoSystemMemory) {
    // The objects from SetUp belong to the default machine, so they are let go and opened again
    // once the new profile is in place.
    mD3d.Reset();
    mDd.Reset();
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_SOFTWARE)));
    *mDd.out() = Open();
    ASSERT_EQ(mDd->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
    DDCAPS driver{}, emulation{};
    ASSERT_EQ(mDd->GetCaps(&driver, &emulation), DD_OK);
    // On this profile the 3D ability moves from the driver's caps to the emulation's, which is why
    // the target and depth buffer below go into system memory.
    EXPECT_FALSE(driver.dwCaps & DDCAPS_3D);
    EXPECT_TRUE(emulation.dwCaps & DDCAPS_3D);
    ASSERT_EQ(mDd->QueryInterface(IID_IDirect3D2, mD3d.vout()), DD_OK);
    MakeDevice(DDSCAPS_SYSTEMMEMORY, IID_IDirect3DRGBDevice);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ClearAll();
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    EXPECT_EQ(At(4, 4), 0xFFFF);
}

TEST_F(Direct3D, ScenesAndDrawPrimitiveChecks) {
    MakeDevice();
    EXPECT_EQ(Square(0, 0, 4, 4, 0xFFFFFFFF), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(mDevice->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    EXPECT_EQ(mDevice->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // Each call below has one wrong argument and an otherwise acceptable set, inside an open
    // scene, so the error code names that argument.
    D3DTLVERTEX v[3] = {};
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DVT_LVERTEX, v, 3, 0),
              D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPRIMITIVETYPE(9), D3DVT_TLVERTEX, v, 3, 0),
              D3DERR_INVALIDPRIMITIVETYPE);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, nullptr, 3, 0),
              DDERR_INVALIDPARAMS);
    // The count has to be refused before any vertex is read, since v holds only three.
    EXPECT_EQ(
        mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DVT_TLVERTEX, v, D3DMAXNUMVERTICES + 1, 0),
        DDERR_INVALIDPARAMS);
    EXPECT_EQ(mDevice->SetRenderState(D3DRENDERSTATETYPE(0), 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(mDevice->SetRenderState(D3DRENDERSTATETYPE(64), 1), DDERR_INVALIDPARAMS);
    DDSURFACEDESC lock{};
    // A locked target refuses drawing. The same call works again after the unlock, which also
    // shows that the refusals above did not end the scene.
    ASSERT_EQ(mTarget->Lock(nullptr, &lock, 0, nullptr), DD_OK);
    EXPECT_EQ(Square(0, 0, 4, 4, 0xFFFFFFFF), DDERR_SURFACEBUSY);
    mTarget->Unlock(lock.lpSurface);
    EXPECT_EQ(Square(0, 0, 4, 4, 0xFFFFFFFF), D3D_OK);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
    uint32_t value = 0;
    ASSERT_EQ(mDevice->GetRenderState(D3DRENDERSTATE_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(value, 1u);  // a depth buffer was attached when the device was made
}

// The steps build on each other: each one relies on the colours and depths that the earlier ones
// left in the target.
TEST_F(Direct3D, ClearDepthAndViewport) {
    MakeDevice();
    Background(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    // Also sets the depth buffer to its farthest value, so the first square passes wherever it
    // lies.
    ClearAll();
    EXPECT_EQ(At(63, 63), 0xF800);
    State(D3DRENDERSTATE_ZENABLE, 1);
    State(D3DRENDERSTATE_ZWRITEENABLE, 1);
    State(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    ASSERT_EQ(Square(0, 0, 16, 16, 0xFF00FF00, 0.3f), D3D_OK);
    // The squares share pixels 8 to 15 in both directions. There 0.6 fails against the stored 0.3
    // and green stays; at (20, 20) only the cleared depth is in the way, so blue is drawn.
    ASSERT_EQ(Square(8, 8, 24, 24, 0xFF0000FF, 0.6f), D3D_OK);  // behind where they overlap
    EXPECT_EQ(At(10, 10), 0x07E0);
    EXPECT_EQ(At(20, 20), 0x001F);
    // Without the depth test the later polygon wins.
    State(D3DRENDERSTATE_ZENABLE, 0);
    ASSERT_EQ(Square(8, 8, 24, 24, 0xFFFFFFFF, 0.9f), D3D_OK);
    EXPECT_EQ(At(10, 10), 0xFFFF);
    // A depth-only clear keeps the colours and lets far polygons in again.
    ClearAll(D3DCLEAR_ZBUFFER);
    EXPECT_EQ(At(10, 10), 0xFFFF);
    State(D3DRENDERSTATE_ZENABLE, 1);
    // At 0.99 this square lies behind everything drawn before, so black can appear only if the
    // depth clear worked.
    ASSERT_EQ(Square(0, 0, 16, 16, 0xFF000000, 0.99f), D3D_OK);
    EXPECT_EQ(At(10, 10), 0x0000);
    // The viewport limits drawing and clearing.
    D3DVIEWPORT2 vp{};
    vp.dwSize = sizeof vp;
    vp.dwX = 32;
    vp.dwY = 32;
    vp.dwWidth = 100;  // past the target: held to it
    vp.dwHeight = 8;
    // The viewport now covers x from 32 to 63, cut from 131, and y from 32 to 39.
    ASSERT_EQ(mViewport->SetViewport2(&vp), D3D_OK);
    Background(0.0f, 0.0f, 1.0f);
    ClearAll();
    // The first point is inside the viewport and turns blue; the second is below it and keeps the
    // red of the first clear.
    EXPECT_EQ(At(40, 35), 0x001F);
    EXPECT_EQ(At(40, 45), 0xF800);
    State(D3DRENDERSTATE_ZENABLE, 0);
    ASSERT_EQ(Square(0, 0, 64, 64, 0xFFFFFFFF), D3D_OK);
    // These three points sit on the edges: row 39 is the last one inside, row 40 the first below,
    // and column 31 the last one to the left.
    EXPECT_EQ(At(63, 39), 0xFFFF);
    EXPECT_EQ(At(63, 40), 0xF800);
    EXPECT_EQ(At(31, 35), 0xF800);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

TEST_F(Direct3D, TexturesHandlesAndColourKeys) {
    MakeDevice();
    // Two texels across a square 8 pixels wide: the first covers x 0 to 3 and the second x 4 to 7.
    // The checks at x = 1 and x = 6 therefore read one texel each.
    DDSURFACEDESC t = Texture(2, 1, d3d_rgb16_format(0xF800, 0x07E0, 0x001F, 0));
    cRef<IDirectDrawSurface> surface, plain;
    ASSERT_EQ(mDd->CreateSurface(&t, surface.out(), nullptr), DD_OK);
    Put16(surface.get(), 0, 0, 0x0000);  // the key
    Put16(surface.get(), 1, 0, 0x07E0);
    // The low and high ends are equal, so only the value 0 is keyed out.
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(surface->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    cRef<IDirect3DTexture2> texture, notTexture;
    ASSERT_EQ(surface->QueryInterface(IID_IDirect3DTexture2, texture.vout()), DD_OK);
    // The same size but without DDSCAPS_TEXTURE, so the surface has no texture interface to give.
    DDSURFACEDESC p = Plain(2, 1, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    ASSERT_EQ(mDd->CreateSurface(&p, plain.out(), nullptr), DD_OK);
    EXPECT_EQ(plain->QueryInterface(IID_IDirect3DTexture2, notTexture.vout()), E_NOINTERFACE);
    D3DTEXTUREHANDLE handle = 0, again = 0;
    ASSERT_EQ(texture->GetHandle(mDevice.get(), &handle), D3D_OK);
    ASSERT_EQ(texture->GetHandle(mDevice.get(), &again), D3D_OK);
    // A handle of 0 means no texture as a render state, so a real one must differ from it. Asking
    // again must give the same handle.
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(handle, again);

    Background(1.0f, 0.0f, 0.0f);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ClearAll();
    State(D3DRENDERSTATE_TEXTUREHANDLE, handle);
    State(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
    State(D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP);
    State(D3DRENDERSTATE_COLORKEYENABLE, 1);
    // White vertices leave the texel colours unchanged when modulated.
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);
    EXPECT_EQ(At(1, 4), 0xF800);  // keyed: the background stays
    EXPECT_EQ(At(6, 4), 0x07E0);
    State(D3DRENDERSTATE_COLORKEYENABLE, 0);
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFFFFFFFF), D3D_OK);
    // With keying off, the black texel is drawn like any other.
    EXPECT_EQ(At(1, 4), 0x0000);
    // Modulated by the vertex colour.
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF808080), D3D_OK);
    // Full green times 0x80 leaves green at 0x80. The expected value goes through raster_pack_565
    // so that it is reduced to 16 bits in the same way.
    EXPECT_EQ(At(6, 4), raster_pack_565(0xFF008000));
    // A released texture's handle draws untextured.
    texture.Reset();
    surface.Reset();
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF0000FF), D3D_OK);
    EXPECT_EQ(At(6, 4), 0x001F);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

TEST_F(Direct3D, VertexFogAndBlending) {
    MakeDevice();
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ClearAll();
    State(D3DRENDERSTATE_FOGENABLE, 1);
    State(D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF);
    // Specular alpha is the fog: 255 none, 0 all fog colour.
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF000000, 0.5f, 0xFF000000), D3D_OK);
    EXPECT_EQ(At(4, 4), 0x0000);
    // The squares in this test all lie at depth 0.5 with the depth test left on; an equal depth
    // passes, so each one covers the last.
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF000000, 0.5f, 0x00000000), D3D_OK);
    EXPECT_EQ(At(4, 4), 0xFFFF);
    State(D3DRENDERSTATE_FOGENABLE, 0);
    // Alpha blending half red over blue.
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF0000FF), D3D_OK);
    State(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    State(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Alpha 0x80 weights the source by 128/255 and the target by 127/255: red 255 becomes 0x80 and
    // the blue beneath becomes 0x7F.
    ASSERT_EQ(Square(0, 0, 8, 8, 0x80FF0000), D3D_OK);
    EXPECT_EQ(At(4, 4), raster_pack_565(0xFF80007F));
    // Additive.
    State(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF00FF00), D3D_OK);
    // Full green is added to a pixel without green. Only that channel is compared, as red and blue
    // still hold the result of the earlier blend.
    EXPECT_EQ(raster_unpack_565(At(4, 4)) & 0x00FF00, 0x00FF00u);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

TEST_F(Direct3D, TableFogOnItsProfile) {
    mD3d.Reset();
    mDd.Reset();
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_TABLE_FOG)));
    *mDd.out() = Open();
    ASSERT_EQ(mDd->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(mDd->QueryInterface(IID_IDirect3D2, mD3d.vout()), DD_OK);
    MakeDevice();
    D3DDEVICEDESC hw{};
    mDevice->GetCaps(&hw, nullptr);
    // This profile has table fog in place of vertex fog, so the fog follows each pixel's depth and
    // not the specular alpha.
    EXPECT_TRUE(hw.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE);
    EXPECT_FALSE(hw.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX);
    ASSERT_EQ(mDevice->BeginScene(), D3D_OK);
    ClearAll();
    State(D3DRENDERSTATE_FOGENABLE, 1);
    State(D3DRENDERSTATE_FOGCOLOR, 0x00FFFFFF);
    // Linear fog is absent up to the start, complete from the end on, and even in between: with
    // 0.2 and 0.6, a depth of 0.4 would be half fogged. The depths 0.1 and 0.7 below lie outside
    // the range, so the results are exact.
    State(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    State(D3DRENDERSTATE_FOGTABLESTART, FloatBits(0.2f));
    State(D3DRENDERSTATE_FOGTABLEEND, FloatBits(0.6f));
    // The second square lies behind the first and would be hidden by the depth test.
    State(D3DRENDERSTATE_ZENABLE, 0);
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF000000, 0.1f), D3D_OK);
    EXPECT_EQ(At(4, 4), 0x0000);
    ASSERT_EQ(Square(0, 0, 8, 8, 0xFF000000, 0.7f), D3D_OK);
    EXPECT_EQ(At(4, 4), 0xFFFF);
    ASSERT_EQ(mDevice->EndScene(), D3D_OK);
}

TEST_F(Direct3D, TextureLoadAndTextureMemory) {
    // This test loads textures without a device, so mD3d stays empty from here on.
    mD3d.Reset();
    mDd.Reset();
    ASSERT_TRUE(d3d_set_profile(d3d_make_profile(D3D_PROFILE_TINY_VIDEO)));
    *mDd.out() = Open();
    ASSERT_EQ(mDd->SetCooperativeLevel(mWindow, DDSCL_NORMAL), DD_OK);
    DDPIXELFORMAT pf = d3d_rgb16_format(0xF800, 0x07E0, 0x001F, 0);
    // A mip chain of 8 x 8 and 4 x 4 in system memory, and its copy in video memory.
    DDSURFACEDESC chain =
        Texture(8, 8, pf, DDSCAPS_SYSTEMMEMORY | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    chain.dwFlags |= DDSD_MIPMAPCOUNT;
    chain.dwMipMapCount = 2;
    cRef<IDirectDrawSurface> source, copy, level1, copyLevel1;
    ASSERT_EQ(mDd->CreateSurface(&chain, source.out(), nullptr), DD_OK);
    DDSURFACEDESC video = chain;
    // The caps are replaced as a whole because system and video memory exclude each other; size,
    // format and level count carry over from the system chain.
    video.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_MIPMAP |
                           DDSCAPS_COMPLEX | DDSCAPS_ALLOCONLOAD;
    ASSERT_EQ(mDd->CreateSurface(&video, copy.out(), nullptr), DD_OK);
    DDSCAPS mip{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
    // Gives the next smaller level, with a reference of its own that the holder must release.
    ASSERT_EQ(source->GetAttachedSurface(&mip, level1.out()), DD_OK);
    ASSERT_EQ(copy->GetAttachedSurface(&mip, copyLevel1.out()), DD_OK);
    DDSURFACEDESC d{};
    level1->GetSurfaceDesc(&d);
    EXPECT_EQ(d.dwWidth, 4u);
    // Each level gets its own value, so a load that skips the smaller level or mixes the two up is
    // noticed.
    Fill16(source.get(), 0x1111);
    Fill16(level1.get(), 0x2222);
    cRef<IDirect3DTexture2> from, to;
    ASSERT_EQ(source->QueryInterface(IID_IDirect3DTexture2, from.vout()), DD_OK);
    ASSERT_EQ(copy->QueryInterface(IID_IDirect3DTexture2, to.vout()), DD_OK);
    ASSERT_EQ(to->Load(from.get()), D3D_OK);
    // The far corner of each level is read, which a copy that stops early would miss.
    EXPECT_EQ(Pixel16(copy.get(), 7, 7), 0x1111);
    EXPECT_EQ(Pixel16(copyLevel1.get(), 3, 3), 0x2222);
    // A texture of another size is not loaded from.
    DDSURFACEDESC odd = Texture(16, 8, pf);
    cRef<IDirectDrawSurface> oddSurface;
    cRef<IDirect3DTexture2> oddTexture;
    ASSERT_EQ(mDd->CreateSurface(&odd, oddSurface.out(), nullptr), DD_OK);
    ASSERT_EQ(oddSurface->QueryInterface(IID_IDirect3DTexture2, oddTexture.vout()), DD_OK);
    // The source is 16 x 8 and the destination 8 x 8; the load fails instead of scaling or
    // cropping.
    EXPECT_EQ(to->Load(oddTexture.get()), D3DERR_TEXTURE_LOAD_FAILED);

    // 64 KB of texture memory: 32 KB textures fit twice (the chain above took 160 bytes).
    DDSCAPS textures{DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY};
    uint32_t total = 0, free = 0;
    ASSERT_EQ(mDd->GetAvailableVidMem(&textures, &total, &free), DD_OK);
    EXPECT_EQ(total, 64u << 10);
    // The two levels take 8 * 8 * 2 = 128 and 4 * 4 * 2 = 32 bytes. The source chain and the odd
    // texture are in system memory and do not count.
    EXPECT_EQ(free, total - 160);
    DDSURFACEDESC big = Texture(128, 128, pf, DDSCAPS_VIDEOMEMORY);
    cRef<IDirectDrawSurface> a, b;
    ASSERT_EQ(mDd->CreateSurface(&big, a.out(), nullptr), DD_OK);
    // After the first big texture 65536 - 160 - 32768 = 32608 bytes are left, just short of the
    // 32768 this one needs.
    EXPECT_EQ(mDd->CreateSurface(&big, b.out(), nullptr), DDERR_OUTOFVIDEOMEMORY);
    // The top surface, its second level and the texture interface each hold a reference to the
    // video chain, so all three are dropped. That returns the 160 bytes and leaves exactly the
    // 32768 that the last texture needs.
    copy.Reset();
    copyLevel1.Reset();
    to.Reset();
    ASSERT_EQ(mDd->CreateSurface(&big, b.out(), nullptr), DD_OK);
}

}  // namespace
