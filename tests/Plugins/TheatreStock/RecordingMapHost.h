/*
 * Turns what the map asks of its host into plain strings that a test can compare whole. Most
 * set-up and update calls pass their arguments through N, Hex and V to Note, which appends one
 * string to calls. Folder setters go through Swap, which also remembers the folder now set, while
 * opening and closing only feed a count and the list closed. Queries answer from fields a test
 * sets beforehand. Since calls keeps growing, a test clears it just before the step it wants to
 * check.
 */
#pragma once
// A host for the map's tests: real data files under a temporary folder, every world set-up call
// the map makes noted in order as "Name(arguments)", folder handles that are only names, a
// terrain whose height and ground texture the test sets, and a matrix stack that turns vectors
// by the heading alone (enough to see the wind and the spawn offset turn).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Include/EngineHandles.h"
#include "tests/support/FakeCodedFiles.h"
#include "tests/support/FakeServices.h"

// Folder handles point to strings owned by this object, so the host has to outlive the map and
// whatever else holds a folder from it.
class cRecordingMapHost : public cFilesHost {
  public:
    // Names are freed only here and not in CloseFolder, so a handle that was already closed can
    // still be named in a later call.
    ~cRecordingMapHost() override {
        for (std::string* name : mFolderNames) delete name;
    }

    // ---- What the test sets
    std::function<int32_t(int32_t x, int32_t z)> height = [](int32_t, int32_t) { return 0; };
    std::function<int32_t(int32_t x, int32_t z)> textureId = [](int32_t, int32_t) { return 0; };
    int32_t tileSize = 1024;
    bool sessionHost = true;
    int32_t localUser = 1;
    // These pointers are not owned and stay null until a test sets them. What a test puts here
    // must live as long as the map may ask for it.
    cIWorldService* worldService = nullptr;
    cINetworker* networker = nullptr;
    cIPluginLoader* loader = nullptr;
    cIGame* game = nullptr;
    cIFrontEnd* frontEnd = nullptr;
    cIOccupant* playerOccupant = nullptr;

    // ---- What the map did
    std::vector<std::string> calls;
    std::vector<std::string> closed;  // names of the folders closed
    // Each CloseFolder counts, whichever handle it gets, null included. Three opens and two closes
    // give 1, and 0 means as many closes as opens.
    int OpenFolders() const { return mOpened - int(closed.size()); }

    cIWorldService* GetWorldService() override { return worldService; }
    cINetworker* GetNetworker() override { return networker; }
    cIPluginLoader* GetPluginLoader() override { return loader; }
    cIGame* GetGame() override { return game; }
    cIFrontEnd* GetFrontEnd() override { return frontEnd; }
    cIOccupant* GetPlayerOccupant() override { return playerOccupant; }
    bool IsSessionHost() override { return sessionHost; }
    int32_t GetLocalUserId() override { return localUser; }

    // Not counted as an open, so closing this handle would leave OpenFolders one too low.
    sFolder* GetCurrentPath(int32_t) override { return Folder("<cwd>"); }
    // Opening the same name twice gives two handles, and each needs its own close. The base is not
    // part of the recorded name, so a test sees exactly what the map passed as name.
    sFolder* OpenFolder(const char* name, sFolder* base, int32_t) override {
        ++mOpened;
        sFolder* folder = Folder(name ? name : "");
        (void)base;
        return folder;
    }
    void CloseFolder(sFolder* folder) override { closed.push_back(NameOf(folder)); }
    std::string NameOf(sFolder* folder) const {
        return folder ? *reinterpret_cast<std::string*>(folder) : "null";
    }

