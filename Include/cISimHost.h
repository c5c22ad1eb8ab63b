#pragma once
// The host interface: every plug-in receives it in GetPlugin and reaches the host's services,
// the other plug-ins' services and the engine through it. The order of the operations is
// fixed. Getters add no reference. Engine objects (surfaces, shapes, folders, elements ...)
// come back as the engine's own record pointers; plug-ins treat them as opaque handles.
// Angles are 16-bit engine angle units unless a name says degrees; positions are world units.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"
#include "Include/cIPlugin.h"
#include "Include/sColour.h"

class cICodedTextFile;
class cIFrontEnd;
class cIGame;
class cIGameModeFactory;
class cILocalUser;
class cIMap;
class cIMapFactory;
class cINetEventSink;
class cINetPlayerRegistry;
class cINetworker;
class cINetworkerFactory;
class cIOccupant;
class cIOccupantFactory;
class cIPluginLoader;
class cISentenceBuilder;
class cITextBank;
class cIWorldService;
class cNetObject;
class cOccupantData;
class cProfiler;
struct sMapInfo;
struct sPilotRecord;

#define VANTOREL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#define VANTOREL_SCANF(fmt, args) __attribute__((format(scanf, fmt, args)))

class cISimHost : public cIPlugin {
  public:
    // Application and game flow.
    virtual int32_t OnCommandOption(const char* text) = 0;
    virtual int32_t OnCommandWord(const char* word) = 0;
    virtual int32_t OnEngineSetup() = 0;
    virtual void OnGraphicsSetup() = 0;
    virtual int32_t OnGraphicsStart() = 0;
    virtual void OnExit() = 0;
    virtual void OnIdle() = 0;
    virtual void AppFrame() = 0;
    virtual void RunModalQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId,
                               int32_t* answer) = 0;                            // answer 1: yes
    virtual void QuitWithMessage(int32_t titleTextId, int32_t bodyTextId) = 0;  // first pair wins
    virtual void ShowStartupText(int32_t textId) = 0;
    virtual void HideStartupText() = 0;
    virtual void ExitLoadThread() = 0;
    virtual cIPluginLoader* GetPluginLoader() = 0;
    virtual cIPlugin* GetFrontEndFactory() = 0;
    virtual cIFrontEnd* GetFrontEnd() = 0;  // null until loading has published it
    virtual cIPlugin* GetTextBankFactory() = 0;
    virtual cITextBank* GetTextBank() = 0;
    virtual cIPlugin* GetPhraseBookFactory() = 0;
    virtual cISentenceBuilder* GetPhraseBook() = 0;
    virtual cIPlugin* GetNetPlayerRegistryFactory() = 0;
    virtual cINetPlayerRegistry* GetNetPlayerRegistry() = 0;
    virtual cIPlugin* GetWorldFactory() = 0;
    virtual cIWorldService* GetWorldService() = 0;
    // The host's own arrays: do not free them.
    virtual cIOccupantFactory** GetOccupantFactories(int32_t* count) = 0;
    virtual cIOccupantFactory** GetFlyableFactories(int32_t* count) = 0;
    virtual cIOccupant* GetPlayerOccupant() = 0;  // null without a local user or occupant
    virtual cILocalUser* GetLocalUser() = 0;
    virtual void SetLocalUser(cILocalUser* user) = 0;  // keeps a reference; releases the old one
    virtual cIGameModeFactory** GetGameModeFactories(int32_t* count) = 0;
    virtual int32_t GetSelectedGameMode() = 0;
    virtual void SetSelectedGameMode(int32_t index) = 0;
    virtual cIGame* GetGame() = 0;  // null between games
    virtual cINetworkerFactory** GetNetworkerFactories(int32_t* count) = 0;
    virtual int32_t GetSelectedNetworker() = 0;
    virtual void SetSelectedNetworker(int32_t index) = 0;
    virtual cINetworker* GetNetworker() = 0;
    virtual cIMapFactory** GetMapFactories(int32_t* count) = 0;
    virtual void GetSelectedMap(int32_t* index, std::string* name, bool* flag) = 0;
    virtual void SetSelectedMap(int32_t index, const std::string& name, bool flag) = 0;
    virtual cIMap* GetMap() = 0;  // null between games
    virtual int32_t LoadPlugins() = 0;
    virtual void OnKeyDown(int32_t key) = 0;
    virtual bool IsLoading() = 0;
    virtual void SetLensFlare(int32_t kind, int32_t count) = 0;
    virtual void EnableLensFlare(bool on) = 0;
    virtual void SetAutoFlip(bool on) = 0;
    virtual bool GetAutoFlip() = 0;
    virtual int32_t GetLocalUserId() = 0;  // -1 without a local user
    virtual void Reserved56(int32_t value) = 0;
    virtual bool GetKeyToggle() = 0;
    virtual void SetKeyToggle(bool on) = 0;

    // Surfaces, utilities, input state and files.
    virtual int32_t LockSurface(sSurface* surface, sLock_record* lock) = 0;  // 0 on failure
    virtual int32_t UnlockSurface(sLock_record* lock) = 0;
    virtual int32_t ReadPixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                               sColour* colours) = 0;
    virtual int32_t WritePixels(sLock_record* lock, int32_t x, int32_t y, int32_t count,
                                const sColour* colours) = 0;
    virtual void ClearSurfaceRect(sSurface* surface, int32_t x0, int32_t y0, int32_t x1,
                                  int32_t y1) = 0;  // columns x0..x1-1, rows y0..y1-1
    virtual void Checkpoint(const char* text) = 0;
    // The end points are offsets from (x, y); the segment turns about (x, y).
    virtual void DrawRotatedLine(sColour colour, int32_t x, int32_t y, int32_t x0, int32_t y0,
                                 int32_t x1, int32_t y1, float angleDegrees) = 0;
    virtual int32_t RotateVector2D(const int32_t* in2, int32_t* out2, int32_t angle) = 0;
    virtual void RotatePoint2D(int32_t angleAu, int32_t* point2) = 0;  // 182 a degree; in place
    virtual bool Reserved68() = 0;
    virtual void SetUserFlag(bool on) = 0;
    virtual bool GetUserFlag() = 0;
    virtual void SetTextEntry(bool on) = 0;  // while on, keys reach nobody
    virtual bool GetTextEntry() = 0;
    virtual cINetEventSink* GetNetEventSink() = 0;
    virtual bool IsGameRunning() = 0;
    virtual void SetGameRunning(bool on) = 0;
    virtual cIOccupantFactory* FindOccupantFactory(const char* name) = 0;  // null: none
    virtual bool IsSessionHost() = 0;
    virtual void SetDepthBuffer(bool on) = 0;
    virtual bool GetDepthBuffer() = 0;
    virtual cProfiler* GetProfiler() = 0;
    virtual void ProfileBegin(const char* name) = 0;
    virtual void ProfileEnd(const char* name) = 0;
    virtual int32_t ProfileTime(const char* name) = 0;
    virtual void ProfileReport(const char* fileName) = 0;
    virtual bool GetCheatMode() = 0;
    virtual void Reserved86(int32_t value) = 0;
    virtual cICodedTextFile* GetCodedFileService() = 0;
    // A stream opened here is used and closed through these operations only.
    virtual FILE* FileOpen(const char* name, const char* mode) = 0;
    virtual long FileTell(FILE* stream) = 0;
    virtual int FileClose(FILE* stream) = 0;
    virtual size_t FileRead(void* buffer, size_t size, size_t count, FILE* stream) = 0;
    virtual char* FileGets(char* buffer, int size, FILE* stream) = 0;  // null at the end
    virtual int FilePuts(const char* text, FILE* stream) = 0;
    virtual int FilePrintf(FILE* stream, const char* format, ...) VANTOREL_PRINTF(3, 4) = 0;
    virtual int FileScanf(FILE* stream, const char* format, ...) VANTOREL_SCANF(3, 4) = 0;
    virtual bool Reserved96() = 0;
    virtual void Reserved97(int32_t value) = 0;
    virtual const char* const* GetCommandWords(int32_t* count) = 0;  // the host's; do not free
    virtual bool GetPlayerSoundOff() = 0;
    virtual void SetPlayerSoundOff(bool on) = 0;
    virtual bool SetCursorVisible(bool on) = 0;
    virtual bool GetCursorVisible(bool* visible) = 0;
    virtual void* GetEngineWindow() = 0;  // the main window's handle

    // Time, quit and fatal errors.
    virtual int32_t GetTime() = 0;  // engine time, hundredths of a second
    virtual float GetFrameSeconds() = 0;
    virtual int32_t GetFrameTicks() = 0;          // hundredths of a second
    virtual void RequestQuit(int32_t value) = 0;  // non-zero ends the main loop
    virtual int32_t IsQuitRequested() = 0;
    virtual int32_t GetFrameRate() = 0;
    virtual void FatalError(const char* text) = 0;  // ends the process
    virtual void DestroyList(sList_node* list) = 0;

    // Matrices, 2-D drawing, display and views.
    virtual sMatrix* MatrixFromAngles(sMatrix* matrix, const sAspect* angles) = 0;
    virtual void MatrixRotateX(sMatrix* matrix, int32_t angle) = 0;
    virtual void MatrixRotateY(sMatrix* matrix, int32_t angle) = 0;
    virtual void MatrixRotateZ(sMatrix* matrix, int32_t angle) = 0;
    virtual void MatrixRotateAngles(sMatrix* matrix, const sAspect* angles) = 0;
    virtual void MatrixMultiply(const sMatrix* a, const sMatrix* b, sMatrix* out) = 0;
    virtual void MatrixOrthonormalise(sMatrix* matrix) = 0;
    virtual sMatrix* MatrixIdentity(sMatrix* out) = 0;  // returns out
    virtual void Reserved120(int32_t value) = 0;
    // 0 when the image file cannot be opened.
    virtual int32_t LoadSurfaceImage(sSurface* surface, sImage_descriptor* image) = 0;
    virtual void SetViewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1) = 0;
    virtual void BlitSurface(sSurface* source, sSurface* target, int32_t x, int32_t y,
                             int32_t mode) = 0;  // null target: the screen
    virtual sSurface* GetScreenSurface() = 0;
    virtual void BlitRect(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                          sSurface* target, int32_t targetX, int32_t targetY,
                          int32_t flags) = 0;  // null surface: the render target
    virtual void StretchBlit(sSurface* source, int32_t x, int32_t y, int32_t width, int32_t height,
                             sSurface* target, int32_t targetX, int32_t targetY,
                             int32_t targetWidth, int32_t targetHeight) = 0;
    virtual void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) = 0;
    virtual void DrawHLine(int32_t x0, int32_t x1, int32_t y, sColour colour) = 0;
    virtual void DrawVLine(int32_t y0, int32_t y1, int32_t x, sColour colour) = 0;
    virtual int32_t Atan2(int32_t a, int32_t b) = 0;                       // the direction (b, a)
    virtual bool MatrixToAngles(const sMatrix* matrix, sAspect* out) = 0;  // false: degenerate
    virtual int32_t VectorToAngles(const sVector* vector, sAspect* out) = 0;  // returns pitch
    virtual int32_t GetScreenHeight() = 0;
    virtual void SetScreenHeight(int32_t height) = 0;
    virtual int32_t GetScreenWidth() = 0;
    virtual void SetScreenWidth(int32_t width) = 0;
    virtual const sClip_rect* GetClipRect() = 0;
    virtual void DrawCircle(int32_t x, int32_t y, int32_t radius, sColour colour) = 0;
    virtual void DrawPoint(int32_t x, int32_t y, sColour colour) = 0;
    virtual use_texture_prim_fn GetUseTexturePrim() = 0;
    virtual void FreeSurface(sSurface* surface) = 0;
    virtual void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) = 0;
    virtual void RotateVector(const sVector* in, sVector* out) = 0;  // by the top matrix
    virtual state_bit_prim_fn GetStateBitPrim() = 0;
    virtual void RotateVectorInverse(const sVector* in, sVector* out) = 0;  // in may be out
    virtual sMatrix* MatrixTranspose(const sMatrix* source, sMatrix* target) = 0;
    virtual unlock_prim_fn GetUnlockPrim() = 0;
    virtual lock_prim_fn GetLockPrim() = 0;
    virtual sMatrix* GetTopMatrix() = 0;
    virtual void SetMatrixOffset(int32_t x, int32_t y, int32_t z) = 0;
    virtual int32_t GetNearZ() = 0;
    virtual void SetNearZ(int32_t depth) = 0;  // held to 33..200
    virtual int32_t GetFarZ() = 0;
    virtual void SetFarZ(int32_t depth) = 0;
    virtual int32_t GetLodShift() = 0;
    virtual void SetLodShift(int32_t shift) = 0;
    virtual int32_t GetDepthShift() = 0;
    virtual void SetDepthShift(int32_t shift) = 0;
    virtual int32_t* GetSideClipPlane() = 0;  // three values, unit length 4096
    virtual void SetSideClipPlane(const int32_t* plane3) = 0;
    virtual int32_t* GetVerticalClipPlane() = 0;
    virtual void SetVerticalClipPlane(const int32_t* plane3) = 0;
    virtual sVector* GetViewerPosition() = 0;
    virtual sMatrix* GetViewerMatrix() = 0;
    virtual int32_t DrawShapeElement(sView_element* element, int32_t viewDepth,
                                     int32_t viewRadius) = 0;
    virtual void FlipScreen() = 0;
    virtual void SelectDrawBuffer(bool front) = 0;
    virtual uint32_t GetDisplayFlags() = 0;
    virtual void SetDisplayFlags(uint32_t flags) = 0;
    virtual poly3d_prim_fn GetPolygonPrim() = 0;
    // -1 when the point lies beyond range; otherwise the point moves onto the axis.
    virtual int32_t DistanceFromAxis(const sVector* origin, const sMatrix* orientation,
                                     sVector* point, int32_t range) = 0;
    virtual void MoveViewer(const sMatrix* matrix, const sVector* position) = 0;
    virtual void RenderView() = 0;
    virtual void SetViewDepth(int32_t depth) = 0;
    virtual void SetStateMask(uint32_t mask) = 0;
    virtual uint32_t GetStateMask() = 0;
    virtual sColour* GetFogColour() = 0;
    virtual sColour GetClearColour() = 0;
    virtual void SetClearColour(sColour colour) = 0;
    virtual void SetPolygonLighting(edge_light_fn routine) = 0;
    virtual edge_light_fn GetDefaultPolygonLighting() = 0;
    virtual void SetVertexLighting(vertex_light_fn routine) = 0;
    virtual vertex_light_fn GetDefaultVertexLighting() = 0;
    virtual void ResetLighting() = 0;
    virtual int32_t SetLightingMode(int32_t mode) = 0;
    virtual int32_t AlwaysTrue() = 0;
    virtual int32_t TransformPoint(const sVector* point, sVector* out) = 0;  // returns out z
    virtual void PushMatrix(const sMatrix* matrix) = 0;  // null: a copy of the top
    virtual void PopMatrix() = 0;
    virtual uint32_t GetDeviceCaps() = 0;
    virtual void SetDeviceCaps(uint32_t caps) = 0;
    virtual void ClearScreenBuffers(sColour colour) = 0;
    virtual void SetPostRenderCallback(post_render_fn routine) = 0;  // null: none
    virtual void SetScreenMode(const sDisplay_mode* mode) = 0;
    virtual sDisplay_mode* GetScreenModeRecord() = 0;
    virtual void SetScreenModeRecord(const sDisplay_mode* mode) = 0;
    virtual void ConcatMatrix(const sMatrix* matrix) = 0;
    // Distance to the hit, 0 for none; firstHit 0 asks for the nearest.
    virtual int32_t CollideShapeRay(sView_element* element, const sVector* start,
                                    const sVector* direction, int32_t maxDistance, sVector* hit,
                                    sVector* normal, int32_t firstHit) = 0;
    virtual void NormaliseVector(sVector* vector) = 0;
    virtual void ProjectPoint(int32_t a, int32_t b, int32_t* screenX, int32_t* screenY) = 0;
    virtual void ProjectDirection(sView_point* point) = 0;
    virtual sShape_def* CopyShape(sShape_def* shape, bool wholeChain, bool polygons) = 0;
    virtual int32_t SetRenderMode(int32_t mode) = 0;  // previous mode
    virtual void GetTextureFilter(int32_t* mag, int32_t* min) = 0;
    virtual void SetTextureFilter(int32_t mag, int32_t min) = 0;

    // Sky, sun, fog and terrain.
    virtual sView_element* CreateSky(int32_t base, int32_t top, int32_t cellSize, int32_t cells,
                                     int32_t repeat, const char* textureName, int32_t driftX,
                                     int32_t driftZ) = 0;
    virtual void SetSkyTexture(const char* name) = 0;
    virtual void SetSkyAbove(int32_t height, int32_t growthShift, const char* textureName,
                             bool on) = 0;
    virtual void SetSkyColour(sColour colour, int32_t fogStart, int32_t fogEnd, int32_t fogMinimum,
                              bool on) = 0;
    virtual void SetSunDirection(int32_t pitch, int32_t heading) = 0;
    virtual void SetSunColour(sColour colour) = 0;
    virtual void SetTerrainColour(sColour colour) = 0;
    virtual void SetHorizonColour(sColour colour) = 0;
    virtual bool ShowSky(bool on) = 0;  // previous setting
    virtual void ApplyHorizonColours(int32_t value) = 0;
    virtual void SetupTerrain() = 0;
    virtual void SetFog(int32_t kind, sColour colour, int32_t start, int32_t end,
                        int32_t minimum) = 0;  // kind is not used
    virtual void SetupSun(int32_t size, int32_t distance, const char* name) = 0;
    virtual void FreeSun() = 0;
    // Each folder setter returns the previous folder.
    virtual sFolder* SetGroundShapeFolder(sFolder* folder) = 0;
    virtual sFolder* SetTextureFolder(sFolder* folder) = 0;
    virtual sFolder* SetTerrainFolder(sFolder* folder) = 0;
    virtual void SetupGround(const sVector* position) = 0;
    virtual void SetFogColour(sColour colour) = 0;
    virtual void UpdateSkyBackground(const sVector* viewer) = 0;  // may be null
    virtual void UpdateTerrain(const sVector* position) = 0;
    virtual void UpdateSky(const sVector* position) = 0;
    virtual void UpdateSun(const sVector* position) = 0;
    virtual int32_t FastGetTerrainHeight(int32_t x, int32_t z) = 0;
    virtual int32_t GetTerrainInfo(int32_t x, int32_t z, int32_t flag, sVector* normal) = 0;
    // The ground, raised to the top of an occupant standing there other than skipId (0: none).
    virtual int32_t GetTerrainHeight(int32_t x, int32_t z, uint32_t skipId) = 0;
    virtual int32_t GetGroundTextureId(int32_t x, int32_t z) = 0;  // -1 outside the terrain
    virtual void FreeTerrain() = 0;
    virtual void FreeSky(bool removeElements) = 0;
    virtual bool SetTerrainDetail(int32_t ring0, int32_t ring1, int32_t ring2, int32_t ring3,
                                  bool rebuildNow) = 0;  // false: rejected
    virtual int32_t GetTerrainTileSize() = 0;

    // Input, fonts and text.
    virtual bool IsKeyDown(int32_t code) = 0;  // false while text entry is on
    virtual sFolder* GetCurrentPath(int32_t ignored) = 0;
    virtual void DrawText(const char* text, int32_t x, int32_t y, sColour colour) = 0;
    virtual void GetTextSize(const char* text, int32_t* width, int32_t* height) = 0;
    virtual void GetMousePosition(int16_t* x, int16_t* y) = 0;
    virtual void SelectFont(const char* name) = 0;
    virtual sFont* GetCurrentFont() = 0;
    virtual void GetTextExtent(const char* text, int32_t* width, int32_t* height) = 0;
    virtual int32_t DrawBitmapText(int32_t x, int32_t y, const char* text,
                                   sColour colour) = 0;  // x after the text
    virtual int32_t GetCharWidth(int32_t character) = 0;
    virtual int32_t GetTypedChar() = 0;  // -1 when none
    virtual void FreeFont(const char* name) = 0;
    virtual void SetButtonState(int32_t code, int32_t state) = 0;
    virtual int32_t GetButtonState(int32_t code) = 0;
    virtual void ClearTypedChars(int32_t value) = 0;
    virtual void SetupFonts(sFolder* folder) = 0;
    virtual sFont* LoadFont(sFolder* folder, const char* name) = 0;  // null folder: the host's
    // 0 made; a negative code (16 bits) when the font has a cache or memory ran out.
    virtual int32_t CreateGlyphCache(sFont* font, uint32_t surfaceFlags, int32_t columns,
                                     int32_t rows) = 0;
    virtual int32_t LoadImageAt(sSurface* surface, sImage_descriptor* image, int32_t x,
                                int32_t y) = 0;

    // Sound.
    virtual void SetSoundEnabled(bool on) = 0;
    virtual bool IsSoundEnabled() = 0;
    virtual int32_t StartSound() = 0;
    virtual void SetSoundFolder(sFolder* folder) = 0;
    virtual tSoundHandle LoadSound(const char* name) = 0;  // 0: not loaded
    virtual tSoundInstance MakeSoundInstance(tSoundHandle sound, int32_t flags, int32_t owner,
                                             float volume, const sVector* position,
                                             int32_t priority, int32_t loops) = 0;
    virtual void PlaySound(tSoundInstance instance) = 0;
    virtual void UpdateSound() = 0;
    virtual bool StopAllSounds() = 0;  // true: something stopped
    virtual void KillSound(tSoundInstance instance) = 0;
    virtual void FreeSound(tSoundHandle sound) = 0;
    virtual tSoundInstance PlaySoundAt(tSoundHandle sound, const sVector* position,
                                       int32_t value) = 0;
    virtual tSoundInstance PlayLoopAt(tSoundHandle sound, const sVector* position) = 0;
    virtual tSoundInstance PlaySoundFlat(tSoundHandle sound, int32_t priority) = 0;
    virtual bool IsSoundPlaying(tSoundInstance instance) = 0;
    virtual void StopSound(tSoundInstance instance) = 0;
    virtual void SetSoundVolume(tSoundInstance instance, float volume) = 0;   // 0.0..1.0
    virtual void SetSoundFrequency(tSoundInstance instance, int32_t hz) = 0;  // 11025..44100
    virtual void MoveSound(tSoundInstance instance, const sVector* position,
                           const sVector* velocity, const sVector* orientation) = 0;
    // Keeps *instance playing at the position while sound is on; clears it while sound is off.
    virtual void KeepLoopSound(tSoundInstance* instance, tSoundHandle sound,
                               const sVector* position, const sVector* velocity) = 0;
    virtual int32_t GetWorldValue() = 0;
    virtual void SetWorldValue(int32_t value) = 0;
    virtual int32_t SetMovieParams(sMovie* movie, sSurface* target, int32_t mode, int32_t x,
                                   int32_t y, int32_t width, int32_t height,
                                   int32_t flags) = 0;  // 0 without a movie
    virtual sMovie* OpenMovie(sFolder* folder, const char* name, int32_t value) = 0;
    virtual void CloseMovie(sMovie* movie) = 0;
    virtual int32_t PollMovie(sMovie* movie, int32_t value) = 0;  // 0: not running

    // View elements, shapes, lights, animation and packing.
    virtual int32_t MoveElement(sView_element* element, const sVector* position,
                                const sMatrix* matrix) = 0;
    virtual void RemoveElement(sView_element* element) = 0;
    // The element to draw this frame, reusing or replacing current; null when culled.
    virtual sView_element* PlaceShape(sShape_def* shape, const sVector* position,
                                      const sMatrix* matrix, sView_element* current) = 0;
    virtual sView_element* AddSortedShape(sShape_def* shape, const sVector* position,
                                          const sMatrix* matrix, int32_t userValue,
                                          int32_t ownPoints) = 0;
    virtual sList_node* SplitGroupElement(sView_element* element, int32_t twoSided) = 0;
    virtual sList_node* SplitShapeElement(sView_element* element, int32_t twoSided) = 0;
    virtual void SmoothElementNormals(sView_element* element) = 0;
    // Surface flags: 0 plain, 1 colour-keyed, 6 alpha texture. Null when the image does not
    // load.
    virtual sSurface* LoadSurface(uint32_t flags, int32_t width, int32_t height, int32_t mipLevels,
                                  int32_t mipDistance, int32_t paletteSize, sFolder* folder,
                                  const char* name, int32_t imageX, int32_t imageY) = 0;
    virtual sFolder* OpenFolder(const char* name, sFolder* base, int32_t value) = 0;  // null: none
    virtual void CloseFolder(sFolder* folder) = 0;
    // A name beginning with '.' carries its own folder; otherwise the folder, then "SHAPES".
    virtual sShape_def* LoadShape(sFolder* folder, const char* name, int32_t flags) = 0;
    virtual void FreeShape(sShape_def* shape) = 0;
    virtual sFolder* SetShapeFolder(sFolder* folder) = 0;  // previous folder
    virtual sFolder* SetShapeTextureFolder(sFolder* folder) = 0;
    virtual int32_t RandomPercent() = 0;  // 0..99
    // New arrays, one entry per occupant type of every factory: give back with
    // FreeOccupantTypes.
    virtual cIOccupantFactory** GetOccupantTypeFactories(int32_t* count) = 0;
    virtual cOccupantData** GetOccupantTypes(int32_t* count) = 0;
    virtual sMapInfo** GetMapCatalogue(int32_t* count) = 0;  // give back: FreeMapCatalogue
    virtual void FreeOccupantTypes(void* array) = 0;
    virtual void FreeMapCatalogue(sMapInfo** array) = 0;
    virtual sView_element* PlaceAnimatedShape(sShape_def* shape, const sVector* position,
                                              const sMatrix* matrix, sView_element* current) = 0;
    // 0 when ten lights exist.
    virtual int32_t AddLight(const sVector* position, sColour colour, int32_t rangeShift,
                             const sVector* direction) = 0;
    virtual void MoveLight(int32_t id, const sVector* position) = 0;
    virtual void RemoveLight(int32_t id) = 0;
    virtual int32_t GetProjectionCentreY() = 0;
    virtual int32_t GetProjectionCentreX() = 0;
    virtual const sClip_rect* GetViewClipRect() = 0;
    virtual int32_t GetProjectionShift() = 0;
    virtual uint32_t GetFrameNumber() = 0;  // presented frames
    virtual poly3d_prim_fn GetTexturedPolygonPrim() = 0;
    virtual sView_element* AddCallbackElement(element_draw_fn routine, const sVector* position,
                                              const sMatrix* matrix, int32_t radius,
                                              int32_t userValue, int32_t shift) = 0;
    virtual void GetDefaultPalette(sPalette** out) = 0;
    virtual sAnim_node* LoadShapeAnimation(sFolder* folder, const char* name,
                                           sShape_def* shape) = 0;
    virtual void FreeShapeAnimation(sAnim_node* animation) = 0;
    virtual void ApplyShapeAnimation(sAnim_node* animation, sView_element* element) = 0;
    virtual void SetAnimationFrame(sAnim_node* animation, int32_t frame) = 0;
    virtual void SetAnimationTime(sAnim_node* animation, int32_t time) = 0;
    virtual void RefreshElement(sView_element* element) = 0;
    virtual int32_t GetAnimationLength(sAnim_node* animation) = 0;  // frames; 1 for none
    virtual sList_node* MakeAnimationParts(sAnim_node* node, sList_node* list) = 0;
    virtual void PlaneNormal(const sVector* p0, const sVector* p1, const sVector* p2,
                             sVector* out) = 0;
    virtual int32_t ScaleShift(int32_t value, int32_t limit) = 0;
    // Pitch and heading of the line from `to` towards `from`; roll is left alone.
    virtual void AnglesBetween(const sVector* from, const sVector* to, sAspect* out) = 0;
    virtual void SaveScreenPCX(sFolder* folder, const char* name) = 0;
    virtual sShape_def* CreateShadow(int32_t halfSize, int32_t surfaceSize) = 0;
    virtual element_draw_fn GetDrawShapeCallback() = 0;
    virtual element_draw_fn GetAlwaysTrueCallback() = 0;
    virtual int32_t RenderShadow(sShape_def* shadow, sView_element* caster, const sColour* colour,
                                 int32_t scaleShift, int32_t clear) = 0;
    virtual void LoadColours(const char* name, const char* folder) = 0;  // null folder: "."
    // The network records' packed forms, the same code as the networkers'. Each reader is
    // bounded by the length it is given.
    virtual bool PackObject(cNetObject* object, uint8_t* buffer, int32_t* size,
                            uint32_t mask) = 0;  // false: *size is the room needed
    virtual bool UnpackObject(const uint8_t* packed, uint32_t length, cNetObject* object,
                              uint32_t* customLength) = 0;  // false: malformed
    virtual uint32_t GetPackedPlayerID(const uint8_t* packed) = 0;
    // The packed length; above *capacity nothing was written and it is the room needed.
    virtual int32_t PackPlayer(const sPilotRecord* record, uint8_t* buffer, int32_t* capacity,
                               uint32_t changeFlags) = 0;
    virtual void UnpackPlayer(const uint8_t* packed, sPilotRecord* record, int32_t length) = 0;
    virtual uint32_t ComparePlayers(const sPilotRecord* a, const sPilotRecord* b) = 0;
    // A data file's problem that leaves a page empty: the line (the file and what is wrong with
    // it, as the log said it) is shown over the pages for a while, as a picture that did not
    // load is. The log is not written again.
    virtual void ShowDataNotice(const char* line) = 0;
    // A data file that cannot be used, named once for the run whoever finds it: "<file>:
    // <problem>" on the standard error, the file written the player's way (relative to the run
    // tree, forward slashes) whatever form it is given in; with onScreen the line is also among
    // the notices. False when the file was named before: nothing is said again.
    virtual bool ReportDataFile(const char* file, const char* problem, bool onScreen) = 0;
};
