#pragma once
// SimHost: the one application object. It fills the engine's hooks, owns every plug-in service
// the host keeps, answers service look-ups by interface id and is the host interface every
// plug-in receives. The engine makes it through simhost_register() and destroys it from its
// exit hook; a plug-in's Release never destroys it.
//
// The host operations are spread over the HostOps*.cpp files, one file per family. Operations
// whose engine routine is not written yet give a safe default; each family keeps them together
// in one marked place.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Include/cISimHost.h"
#include "SimHost/CommandWords.h"
#include "SimHost/FatalMessage.h"
#include "SimHost/FrameFlow.h"
#include "SimHost/HostServices.h"
#include "SimHost/LoadThread.h"
#include "SimHost/WorldRoutines.h"

class cIEffectsService;
class cISoundListener;
class cISoundService;
class cIWindowManager;

// Where the host writes its profile when the run ends.
inline constexpr const char* kProfileReportFile = "C:\\PROFILE.TXT";

class SimHost : public cISimHost {
  public:
    // `workFolder` is the folder the host's relative names are taken below (the options files,
    // "System", "Plugins", "log"); empty: the working folder.
    explicit SimHost(const std::filesystem::path& workFolder = {});
    ~SimHost() override;
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // The object answers the ids of the services it keeps; a service not there (yet) gives 0
    // and null, like an id it does not know. No reference is added.
    int32_t QueryInterface(const GUID& id, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;  // never below 0, and never destroys the host
    GUID GetGUID() override { return mGUID; }
    float GetVersion() override { return mVersion; }
    bool WinProc(uint32_t, uint32_t, void*) override { return false; }

    // Application and game flow.
    int32_t OnCommandOption(const char* text) override;
    int32_t OnCommandWord(const char* word) override;
    bool CommandValueDue() const { return mWords.ValueDue(); }
    int32_t OnEngineSetup() override;
    void OnGraphicsSetup() override;
    int32_t OnGraphicsStart() override;
    void OnExit() override;
    void OnIdle() override;
    void AppFrame() override;
    void RunModalQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId,
                       int32_t* answer) override;
    void QuitWithMessage(int32_t titleTextId, int32_t bodyTextId) override;
    void ShowStartupText(int32_t textId) override;
    void HideStartupText() override;
    void ExitLoadThread() override;
    cIPluginLoader* GetPluginLoader() override;
    cIPlugin* GetFrontEndFactory() override;
    cIFrontEnd* GetFrontEnd() override;
    cIPlugin* GetTextBankFactory() override;
    cITextBank* GetTextBank() override;
    cIPlugin* GetPhraseBookFactory() override;
    cISentenceBuilder* GetPhraseBook() override;
    cIPlugin* GetNetPlayerRegistryFactory() override;
    cINetPlayerRegistry* GetNetPlayerRegistry() override;
    cIPlugin* GetWorldFactory() override;
    cIWorldService* GetWorldService() override;

    // The host's own arrays: do not free them.
    cIOccupantFactory** GetOccupantFactories(int32_t* count) override;
    cIOccupantFactory** GetFlyableFactories(int32_t* count) override;
    cIOccupant* GetPlayerOccupant() override;
    cILocalUser* GetLocalUser() override;
    void SetLocalUser(cILocalUser* user) override;
    cIGameModeFactory** GetGameModeFactories(int32_t* count) override;
    int32_t GetSelectedGameMode() override;
    void SetSelectedGameMode(int32_t index) override;
    cIGame* GetGame() override;
    cINetworkerFactory** GetNetworkerFactories(int32_t* count) override;
    int32_t GetSelectedNetworker() override;
    void SetSelectedNetworker(int32_t index) override;
    cINetworker* GetNetworker() override;
    cIMapFactory** GetMapFactories(int32_t* count) override;
    void GetSelectedMap(int32_t* index, std::string* name, bool* flag) override;
    void SetSelectedMap(int32_t index, const std::string& name, bool flag) override;
    cIMap* GetMap() override;
    int32_t LoadPlugins() override;
    void OnKeyDown(int32_t key) override;
    bool IsLoading() override;
    void SetLensFlare(int32_t kind, int32_t count) override;
    void EnableLensFlare(bool on) override;
    void SetAutoFlip(bool on) override;
    bool GetAutoFlip() override;
    int32_t GetLocalUserId() override;
    void Reserved56(int32_t value) override;
    bool GetKeyToggle() override;
    void SetKeyToggle(bool on) override;