    void SetStateMask(uint32_t mask) override { Note("SetStateMask", {Hex(mask)}); }
    // Bits 0 and 2 are set, so a test can tell which bits the map kept and which it changed in the
    // mask it sets afterwards.
    uint32_t GetStateMask() override { return 0x0005; }
    void ResetLighting() override { Note("ResetLighting", {}); }
    void SetLensFlare(int32_t kind, int32_t count) override {
        Note("SetLensFlare", {N(kind), N(count)});
    }
    void EnableLensFlare(bool on) override { Note("EnableLensFlare", {N(on)}); }
    vertex_light_fn GetDefaultVertexLighting() override { return nullptr; }
    edge_light_fn GetDefaultPolygonLighting() override { return nullptr; }
    // Only the name is noted, because a function's address has no fixed text that a test could
    // expect.
    void SetVertexLighting(vertex_light_fn) override { Note("SetVertexLighting", {}); }
    void SetPolygonLighting(edge_light_fn) override { Note("SetPolygonLighting", {}); }
    void SetViewDepth(int32_t depth) override { Note("SetViewDepth", {N(depth)}); }
    void SetNearZ(int32_t depth) override { Note("SetNearZ", {N(depth)}); }
    void SetFarZ(int32_t depth) override { Note("SetFarZ", {N(depth)}); }
    void SetTerrainColour(sColour c) override { Note("SetTerrainColour", {Hex(ColourToArgb(c))}); }
    sFolder* SetTerrainFolder(sFolder* f) override {
        return Swap("SetTerrainFolder", f, &mTerrain);
    }
    sFolder* SetGroundShapeFolder(sFolder* f) override {
        return Swap("SetGroundShapeFolder", f, &mGroundShape);
    }
    sFolder* SetTextureFolder(sFolder* f) override {
        return Swap("SetTextureFolder", f, &mTexture);
    }
    sFolder* SetShapeFolder(sFolder* f) override { return Swap("SetShapeFolder", f, &mShape); }
    sFolder* SetShapeTextureFolder(sFolder* f) override {
        return Swap("SetShapeTextureFolder", f, &mShapeTexture);
    }
    void SetupTerrain() override { Note("SetupTerrain", {}); }
    void SetupGround(const sVector* p) override { Note("SetupGround", {V(p)}); }
    void UpdateTerrain(const sVector* p) override { Note("UpdateTerrain", {V(p)}); }
    void UpdateSky(const sVector* p) override { Note("UpdateSky", {V(p)}); }
    void UpdateSun(const sVector* p) override { Note("UpdateSun", {V(p)}); }
    void SetSkyAbove(int32_t height, int32_t shift, const char* name, bool on) override {
        Note("SetSkyAbove", {N(height), N(shift), name, N(on)});
    }
    void SetSkyTexture(const char* name) override { Note("SetSkyTexture", {name}); }
    void SetHorizonColour(sColour c) override { Note("SetHorizonColour", {Hex(ColourToArgb(c))}); }
    bool ShowSky(bool on) override {
        Note("ShowSky", {N(on)});
        return false;
    }
    void ApplyHorizonColours(int32_t) override { Note("ApplyHorizonColours", {}); }
    void SetFogColour(sColour c) override { Note("SetFogColour", {Hex(ColourToArgb(c))}); }
    void SetClearColour(sColour c) override { Note("SetClearColour", {Hex(ColourToArgb(c))}); }
    void SetFog(int32_t kind, sColour c, int32_t start, int32_t end, int32_t minimum) override {
        Note("SetFog", {N(kind), Hex(ColourToArgb(c)), N(start), N(end), N(minimum)});
    }
    void SetSkyColour(sColour c, int32_t start, int32_t end, int32_t minimum, bool on) override {
        Note("SetSkyColour", {Hex(ColourToArgb(c)), N(start), N(end), N(minimum), N(on)});
    }
    int32_t SetLightingMode(int32_t mode) override {
        Note("SetLightingMode", {N(mode)});
        return 0;
    }
    void SetSunDirection(int32_t pitch, int32_t heading) override {
        Note("SetSunDirection", {N(pitch), N(heading)});
    }
    void SetSunColour(sColour c) override { Note("SetSunColour", {Hex(ColourToArgb(c))}); }
    void SetupSun(int32_t size, int32_t distance, const char* name) override {
        Note("SetupSun", {N(size), N(distance), name});
    }
    bool SetTerrainDetail(int32_t a, int32_t b, int32_t c, int32_t d, bool now) override {
        Note("SetTerrainDetail", {N(a), N(b), N(c), N(d), N(now)});
        return true;
    }
    // The map gets null instead of a sky element, so a test judges the sky by the noted arguments
    // alone.
    sView_element* CreateSky(int32_t base, int32_t top, int32_t cell, int32_t cells, int32_t repeat,
                             const char* name, int32_t dx, int32_t dz) override {
        Note("CreateSky", {N(base), N(top), N(cell), N(cells), N(repeat), name, N(dx), N(dz)});
        return nullptr;
    }
    void FreeSun() override { Note("FreeSun", {}); }
    void FreeTerrain() override { Note("FreeTerrain", {}); }
    void FreeSky(bool all) override { Note("FreeSky", {N(all)}); }

