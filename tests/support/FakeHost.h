/*
 * Stubs out the host interface so that code written against cISimHost can run without an engine.
 * Control enters through QueryInterface or a direct call, and a derived class replaces just the
 * answers its test depends on. The stubs drop their arguments, keep nothing from setters and leave
 * output pointers unwritten. What is kept is the inherited reference count and two lists:
 * ShowDataNotice appends to mDataNotices, while ReportDataFile appends to mDataFileReports and,
 * when asked, to mDataNotices as well. A test reads both lists directly.
 */
#pragma once
// A host for tests: every host operation answers a harmless default (nothing, zero, null,
// false). A test derives from it and overrides the operations it needs, one at a time. It
// answers IID_SimHost and IID_Plugin with itself, as plug-ins expect of a host, and counts
// references without ever deleting itself: the test owns it.
#include <string>
#include <vector>

#include "Include/cISimHost.h"

// Since setters keep nothing, a getter gives the same answer before and after its setter is
// called. A test that needs a value to survive must override both halves of the pair.
class cFakeHost : public cISimHost {
  public:
    // The inherited Answer matches the id against this list. A derived host that offers more
    // services should test its own ids first and then fall back to this method, as cAIHost does,
    // or the two ids here stop being answered.
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_SimHost, IID_Plugin});
    }
    // Returns the count after the increment, so the first call on a count of 0 gives 1.
    uint32_t AddRef() override { return ++mRefCount; }
    // Stops at zero: from a count of 1 the first call returns 0, and a further call also returns 0
    // instead of wrapping round. Nothing is deleted at zero, so the host can be a local variable
    // or a member.
    uint32_t Release() override { return mRefCount > 0 ? --mRefCount : 0; }

    int32_t OnCommandOption(const char*) override { return 0; }
    int32_t OnCommandWord(const char*) override { return 0; }
    int32_t OnEngineSetup() override { return 0; }
    void OnGraphicsSetup() override {}
    int32_t OnGraphicsStart() override { return 0; }
    void OnExit() override {}
    void OnIdle() override {}
    void AppFrame() override {}
    // Returns at once and does not write through the pointer, so the caller finds whatever value
    // it put there before the call.
    void RunModalQuery(int32_t, int32_t, int32_t, int32_t*) override {}
    // Control comes back to the caller, so the code after this call still runs in a test.
    void QuitWithMessage(int32_t, int32_t) override {}
    void ShowStartupText(int32_t) override {}
    void HideStartupText() override {}
    void ExitLoadThread() override {}
    // This and the other service getters return null. Code under test that uses the result without
    // checking it needs an override that supplies an object.
    cIPluginLoader* GetPluginLoader() override { return nullptr; }
    cIPlugin* GetFrontEndFactory() override { return nullptr; }
    cIFrontEnd* GetFrontEnd() override { return nullptr; }
    cIPlugin* GetTextBankFactory() override { return nullptr; }
    cITextBank* GetTextBank() override { return nullptr; }
    cIPlugin* GetPhraseBookFactory() override { return nullptr; }
    cISentenceBuilder* GetPhraseBook() override { return nullptr; }
    cIPlugin* GetNetPlayerRegistryFactory() override { return nullptr; }
    cINetPlayerRegistry* GetNetPlayerRegistry() override { return nullptr; }
    cIPlugin* GetWorldFactory() override { return nullptr; }
    // cAIHost replaces this with a pointer the test sets, which is how a fake world reaches the
    // code under test.
    cIWorldService* GetWorldService() override { return nullptr; }
    // The count is not written, so it must be set before the call: a count that held 5 still holds
    // 5 beside a null list, and a loop over it would read through null.
    cIOccupantFactory** GetOccupantFactories(int32_t*) override { return nullptr; }
    cIOccupantFactory** GetFlyableFactories(int32_t*) override { return nullptr; }
    cIOccupant* GetPlayerOccupant() override { return nullptr; }
    cILocalUser* GetLocalUser() override { return nullptr; }
    void SetLocalUser(cILocalUser*) override {}
    cIGameModeFactory** GetGameModeFactories(int32_t*) override { return nullptr; }
    // Stays 0 after SetSelectedGameMode(3), because the setter discards its argument.
    int32_t GetSelectedGameMode() override { return 0; }
    void SetSelectedGameMode(int32_t) override {}
    cIGame* GetGame() override { return nullptr; }
    cINetworkerFactory** GetNetworkerFactories(int32_t*) override { return nullptr; }
    int32_t GetSelectedNetworker() override { return 0; }
    void SetSelectedNetworker(int32_t) override {}
    cINetworker* GetNetworker() override { return nullptr; }
    cIMapFactory** GetMapFactories(int32_t*) override { return nullptr; }
    // None of the three outputs is touched, so a caller's index, name and flag keep their earlier
    // values.
    void GetSelectedMap(int32_t*, std::string*, bool*) override {}
    void SetSelectedMap(int32_t, const std::string&, bool) override {}
    cIMap* GetMap() override { return nullptr; }
    int32_t LoadPlugins() override { return 0; }
    void OnKeyDown(int32_t) override {}
    bool IsLoading() override { return false; }
    void SetLensFlare(int32_t, int32_t) override {}
    void EnableLensFlare(bool) override {}
    void SetAutoFlip(bool) override {}
    bool GetAutoFlip() override { return false; }
    int32_t GetLocalUserId() override { return 0; }
    void Reserved56(int32_t) override {}
    bool GetKeyToggle() override { return false; }
    void SetKeyToggle(bool) override {}
    // The lock record is not filled in, so its contents must not be used as a description of real
    // pixels after this call.
    int32_t LockSurface(sSurface*, sLock_record*) override { return 0; }
    int32_t UnlockSurface(sLock_record*) override { return 0; }
    // The colour buffer keeps its old contents. A test that checks pixels has to override this
    // together with WritePixels, sharing one store between them.
    int32_t ReadPixels(sLock_record*, int32_t, int32_t, int32_t, sColour*) override { return 0; }
    int32_t WritePixels(sLock_record*, int32_t, int32_t, int32_t, const sColour*) override {
        return 0;
    }
    void ClearSurfaceRect(sSurface*, int32_t, int32_t, int32_t, int32_t) override {}
    void Checkpoint(const char*) override {}
    void DrawRotatedLine(sColour, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         float) override {}
    // The second array is left as it was, not set to a copy of the first, so a caller that reads
    // it needs to have initialised it.
    int32_t RotateVector2D(const int32_t*, int32_t*, int32_t) override { return 0; }
    void RotatePoint2D(int32_t, int32_t*) override {}
    bool Reserved68() override { return false; }
    void SetUserFlag(bool) override {}
    bool GetUserFlag() override { return false; }
    void SetTextEntry(bool) override {}
    bool GetTextEntry() override { return false; }
    cINetEventSink* GetNetEventSink() override { return nullptr; }
    bool IsGameRunning() override { return false; }
    void SetGameRunning(bool) override {}
    cIOccupantFactory* FindOccupantFactory(const char*) override { return nullptr; }
    bool IsSessionHost() override { return false; }
    void SetDepthBuffer(bool) override {}
    bool GetDepthBuffer() override { return false; }
    cProfiler* GetProfiler() override { return nullptr; }
    void ProfileBegin(const char*) override {}
    void ProfileEnd(const char*) override {}
    // No timing is kept between ProfileBegin and ProfileEnd, so the time for a name is 0 even
    // after a matched pair.
    int32_t ProfileTime(const char*) override { return 0; }
    void ProfileReport(const char*) override {}
    bool GetCheatMode() override { return false; }
    void Reserved86(int32_t) override {}
    // cFilesHost overrides this one to hand out a service that reads real files. The File
    // operations below are separate entries and are not redirected by that override.
    cICodedTextFile* GetCodedFileService() override { return nullptr; }
    // No stream is ever opened here, so code that checks for a failed open takes that path.
    FILE* FileOpen(const char*, const char*) override { return nullptr; }
    long FileTell(FILE*) override { return 0; }
    int FileClose(FILE*) override { return 0; }
    // Zero items, as fread reports at end of file or on an error. The buffer is not cleared, so
    // its contents must not be used.
    size_t FileRead(void*, size_t, size_t, FILE*) override { return 0; }
    // Null is what fgets returns at end of file, so a loop that reads lines until null stops at
    // its first pass.
    char* FileGets(char*, int, FILE*) override { return nullptr; }
    int FilePuts(const char*, FILE*) override { return 0; }
    int FilePrintf(FILE*, const char*, ...) override { return 0; }
    // Zero means no field was converted, and the targets are unwritten. It differs from EOF, which
    // is negative, so a loop that waits for EOF alone would not end.
    int FileScanf(FILE*, const char*, ...) override { return 0; }
    bool Reserved96() override { return false; }
    void Reserved97(int32_t) override {}
    const char* const* GetCommandWords(int32_t*) override { return nullptr; }
    bool GetPlayerSoundOff() override { return false; }
    void SetPlayerSoundOff(bool) override {}
    bool SetCursorVisible(bool) override { return false; }
    // The flag behind the pointer is not written; the returned false is the sole result.
    bool GetCursorVisible(bool*) override { return false; }
    void* GetEngineWindow() override { return nullptr; }
    // The clock stands still. Code that waits for time to pass needs an override whose value
    // advances, otherwise the wait does not finish.
    int32_t GetTime() override { return 0; }
    // A step of zero seconds means that motion multiplied by it does not advance, and a rate
    // worked out by dividing by it is not finite.
    float GetFrameSeconds() override { return 0.0f; }
    int32_t GetFrameTicks() override { return 0; }
    void RequestQuit(int32_t) override {}
    // Stays 0 even after RequestQuit, so a loop that runs until a quit is requested needs both
    // overridden.
    int32_t IsQuitRequested() override { return 0; }
    // Must be overridden before testing code that divides by the frame rate, since integer
    // division by zero is undefined.
    int32_t GetFrameRate() override { return 0; }
    // Neither stops the program nor records the text. Code after the call goes on running, and a
    // test that expects the error must override this to notice it.
    void FatalError(const char*) override {}
    void DestroyList(sList_node*) override {}
    // Returns null and leaves the matrix unset, so neither the result nor the argument can be used
    // as a rotation.
    sMatrix* MatrixFromAngles(sMatrix*, const sAspect*) override { return nullptr; }
    void MatrixRotateX(sMatrix*, int32_t) override {}
    void MatrixRotateY(sMatrix*, int32_t) override {}
    void MatrixRotateZ(sMatrix*, int32_t) override {}
    void MatrixRotateAngles(sMatrix*, const sAspect*) override {}
    // The product is not written to the last matrix. Tests that depend on geometry need working
    // overrides for the matrix operations they reach, as none of these does arithmetic.
    void MatrixMultiply(const sMatrix*, const sMatrix*, sMatrix*) override {}
    void MatrixOrthonormalise(sMatrix*) override {}
    // The matrix passed in is not reset to identity, and the null result cannot be passed on to
    // code that reads it.
    sMatrix* MatrixIdentity(sMatrix*) override { return nullptr; }
    void Reserved120(int32_t) override {}
    int32_t LoadSurfaceImage(sSurface*, sImage_descriptor*) override { return 0; }
    void SetViewport(int32_t, int32_t, int32_t, int32_t) override {}
    void BlitSurface(sSurface*, sSurface*, int32_t, int32_t, int32_t) override {}
    sSurface* GetScreenSurface() override { return nullptr; }
    void BlitRect(sSurface*, int32_t, int32_t, int32_t, int32_t, sSurface*, int32_t, int32_t,
                  int32_t) override {}
    void StretchBlit(sSurface*, int32_t, int32_t, int32_t, int32_t, sSurface*, int32_t, int32_t,
                     int32_t, int32_t) override {}
    void DrawLine(int32_t, int32_t, int32_t, int32_t, sColour) override {}
    void DrawHLine(int32_t, int32_t, int32_t, sColour) override {}
    void DrawVLine(int32_t, int32_t, int32_t, sColour) override {}
    int32_t Atan2(int32_t, int32_t) override { return 0; }
    bool MatrixToAngles(const sMatrix*, sAspect*) override { return false; }
    int32_t VectorToAngles(const sVector*, sAspect*) override { return 0; }
    // Height and width both answer 0 whatever was set, so code that scales or divides by the
    // screen size needs values supplied by an override.
    int32_t GetScreenHeight() override { return 0; }
    void SetScreenHeight(int32_t) override {}
    int32_t GetScreenWidth() override { return 0; }
    void SetScreenWidth(int32_t) override {}
    const sClip_rect* GetClipRect() override { return nullptr; }
    void DrawCircle(int32_t, int32_t, int32_t, sColour) override {}
    void DrawPoint(int32_t, int32_t, sColour) override {}
    // This is a null function pointer, as are the other Prim getters. Calling one without a check
    // is undefined, so a test of drawing code must supply a function.
    use_texture_prim_fn GetUseTexturePrim() override { return nullptr; }
    void FreeSurface(sSurface*) override {}
    void FillRect(int32_t, int32_t, int32_t, int32_t, sColour) override {}
    void RotateVector(const sVector*, sVector*) override {}
    state_bit_prim_fn GetStateBitPrim() override { return nullptr; }
    void RotateVectorInverse(const sVector*, sVector*) override {}
    sMatrix* MatrixTranspose(const sMatrix*, sMatrix*) override { return nullptr; }
    unlock_prim_fn GetUnlockPrim() override { return nullptr; }
    lock_prim_fn GetLockPrim() override { return nullptr; }
    sMatrix* GetTopMatrix() override { return nullptr; }
    void SetMatrixOffset(int32_t, int32_t, int32_t) override {}
    // Near and far are both 0 by default, which makes the depth range far minus near 0 as well. A
    // test that projects or divides by that range sets both.
    int32_t GetNearZ() override { return 0; }
    void SetNearZ(int32_t) override {}
    int32_t GetFarZ() override { return 0; }
    void SetFarZ(int32_t) override {}
    int32_t GetLodShift() override { return 0; }
    void SetLodShift(int32_t) override {}
    int32_t GetDepthShift() override { return 0; }
    void SetDepthShift(int32_t) override {}
    int32_t* GetSideClipPlane() override { return nullptr; }
    void SetSideClipPlane(const int32_t*) override {}
    int32_t* GetVerticalClipPlane() override { return nullptr; }
    void SetVerticalClipPlane(const int32_t*) override {}
    // The viewer's position and matrix are both null, so code that places things relative to the
    // viewer needs storage supplied by the derived host.
    sVector* GetViewerPosition() override { return nullptr; }
    sMatrix* GetViewerMatrix() override { return nullptr; }
    int32_t DrawShapeElement(sView_element*, int32_t, int32_t) override { return 0; }
    void FlipScreen() override {}
    void SelectDrawBuffer(bool) override {}
    uint32_t GetDisplayFlags() override { return 0; }
    void SetDisplayFlags(uint32_t) override {}
    poly3d_prim_fn GetPolygonPrim() override { return nullptr; }
    int32_t DistanceFromAxis(const sVector*, const sMatrix*, sVector*, int32_t) override {
        return 0;
    }
    void MoveViewer(const sMatrix*, const sVector*) override {}
    void RenderView() override {}
    void SetViewDepth(int32_t) override {}
    void SetStateMask(uint32_t) override {}
    uint32_t GetStateMask() override { return 0; }
    sColour* GetFogColour() override { return nullptr; }
    // Returns a fresh value-initialised colour by value, so there is no shared record for a caller
    // to change.
    sColour GetClearColour() override { return sColour{}; }
    void SetClearColour(sColour) override {}
    void SetPolygonLighting(edge_light_fn) override {}
    edge_light_fn GetDefaultPolygonLighting() override { return nullptr; }
    void SetVertexLighting(vertex_light_fn) override {}
    vertex_light_fn GetDefaultVertexLighting() override { return nullptr; }
    void ResetLighting() override {}
    int32_t SetLightingMode(int32_t) override { return 0; }
    int32_t AlwaysTrue() override { return 0; }
    // The output vector is not written, so the input point does not come through unchanged; the
    // caller sees its own earlier contents.
    int32_t TransformPoint(const sVector*, sVector*) override { return 0; }
    // No stack is kept, so an extra PopMatrix or a missing one passes unnoticed. A test of
    // balanced use has to count the calls itself.
    void PushMatrix(const sMatrix*) override {}
    void PopMatrix() override {}
    uint32_t GetDeviceCaps() override { return 0; }
    void SetDeviceCaps(uint32_t) override {}
    void ClearScreenBuffers(sColour) override {}
    void SetPostRenderCallback(post_render_fn) override {}
    void SetScreenMode(const sDisplay_mode*) override {}
    sDisplay_mode* GetScreenModeRecord() override { return nullptr; }
    void SetScreenModeRecord(const sDisplay_mode*) override {}
    void ConcatMatrix(const sMatrix*) override {}
    // Both output vectors are left alone whatever ray is given, so they carry no hit point or
    // normal.
    int32_t CollideShapeRay(sView_element*, const sVector*, const sVector*, int32_t, sVector*,
                            sVector*, int32_t) override {
        return 0;
    }
    void NormaliseVector(sVector*) override {}
    void ProjectPoint(int32_t, int32_t, int32_t*, int32_t*) override {}
    void ProjectDirection(sView_point*) override {}
    // No copy is made and the original is not handed back, so the caller has nothing new to free.
    sShape_def* CopyShape(sShape_def*, bool, bool) override { return nullptr; }
    int32_t SetRenderMode(int32_t) override { return 0; }
    // The two filter values are not written, even after SetTextureFilter, so the caller's
    // variables keep what they held.
    void GetTextureFilter(int32_t*, int32_t*) override {}
    void SetTextureFilter(int32_t, int32_t) override {}
    sView_element* CreateSky(int32_t, int32_t, int32_t, int32_t, int32_t, const char*, int32_t,
                             int32_t) override {
        return nullptr;
    }
    void SetSkyTexture(const char*) override {}
    void SetSkyAbove(int32_t, int32_t, const char*, bool) override {}
    void SetSkyColour(sColour, int32_t, int32_t, int32_t, bool) override {}
    void SetSunDirection(int32_t, int32_t) override {}
    void SetSunColour(sColour) override {}
    void SetTerrainColour(sColour) override {}
    void SetHorizonColour(sColour) override {}
    bool ShowSky(bool) override { return false; }
    void ApplyHorizonColours(int32_t) override {}
    void SetupTerrain() override {}
    void SetFog(int32_t, sColour, int32_t, int32_t, int32_t) override {}
    void SetupSun(int32_t, int32_t, const char*) override {}
    void FreeSun() override {}
    // The folder setters return null and remember nothing. A caller that saves the result in order
    // to put it back later would pass null the second time.
    sFolder* SetGroundShapeFolder(sFolder*) override { return nullptr; }
    sFolder* SetTextureFolder(sFolder*) override { return nullptr; }
    sFolder* SetTerrainFolder(sFolder*) override { return nullptr; }
    void SetupGround(const sVector*) override {}
    void SetFogColour(sColour) override {}
    void UpdateSkyBackground(const sVector*) override {}
    void UpdateTerrain(const sVector*) override {}
    void UpdateSky(const sVector*) override {}
    void UpdateSun(const sVector*) override {}
    // Terrain height is 0 at each coordinate, so the ground is flat. Heights above ground then
    // equal plain heights: an object at 250 is 250 above it.
    int32_t FastGetTerrainHeight(int32_t, int32_t) override { return 0; }
    int32_t GetTerrainInfo(int32_t, int32_t, int32_t, sVector*) override { return 0; }
    int32_t GetTerrainHeight(int32_t, int32_t, uint32_t) override { return 0; }
    int32_t GetGroundTextureId(int32_t, int32_t) override { return 0; }
    void FreeTerrain() override {}
    void FreeSky(bool) override {}
    bool SetTerrainDetail(int32_t, int32_t, int32_t, int32_t, bool) override { return false; }
    // A tile size of 0 cannot be used as a divisor, so code that turns positions into tile indexes
    // needs an override with a positive size.
    int32_t GetTerrainTileSize() override { return 0; }
    bool IsKeyDown(int32_t) override { return false; }
    sFolder* GetCurrentPath(int32_t) override { return nullptr; }
    void DrawText(const char*, int32_t, int32_t, sColour) override {}
    // Width and height are not written. Layout code that starts them at 0 sees text with no
    // extent, while uninitialised variables would hold garbage.
    void GetTextSize(const char*, int32_t*, int32_t*) override {}
    void GetMousePosition(int16_t*, int16_t*) override {}
    void SelectFont(const char*) override {}
    sFont* GetCurrentFont() override { return nullptr; }
    void GetTextExtent(const char*, int32_t*, int32_t*) override {}
    int32_t DrawBitmapText(int32_t, int32_t, const char*, sColour) override { return 0; }
    int32_t GetCharWidth(int32_t) override { return 0; }
    // With 0 for each call, no typed text reaches the code under test; an override can return
    // characters one at a time from a string.
    int32_t GetTypedChar() override { return 0; }
    void FreeFont(const char*) override {}
    void SetButtonState(int32_t, int32_t) override {}
    int32_t GetButtonState(int32_t) override { return 0; }
    void ClearTypedChars(int32_t) override {}
    void SetupFonts(sFolder*) override {}
    sFont* LoadFont(sFolder*, const char*) override { return nullptr; }
    int32_t CreateGlyphCache(sFont*, uint32_t, int32_t, int32_t) override { return 0; }
    int32_t LoadImageAt(sSurface*, sImage_descriptor*, int32_t, int32_t) override { return 0; }
    void SetSoundEnabled(bool) override {}
    bool IsSoundEnabled() override { return false; }
    int32_t StartSound() override { return 0; }
    void SetSoundFolder(sFolder*) override {}
    // Each sound gets the same handle 0, so a test cannot tell two loaded sounds apart unless it
    // overrides this to number them.
    tSoundHandle LoadSound(const char*) override { return 0; }
    tSoundInstance MakeSoundInstance(tSoundHandle, int32_t, int32_t, float, const sVector*, int32_t,
                                     int32_t) override {
        return 0;
    }
    void PlaySound(tSoundInstance) override {}
    void UpdateSound() override {}
    bool StopAllSounds() override { return false; }
    void KillSound(tSoundInstance) override {}
    void FreeSound(tSoundHandle) override {}
    tSoundInstance PlaySoundAt(tSoundHandle, const sVector*, int32_t) override { return 0; }
    tSoundInstance PlayLoopAt(tSoundHandle, const sVector*) override { return 0; }
    tSoundInstance PlaySoundFlat(tSoundHandle, int32_t) override { return 0; }
    // Answers false even straight after PlaySound, so code that waits for a sound to finish goes
    // on at once.
    bool IsSoundPlaying(tSoundInstance) override { return false; }
    void StopSound(tSoundInstance) override {}
    void SetSoundVolume(tSoundInstance, float) override {}
    void SetSoundFrequency(tSoundInstance, int32_t) override {}
    void MoveSound(tSoundInstance, const sVector*, const sVector*, const sVector*) override {}
    // The instance behind the pointer is not updated, so a caller that starts with 0 there still
    // has 0 on the next frame.
    void KeepLoopSound(tSoundInstance*, tSoundHandle, const sVector*, const sVector*) override {}
    int32_t GetWorldValue() override { return 0; }
    void SetWorldValue(int32_t) override {}
    int32_t SetMovieParams(sMovie*, sSurface*, int32_t, int32_t, int32_t, int32_t, int32_t,
                           int32_t) override {
        return 0;
    }
    // No movie is opened, so the caller must cope with null before it polls or closes one.
    sMovie* OpenMovie(sFolder*, const char*, int32_t) override { return nullptr; }
    void CloseMovie(sMovie*) override {}
    int32_t PollMovie(sMovie*, int32_t) override { return 0; }
    int32_t MoveElement(sView_element*, const sVector*, const sMatrix*) override { return 0; }
    void RemoveElement(sView_element*) override {}
    // Nothing is placed and nothing is returned, even for a valid shape. Code that keeps the
    // element to move or remove it later will hold null.
    sView_element* PlaceShape(sShape_def*, const sVector*, const sMatrix*,
                              sView_element*) override {
        return nullptr;
    }
    sView_element* AddSortedShape(sShape_def*, const sVector*, const sMatrix*, int32_t,
                                  int32_t) override {
        return nullptr;
    }
    sList_node* SplitGroupElement(sView_element*, int32_t) override { return nullptr; }
    sList_node* SplitShapeElement(sView_element*, int32_t) override { return nullptr; }
    void SmoothElementNormals(sView_element*) override {}
    // Surfaces, folders and shapes all load as null, which exercises the caller's path for absent
    // data. The matching Close and Free stubs accept null without reading it.
    sSurface* LoadSurface(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, sFolder*,
                          const char*, int32_t, int32_t) override {
        return nullptr;
    }
    sFolder* OpenFolder(const char*, sFolder*, int32_t) override { return nullptr; }
    void CloseFolder(sFolder*) override {}
    sShape_def* LoadShape(sFolder*, const char*, int32_t) override { return nullptr; }
    void FreeShape(sShape_def*) override {}
    sFolder* SetShapeFolder(sFolder*) override { return nullptr; }
    sFolder* SetShapeTextureFolder(sFolder*) override { return nullptr; }
    // Being constant, this makes chance repeatable: a test of the form roll < 30 passes each time,
    // since 0 < 30. A loop that draws again until the value changes would not end.
    int32_t RandomPercent() override { return 0; }
    cIOccupantFactory** GetOccupantTypeFactories(int32_t*) override { return nullptr; }
    // As with the factory lists, the count is left unwritten beside the null list, so the caller
    // must start it at 0.
    cOccupantData** GetOccupantTypes(int32_t*) override { return nullptr; }
    sMapInfo** GetMapCatalogue(int32_t*) override { return nullptr; }
    void FreeOccupantTypes(void*) override {}
    void FreeMapCatalogue(sMapInfo**) override {}
    sView_element* PlaceAnimatedShape(sShape_def*, const sVector*, const sMatrix*,
                                      sView_element*) override {
        return nullptr;
    }
    // Each light gets the same number 0, so MoveLight and RemoveLight calls cannot be matched to a
    // particular light without an override.
    int32_t AddLight(const sVector*, sColour, int32_t, const sVector*) override { return 0; }
    void MoveLight(int32_t, const sVector*) override {}
    void RemoveLight(int32_t) override {}
    int32_t GetProjectionCentreY() override { return 0; }
    int32_t GetProjectionCentreX() override { return 0; }
    const sClip_rect* GetViewClipRect() override { return nullptr; }
    int32_t GetProjectionShift() override { return 0; }
    // The frame number does not advance, so work that is done once per new frame number is seen as
    // belonging to the same frame throughout.
    uint32_t GetFrameNumber() override { return 0; }
    poly3d_prim_fn GetTexturedPolygonPrim() override { return nullptr; }
    sView_element* AddCallbackElement(element_draw_fn, const sVector*, const sMatrix*, int32_t,
                                      int32_t, int32_t) override {
        return nullptr;
    }
    // The caller's palette pointer is not set, not even to null, so it must be initialised before
    // the call.
    void GetDefaultPalette(sPalette**) override {}
    sAnim_node* LoadShapeAnimation(sFolder*, const char*, sShape_def*) override { return nullptr; }
    void FreeShapeAnimation(sAnim_node*) override {}
    void ApplyShapeAnimation(sAnim_node*, sView_element*) override {}
    void SetAnimationFrame(sAnim_node*, int32_t) override {}
    void SetAnimationTime(sAnim_node*, int32_t) override {}
    void RefreshElement(sView_element*) override {}
    // A length of 0 must not be used as a divisor, for example to wrap a frame number with the
    // remainder operator.
    int32_t GetAnimationLength(sAnim_node*) override { return 0; }
    sList_node* MakeAnimationParts(sAnim_node*, sList_node*) override { return nullptr; }
    void PlaneNormal(const sVector*, const sVector*, const sVector*, sVector*) override {}
    int32_t ScaleShift(int32_t, int32_t) override { return 0; }
    void AnglesBetween(const sVector*, const sVector*, sAspect*) override {}
    void SaveScreenPCX(sFolder*, const char*) override {}
    sShape_def* CreateShadow(int32_t, int32_t) override { return nullptr; }
    element_draw_fn GetDrawShapeCallback() override { return nullptr; }
    element_draw_fn GetAlwaysTrueCallback() override { return nullptr; }
    int32_t RenderShadow(sShape_def*, sView_element*, const sColour*, int32_t, int32_t) override {
        return 0;
    }
    void LoadColours(const char*, const char*) override {}
    // Fails without touching the buffer or the length, so neither may be sent on after a false
    // result.
    bool PackObject(cNetObject*, uint8_t*, int32_t*, uint32_t) override { return false; }
    // The object and the second count stay as they were, so a false result must not be followed by
    // reading either as fresh data.
    bool UnpackObject(const uint8_t*, uint32_t, cNetObject*, uint32_t*) override { return false; }
    uint32_t GetPackedPlayerID(const uint8_t*) override { return 0; }
    int32_t PackPlayer(const sPilotRecord*, uint8_t*, int32_t*, uint32_t) override { return 0; }
    void UnpackPlayer(const uint8_t*, sPilotRecord*, int32_t) override {}
    // Answers 0 for two different records as well as for equal ones, so it cannot show a change
    // between them.
    uint32_t ComparePlayers(const sPilotRecord*, const sPilotRecord*) override { return 0; }
    // Null is swapped for a literal first, because building a std::string from a null pointer is
    // undefined. Repeated lines are kept, unlike in ReportDataFile.
    void ShowDataNotice(const char* line) override { mDataNotices.push_back(line ? line : ""); }
    // Holds notices in the order they came, from ShowDataNotice and from on-screen file reports
    // alike, so a test of one source must allow for the other.
    std::vector<std::string> mDataNotices;
    // "<file>: <problem>" as given, each file once, as the host does.
    bool ReportDataFile(const char* file, const char* problem, bool onScreen) override {
        // Null is replaced before the name is used, so reports without a file name all count as
        // the same file.
        const std::string name = file ? file : "";
        // Looks for an earlier line that begins with the name and its separator; rfind with
        // position 0 tries the start of the line alone. After "a.txt: bad row", a second report
        // for a.txt returns false even with another problem, while "a.tx" does not match. The
        // comparison is case-sensitive.
        for (const std::string& line : mDataFileReports)
            if (line.rfind(name + ": ", 0) == 0) return false;
        // For file "a.txt" and problem "bad row" this stores "a.txt: bad row". The separator must
        // stay the same as in the search above, or repeats would no longer be found.
        mDataFileReports.push_back(name + ": " + (problem ? problem : ""));
        // Must follow the append above, since back() is the line just stored. A file first
        // reported with onScreen false gets no notice from a later report with true, because that
        // one returns before reaching here.
        if (onScreen) mDataNotices.push_back(mDataFileReports.back());
        // True tells the caller that this was the file's first report, whether or not it was also
        // put on screen.
        return true;
    }
    // Serves both as the record a test reads and as the memory that suppresses repeats, so
    // clearing it between steps lets the same file be reported again.
    std::vector<std::string> mDataFileReports;
};