    // Surfaces, utilities, input state and files.
    int32_t LockSurface(sSurface* surface, sLock_record* lock) override;
    int32_t UnlockSurface(sLock_record* lock) override;
    int32_t ReadPixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                       sColour* colours) override;
    int32_t WritePixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                        const sColour* colours) override;
    void ClearSurfaceRect(sSurface* surface, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1) override;
    void Checkpoint(const char* text) override;
    void DrawRotatedLine(sColour colour, int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, float angleDegrees) override;
    int32_t RotateVector2D(const int32_t* in2, int32_t* out2, int32_t angle) override;
    void RotatePoint2D(int32_t angleAu, int32_t* point2) override;
    bool Reserved68() override;
    void SetUserFlag(bool on) override;
    bool GetUserFlag() override;
    void SetTextEntry(bool on) override;
    bool GetTextEntry() override;
    cINetEventSink* GetNetEventSink() override;
    bool IsGameRunning() override;
    void SetGameRunning(bool on) override;
    cIOccupantFactory* FindOccupantFactory(const char* name) override;
    bool IsSessionHost() override;
    void SetDepthBuffer(bool on) override;
    bool GetDepthBuffer() override;
    cProfiler* GetProfiler() override;
    void ProfileBegin(const char* name) override;
    void ProfileEnd(const char* name) override;
    int32_t ProfileTime(const char* name) override;
    void ProfileReport(const char* fileName) override;
    bool GetCheatMode() override;
    void Reserved86(int32_t value) override;
    cICodedTextFile* GetCodedFileService() override;
    FILE* FileOpen(const char* name, const char* mode) override;
    long FileTell(FILE* stream) override;
    int FileClose(FILE* stream) override;
    size_t FileRead(void* buffer, size_t size, size_t count, FILE* stream) override;
    char* FileGets(char* buffer, int size, FILE* stream) override;
    int FilePuts(const char* text, FILE* stream) override;
    VANTOREL_PRINTF(3, 4) int FilePrintf(FILE* stream, const char* format, ...) override;
    VANTOREL_SCANF(3, 4) int FileScanf(FILE* stream, const char* format, ...) override;
    bool Reserved96() override;
    void Reserved97(int32_t value) override;
    const char* const* GetCommandWords(int32_t* count) override;
    bool GetPlayerSoundOff() override;
    void SetPlayerSoundOff(bool on) override;
    bool SetCursorVisible(bool on) override;
    bool GetCursorVisible(bool* visible) override;
    void* GetEngineWindow() override;

    // Time, quit and fatal errors.
    int32_t GetTime() override;
    float GetFrameSeconds() override;
    int32_t GetFrameTicks() override;
    void RequestQuit(int32_t value) override;
    int32_t IsQuitRequested() override;
    int32_t GetFrameRate() override;
    void FatalError(const char* text) override;
    void DestroyList(sList_node* list) override;

    // Matrices, 2-D drawing, display and views.
    sMatrix* MatrixFromAngles(sMatrix* matrix, const sAspect* angles) override;
    void MatrixRotateX(sMatrix* matrix, int32_t angle) override;
    void MatrixRotateY(sMatrix* matrix, int32_t angle) override;
    void MatrixRotateZ(sMatrix* matrix, int32_t angle) override;
    void MatrixRotateAngles(sMatrix* matrix, const sAspect* angles) override;
    void MatrixMultiply(const sMatrix* a, const sMatrix* b, sMatrix* out) override;
    void MatrixOrthonormalise(sMatrix* matrix) override;
    sMatrix* MatrixIdentity(sMatrix* out) override;
    void Reserved120(int32_t value) override;
    int32_t LoadSurfaceImage(sSurface* surface, sImage_descriptor* image) override;
    void SetViewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1) override;
    void BlitSurface(sSurface* source, sSurface* target, int32_t x, int32_t y,
                     int32_t mode) override;
    sSurface* GetScreenSurface() override;
    void BlitRect(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                  sSurface* target, int32_t targetX, int32_t targetY, int32_t flags) override;
    void StretchBlit(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                     sSurface* target, int32_t targetX, int32_t targetY, int32_t targetWidth,
                     int32_t targetHeight) override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) override;
    void DrawHLine(int32_t x0, int32_t x1, int32_t y, sColour colour) override;
    void DrawVLine(int32_t y0, int32_t y1, int32_t x, sColour colour) override;
    int32_t Atan2(int32_t a, int32_t b) override;
    bool MatrixToAngles(const sMatrix* matrix, sAspect* out) override;
    int32_t VectorToAngles(const sVector* vector, sAspect* out) override;
    int32_t GetScreenHeight() override;
    void SetScreenHeight(int32_t height) override;
    int32_t GetScreenWidth() override;
    void SetScreenWidth(int32_t width) override;
    const sClip_rect* GetClipRect() override;
    void DrawCircle(int32_t x, int32_t y, int32_t radius, sColour colour) override;
    void DrawPoint(int32_t x, int32_t y, sColour colour) override;
    use_texture_prim_fn GetUseTexturePrim() override;
    void FreeSurface(sSurface* surface) override;
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) override;
    void RotateVector(const sVector* in, sVector* out) override;
    state_bit_prim_fn GetStateBitPrim() override;
    void RotateVectorInverse(const sVector* in, sVector* out) override;
    sMatrix* MatrixTranspose(const sMatrix* source, sMatrix* target) override;
    unlock_prim_fn GetUnlockPrim() override;
    lock_prim_fn GetLockPrim() override;
    sMatrix* GetTopMatrix() override;
    void SetMatrixOffset(int32_t x, int32_t y, int32_t z) override;
    int32_t GetNearZ() override;
    void SetNearZ(int32_t depth) override;
    int32_t GetFarZ() override;
    void SetFarZ(int32_t depth) override;
    int32_t GetLodShift() override;
    void SetLodShift(int32_t shift) override;
    int32_t GetDepthShift() override;
    void SetDepthShift(int32_t shift) override;
    int32_t* GetSideClipPlane() override;
    void SetSideClipPlane(const int32_t* plane3) override;
    int32_t* GetVerticalClipPlane() override;
    void SetVerticalClipPlane(const int32_t* plane3) override;
    sVector* GetViewerPosition() override;
    sMatrix* GetViewerMatrix() override;
    int32_t DrawShapeElement(sView_element* element, int32_t viewDepth,
                             int32_t viewRadius) override;
    void FlipScreen() override;
    void SelectDrawBuffer(bool front) override;
    uint32_t GetDisplayFlags() override;
    void SetDisplayFlags(uint32_t flags) override;
    poly3d_prim_fn GetPolygonPrim() override;
    int32_t DistanceFromAxis(const sVector* origin, const sMatrix* orientation, sVector* point,
                             int32_t range) override;
    void MoveViewer(const sMatrix* matrix, const sVector* position) override;
    void RenderView() override;
    void SetViewDepth(int32_t depth) override;
    void SetStateMask(uint32_t mask) override;
    uint32_t GetStateMask() override;
    sColour* GetFogColour() override;
    sColour GetClearColour() override;
    void SetClearColour(sColour colour) override;
    void SetPolygonLighting(edge_light_fn routine) override;
    edge_light_fn GetDefaultPolygonLighting() override;
    void SetVertexLighting(vertex_light_fn routine) override;
    vertex_light_fn GetDefaultVertexLighting() override;
    void ResetLighting() override;
    int32_t SetLightingMode(int32_t mode) override;
    int32_t AlwaysTrue() override;
    int32_t TransformPoint(const sVector* point, sVector* out) override;
    void PushMatrix(const sMatrix* matrix) override;
    void PopMatrix() override;
    uint32_t GetDeviceCaps() override;
    void SetDeviceCaps(uint32_t caps) override;
    void ClearScreenBuffers(sColour colour) override;
    void SetPostRenderCallback(post_render_fn routine) override;
    void SetScreenMode(const sDisplay_mode* mode) override;
    sDisplay_mode* GetScreenModeRecord() override;
    void SetScreenModeRecord(const sDisplay_mode* mode) override;
    void ConcatMatrix(const sMatrix* matrix) override;
    int32_t CollideShapeRay(sView_element* element, const sVector* start, const sVector* direction,
                            int32_t maxDistance, sVector* hit, sVector* normal,
                            int32_t firstHit) override;
    void NormaliseVector(sVector* vector) override;
    void ProjectPoint(int32_t a, int32_t b, int32_t* screenX, int32_t* screenY) override;
    void ProjectDirection(sView_point* point) override;
    sShape_def* CopyShape(sShape_def* shape, bool wholeChain, bool polygons) override;
    int32_t SetRenderMode(int32_t mode) override;
    void GetTextureFilter(int32_t* mag, int32_t* min) override;
    void SetTextureFilter(int32_t mag, int32_t min) override;

    // Sky, sun, fog and terrain.
    sView_element* CreateSky(int32_t base, int32_t top, int32_t cellSize, int32_t cells,
                             int32_t repeat, const char* textureName, int32_t driftX,
                             int32_t driftZ) override;
    void SetSkyTexture(const char* name) override;
    void SetSkyAbove(int32_t height, int32_t growthShift, const char* textureName,
                     bool on) override;
    void SetSkyColour(sColour colour, int32_t fogStart, int32_t fogEnd, int32_t fogMinimum,
                      bool on) override;
    void SetSunDirection(int32_t pitch, int32_t heading) override;
    void SetSunColour(sColour colour) override;
    void SetTerrainColour(sColour colour) override;
    void SetHorizonColour(sColour colour) override;
    bool ShowSky(bool on) override;
    void ApplyHorizonColours(int32_t value) override;
    void SetupTerrain() override;
    void SetFog(int32_t kind, sColour colour, int32_t start, int32_t end, int32_t minimum) override;
    void SetupSun(int32_t size, int32_t distance, const char* name) override;
    void FreeSun() override;

    // Each folder setter returns the previous folder.
    sFolder* SetGroundShapeFolder(sFolder* folder) override;
    sFolder* SetTextureFolder(sFolder* folder) override;
    sFolder* SetTerrainFolder(sFolder* folder) override;
    void SetupGround(const sVector* position) override;
    void SetFogColour(sColour colour) override;
    void UpdateSkyBackground(const sVector* viewer) override;
    void UpdateTerrain(const sVector* position) override;
    void UpdateSky(const sVector* position) override;
    void UpdateSun(const sVector* position) override;
    int32_t FastGetTerrainHeight(int32_t x, int32_t z) override;
    int32_t GetTerrainInfo(int32_t x, int32_t z, int32_t flag, sVector* normal) override;
    int32_t GetTerrainHeight(int32_t x, int32_t z, uint32_t skipId) override;
    int32_t GetGroundTextureId(int32_t x, int32_t z) override;
    void FreeTerrain() override;
    void FreeSky(bool removeElements) override;
    bool SetTerrainDetail(int32_t ring0, int32_t ring1, int32_t ring2, int32_t ring3,
                          bool rebuildNow) override;
    int32_t GetTerrainTileSize() override;

    // Input, fonts and text.
    bool IsKeyDown(int32_t code) override;
    sFolder* GetCurrentPath(int32_t ignored) override;
    void DrawText(const char* text, int32_t x, int32_t y, sColour colour) override;
    void GetTextSize(const char* text, int32_t* width, int32_t* height) override;
    void GetMousePosition(int16_t* x, int16_t* y) override;
    void SelectFont(const char* name) override;
    sFont* GetCurrentFont() override;
    void GetTextExtent(const char* text, int32_t* width, int32_t* height) override;
    int32_t DrawBitmapText(int32_t x, int32_t y, const char* text, sColour colour) override;
    int32_t GetCharWidth(int32_t character) override;
    int32_t GetTypedChar() override;
    void FreeFont(const char* name) override;
    void SetButtonState(int32_t code, int32_t state) override;
    int32_t GetButtonState(int32_t code) override;
    void ClearTypedChars(int32_t value) override;
    void SetupFonts(sFolder* folder) override;
    sFont* LoadFont(sFolder* folder, const char* name) override;
    int32_t CreateGlyphCache(sFont* font, uint32_t surfaceFlags, int32_t columns,
                             int32_t rows) override;
    int32_t LoadImageAt(sSurface* surface, sImage_descriptor* image, int32_t x, int32_t y) override;

    // Sound.
    void SetSoundEnabled(bool on) override;
    bool IsSoundEnabled() override;
    int32_t StartSound() override;
    void SetSoundFolder(sFolder* folder) override;
    tSoundHandle LoadSound(const char* name) override;
    tSoundInstance MakeSoundInstance(tSoundHandle sound, int32_t flags, int32_t owner, float volume,
                                     const sVector* position, int32_t priority,
                                     int32_t loops) override;
    void PlaySound(tSoundInstance instance) override;
    void UpdateSound() override;
    bool StopAllSounds() override;
    void KillSound(tSoundInstance instance) override;
    void FreeSound(tSoundHandle sound) override;
    tSoundInstance PlaySoundAt(tSoundHandle sound, const sVector* position, int32_t value) override;
    tSoundInstance PlayLoopAt(tSoundHandle sound, const sVector* position) override;
    tSoundInstance PlaySoundFlat(tSoundHandle sound, int32_t priority) override;
    bool IsSoundPlaying(tSoundInstance instance) override;
    void StopSound(tSoundInstance instance) override;
    void SetSoundVolume(tSoundInstance instance, float volume) override;
    void SetSoundFrequency(tSoundInstance instance, int32_t hz) override;
    void MoveSound(tSoundInstance instance, const sVector* position, const sVector* velocity,
                   const sVector* orientation) override;
    void KeepLoopSound(tSoundInstance* instance, tSoundHandle sound, const sVector* position,
                       const sVector* velocity) override;
    int32_t GetWorldValue() override;
    void SetWorldValue(int32_t value) override;
    int32_t SetMovieParams(sMovie* movie, sSurface* target, int32_t mode, int32_t x, int32_t y,
                           int32_t width, int32_t height, int32_t flags) override;
    sMovie* OpenMovie(sFolder* folder, const char* name, int32_t value) override;
    void CloseMovie(sMovie* movie) override;
    int32_t PollMovie(sMovie* movie, int32_t value) override;

    // View elements, shapes, lights, animation and packing.
    int32_t MoveElement(sView_element* element, const sVector* position,
                        const sMatrix* matrix) override;
    void RemoveElement(sView_element* element) override;
    sView_element* PlaceShape(sShape_def* shape, const sVector* position, const sMatrix* matrix,
                              sView_element* current) override;
    sView_element* AddSortedShape(sShape_def* shape, const sVector* position, const sMatrix* matrix,
                                  int32_t userValue, int32_t ownPoints) override;
    sList_node* SplitGroupElement(sView_element* element, int32_t twoSided) override;
    sList_node* SplitShapeElement(sView_element* element, int32_t twoSided) override;
    void SmoothElementNormals(sView_element* element) override;
    sSurface* LoadSurface(uint32_t flags, int32_t width, int32_t height, int32_t mipLevels,
                          int32_t mipDistance, int32_t paletteSize, sFolder* folder,
                          const char* name, int32_t imageX, int32_t imageY) override;
    sFolder* OpenFolder(const char* name, sFolder* base, int32_t value) override;
    void CloseFolder(sFolder* folder) override;
    sShape_def* LoadShape(sFolder* folder, const char* name, int32_t flags) override;
    void FreeShape(sShape_def* shape) override;
    sFolder* SetShapeFolder(sFolder* folder) override;
    sFolder* SetShapeTextureFolder(sFolder* folder) override;
    int32_t RandomPercent() override;

    // FreeOccupantTypes.
    cIOccupantFactory** GetOccupantTypeFactories(int32_t* count) override;
    cOccupantData** GetOccupantTypes(int32_t* count) override;
    sMapInfo** GetMapCatalogue(int32_t* count) override;
    void FreeOccupantTypes(void* array) override;
    void FreeMapCatalogue(sMapInfo** array) override;
    sView_element* PlaceAnimatedShape(sShape_def* shape, const sVector* position,
                                      const sMatrix* matrix, sView_element* current) override;
    int32_t AddLight(const sVector* position, sColour colour, int32_t rangeShift,
                     const sVector* direction) override;
    void MoveLight(int32_t id, const sVector* position) override;
    void RemoveLight(int32_t id) override;
    int32_t GetProjectionCentreY() override;
    int32_t GetProjectionCentreX() override;
    const sClip_rect* GetViewClipRect() override;
    int32_t GetProjectionShift() override;
    uint32_t GetFrameNumber() override;
    poly3d_prim_fn GetTexturedPolygonPrim() override;
    sView_element* AddCallbackElement(element_draw_fn routine, const sVector* position,
                                      const sMatrix* matrix, int32_t radius, int32_t userValue,
                                      int32_t shift) override;
    void GetDefaultPalette(sPalette** out) override;
    sAnim_node* LoadShapeAnimation(sFolder* folder, const char* name, sShape_def* shape) override;
    void FreeShapeAnimation(sAnim_node* animation) override;
    void ApplyShapeAnimation(sAnim_node* animation, sView_element* element) override;
    void SetAnimationFrame(sAnim_node* animation, int32_t frame) override;
    void SetAnimationTime(sAnim_node* animation, int32_t time) override;
    void RefreshElement(sView_element* element) override;
    int32_t GetAnimationLength(sAnim_node* animation) override;
    sList_node* MakeAnimationParts(sAnim_node* node, sList_node* list) override;
    void PlaneNormal(const sVector* p0, const sVector* p1, const sVector* p2,
                     sVector* out) override;
    int32_t ScaleShift(int32_t value, int32_t limit) override;
    void AnglesBetween(const sVector* from, const sVector* to, sAspect* out) override;
    void SaveScreenPCX(sFolder* folder, const char* name) override;
    sShape_def* CreateShadow(int32_t halfSize, int32_t surfaceSize) override;
    element_draw_fn GetDrawShapeCallback() override;
    element_draw_fn GetAlwaysTrueCallback() override;
    int32_t RenderShadow(sShape_def* shadow, sView_element* caster, const sColour* colour,
                         int32_t scaleShift, int32_t clear) override;
    void LoadColours(const char* name, const char* folder) override;
    bool PackObject(cNetObject* object, uint8_t* buffer, int32_t* size, uint32_t mask) override;
    bool UnpackObject(const uint8_t* packed, uint32_t length, cNetObject* object,
                      uint32_t* customLength) override;
    uint32_t GetPackedPlayerID(const uint8_t* packed) override;
    int32_t PackPlayer(const sPilotRecord* record, uint8_t* buffer, int32_t* capacity,
                       uint32_t changeFlags) override;
    void UnpackPlayer(const uint8_t* packed, sPilotRecord* record, int32_t length) override;
    uint32_t ComparePlayers(const sPilotRecord* a, const sPilotRecord* b) override;
    void ShowDataNotice(const char* line) override;
    bool ReportDataFile(const char* file, const char* problem, bool onScreen) override;

    // Releases every plug-in interface the host keeps, in its fixed order, then the two
    // loaders ("Plugins" first, so that every "System" plug-in outlives the others).
    void UnloadPlugins();

    // Ends loading at its next step and joins the load thread: before the host is destroyed,
    // from a thread that does not hold the engine lock (the load thread may be waiting for it).
    void StopLoading();

    // What loading brought in, which the frame and the look-ups read; tests fill it in place
    // of loading. The frame and game flow, with the state the host operations reach.
    sHostServices& Services() { return mServices; }
    cFrameFlow& Flow() { return mFlow; }
    cFatalMessage& Fatal() { return mFatal; }
    sWorldRoutines& WorldRoutines() { return mWorldRoutines; }

  protected:
    // ---- The engine's world routines: the defaults of the world-routines record ----
    // Loads a shape or an animation file from a folder; null when it is not there.
    sShape_def* LoadShapeFile(sFolder* folder, const char* name, int32_t flags);
    sAnim_node* LoadAnimationFile(sFolder* folder, const char* name, sShape_def* shape);
    int32_t TerrainHeightAt(int32_t x, int32_t z);
    void CreateSun(int32_t size, int32_t distance, const char* name);
    void SetSunUnlit(bool unlit);        // the flag of the sun element that exists
    void SetViewFarClip(int32_t depth);  // the far clip of the view element being drawn
    void CentreViewOnScreen();           // the projection centre in the middle of the screen

    void ShowSplash();  // the start-up picture from "Plugins\FrontEnd", when there
    // A screen smaller than the front end's pages: says so and asks the program to end with
    // status 1 (true); false when the pages fit.
    bool RefuseSmallScreen();
    // The depth-buffer flag applied to the requested mode and the graphics core.
    void ApplyDepthBuffer();
    // The folder a name beginning with '.' carries, opened under the working folder; null when
    // it has none or would leave the working folder.
    sFolder* OwnFolderOf(const char* name, std::string* fileName);
    sFolder* ShapesFolder();  // "SHAPES" under the working folder, opened once
    // Null when the service, or the whole list, is not there.
    template <class tInterface>
    static int32_t AnswerWith(tInterface* service, void** out);

    std::filesystem::path mWorkFolder;
    std::mutex mRefLock;

    // What loading brought in, the pending fatal message and the command words: the frame and
    // the load thread share them with the host's look-ups.
    sHostServices mServices;
    sWorldRoutines mWorldRoutines;
    cFatalMessage mFatal;
    cCommandWords mWords;                  // networker name, player name, server flag, token list
    std::vector<const char*> mTokenTexts;  // the token list as texts for the plug-ins
    cFrameFlow mFlow;
    cLoadThread mLoadThread;

    cISoundListener* mSoundListener = nullptr;  // the 3-D sound service's listener
    // Plain settings of the operations: a plug-in may set them from the load thread while the
    // frame reads them.
    std::atomic<bool> mSoundEnabled{true};
    std::atomic<post_render_fn> mPostRender{nullptr};
    std::atomic<bool> mAutoFlip{false};
    std::atomic<bool> mKeyToggle{false};
    std::atomic<bool> mUserFlag{false};
    cProfiler* mProfiler = nullptr;
    std::atomic<bool> mPlayerSoundOff{false};
    std::atomic<bool> mCursorVisible{false};

    // Host-side state of the operations.
    std::atomic<bool> mDepthBuffer{true};
    std::atomic<int32_t> mReserved56{0};
    sFolder* mCurrentFolder = nullptr;            // the working folder's handle, made on first use
    std::map<std::string, sFolder*> mOwnFolders;  // folders that shape names carried
    sFolder* mShapesFolder = nullptr;
};

// Fills the engine's hooks and makes the one application object. 1.
int simhost_register();
// The record with the engine's steps the frame flow asks for: a frame, the screen clears and
// the exit code.
sFrameFlowServices simhost_flow_services(cISimHost* host, sHostServices* loaded,
                                         cFatalMessage* fatal,
                                         const std::filesystem::path& workFolder);
SimHost*
simhost_application();  // null before registration, after the exit hook, or when out of memory