    int32_t GetTerrainHeight(int32_t x, int32_t z, uint32_t) override { return height(x, z); }
    int32_t GetGroundTextureId(int32_t x, int32_t z) override { return textureId(x, z); }
    int32_t GetTerrainTileSize() override { return tileSize; }

    // The matrix holds the heading only; the inverse turn is the one every test expects of a
    // heading: (0, 0, L) becomes (L sin h, 0, L cos h).
    sMatrix* MatrixFromAngles(sMatrix* m, const sAspect* a) override {
        *m = sMatrix{};
        // This cell carries the raw heading and not a cosine, so the result makes sense only to
        // PushMatrix below.
        m->r[0] = a->heading;
        return m;
    }
    // A null matrix counts as heading 0, which turns nothing.
    void PushMatrix(const sMatrix* m) override { mStack.push_back(m ? m->r[0] : 0); }
    void PopMatrix() override {
        if (!mStack.empty()) mStack.pop_back();
    }
    void RotateVectorInverse(const sVector* in, sVector* out) override {
        // A full circle is 65536 units, so 16384 is a quarter turn and takes (0, 0, 1024) to
        // (1024, 0, 0). Only the heading pushed last counts; the stacked ones are not added up.
        const double h = (mStack.empty() ? 0 : mStack.back()) * (2 * M_PI / 65536.0);
        const double x = in->x, z = in->z;
        // The result is built apart and stored afterwards, so in and out may be the same vector.
        // Rounding goes to the nearest whole unit, not towards zero.
        const sVector turned{int32_t(std::lround(x * std::cos(h) + z * std::sin(h))), in->y,
                             int32_t(std::lround(-x * std::sin(h) + z * std::cos(h)))};
        *out = turned;
    }

    // Only the calls whose name is listed.
    std::vector<std::string> CallsNamed(std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            for (const char* name : names) {
                // The bracket closes the name, so asking for SetFog does not also bring
                // SetFogColour.
                if (call.rfind(std::string(name) + "(", 0) == 0) out.push_back(call);
            }
        }
        return out;
    }

  private:
    // Flags come through here too and read as 1 or 0.
    static std::string N(int64_t v) { return std::to_string(v); }
    static std::string Hex(uint32_t v) {
        char text[16];
        // Padding to eight digits keeps the text fixed in length: 0x2001 reads 00002001, which
        // with its null takes 9 of the 16 characters.
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }
    static std::string V(const sVector* p) {
        return p ? N(p->x) + " " + N(p->y) + " " + N(p->z) : "null";
    }
    // The form is name(a,b), with commas and no spaces. Tests compare whole strings, so any change
    // of form here breaks their expected lists. Text arguments become std::string on the way in,
    // so a name passed by the map must not be null.
    void Note(const char* name, std::initializer_list<std::string> args) {
        std::string call = std::string(name) + "(";
        bool first = true;
        for (const std::string& arg : args) {
            if (!first) call += ",";
            call += arg;
            first = false;
        }
        calls.push_back(call + ")");
    }
    sFolder* Folder(const std::string& name) {
        // Each name has its own heap block, so the handles stay valid when the vector grows and
        // moves its pointers.
        mFolderNames.push_back(new std::string(name));
        return reinterpret_cast<sFolder*>(mFolderNames.back());
    }
    sFolder* Swap(const char* name, sFolder* folder, sFolder** slot) {
        Note(name, {NameOf(folder)});
        // The folder set before goes back to the caller, which lets the map restore it later: with
        // H in the slot, swapping in SKY returns H.
        sFolder* previous = *slot;
        *slot = folder;
        return previous;
    }

    std::vector<std::string*> mFolderNames;
    std::vector<int32_t> mStack;
    int mOpened = 0;
    // The slots start out null, so the first swap in each returns null. That is why the sun's
    // set-up ends by setting both shape folders to null.
    sFolder* mTerrain = nullptr;
    sFolder* mGroundShape = nullptr;
    sFolder* mTexture = nullptr;
    sFolder* mShape = nullptr;
    sFolder* mShapeTexture = nullptr;
};
