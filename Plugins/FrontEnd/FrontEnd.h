#pragma once
// The front-end service: makes the front end's managers in a fixed order and the desktop, and
// turns the host's per-frame calls into the desktop's passes. Every other operation forwards
// to one manager; a manager the front end lacks makes its operations answer false, 0 or null.
#include <memory>

#include "Include/cIFrontEnd.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/PaneKit/Sprite.h"

class cDesktop;
class cISimHost;

// The cursor, and the loading screen's drum sound and its two pictures shown in turn.
inline constexpr sDataFile kCursorFile = {"", "TrgtCursor.tga", 128, 32};
inline constexpr sDataFile kLoadingFiles[] = {
    {"Loading Screens", "Drums.wav", 0, 0},
    {"Loading Screens", "LoadScreen.pcx", 640, 480},
    {"Loading Screens", "Fn2Load.pcx", 640, 480},
};

// The font ids other modules may draw with (-1: the default font); any other id draws with -1.
inline constexpr int32_t kValidFontIds[] = {-1,   1110, 1112, 1116, 2008, 2010, 2012, 3010,
                                            3012, 3524, 4114, 5014, 6008, 7005, 8108, 9022};

class cFrontEnd : public cIFrontEnd {
  public:
    explicit cFrontEnd(cISimHost* host);
    ~cFrontEnd() override;

    bool Init();  // false at the first failing step; Shutdown undoes what was made
    void Shutdown();

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool WinProc(uint32_t, uint32_t, void*) override { return false; }

    bool Update() override;
    bool Draw() override;
    bool HandleInput(int32_t code) override;
    cIInputDevice* GetInputDevice() override;
    tFrontEndHook GetHookFunction() override;
    // Shows the two loading pictures in turn while the host reports loading, at most
    // kLoadingScreenMostPictures times: a host that never stops cannot hold the caller here.
    bool RunLoadingScreen() override;
    static constexpr int32_t kLoadingScreenMostPictures = 1000;
    sGameOptions* GetGameOptions() override;
    sPlayerOptions* GetPlayerOptions() override;
    int32_t GetNewPlayerCount() override { return mNewPlayerCount; }
    void GetInputValues(int32_t* count, float** values) override;
    void GetInputNames(int32_t* count, int32_t* width, char** names) override;
    void GetInputMap(int32_t* count, int32_t** map) override;
    void SendAsciiMessageToAll(const char* text) override;
    void SendMessageToAll(const std::u16string& text) override;
    void SendAsciiMessageToSides(const char* text, bool side0, bool side1) override;
    void SendMessageToSides(const std::u16string& text, bool side0, bool side1) override;
    void SendAsciiMessageToPlayer(const char* text, int32_t playerId) override;
    void SendMessageToPlayer(const std::u16string& text, int32_t playerId) override;
    void ShowAsciiMessage(const char* text) override;
    void ShowMessage(const std::u16string& text) override;
    void ReceiveGameMessage(const void*, int32_t, int32_t) override {}
    bool SetChatLogVisible(bool on) override;
    bool ReceiveFrontEndMessage(const void* data, int32_t size, int32_t from) override;
    void PlayerJoined(const sPilotRecord* record) override;
    void PlayerLeft(int32_t playerId, bool hostLeft) override;
    bool PlayerChanged(const sPilotRecord* record) override;
    sPilotRecord** GetPlayers(int32_t* count) override;
    void ReleasePlayers(sPilotRecord** players) override;
    sPilotRecord* GetPlayer(int32_t playerId) override;
    int32_t GetJoinCount() override;
    int32_t GetLeaveCount() override;
    int32_t GetChangeCount() override;
    void SetSoloMode(bool solo) override;
    bool ShowQueryDialog(int32_t mode, int32_t titleTextId, int32_t bodyTextId) override;
    bool HideQueryDialog() override;
    bool IsQueryDialogShown(bool* shown) override;
    bool GetQueryAnswer(int32_t* answer) override;
    bool ShowStartupMessage(int32_t textId) override;
    bool HideStartupMessage() override;
    bool IsCoveringScreen() override { return mCovering; }
    bool SelectScenario(bool check, const char* name, int32_t value) override;
    bool GetSelectedScenario(bool* selected, int32_t size, char* name, int32_t* value) override;
    bool GetScenarioToFly(bool* found, int32_t size, char* name, bool* flag) override;
    bool SetStartRequest(bool on) override;
    bool GetStartRequest(bool* on) override;
    bool SetEndRequest(bool on) override;
    bool GetEndRequest(bool* on) override;
    bool SetPrepareRequest(bool on) override;
    bool GetPrepareRequest(bool* on) override;
    bool SetUserRequest(bool on) override;
    bool GetUserRequest(bool* on) override;
    bool SetNetworkReady(bool ready) override;
    bool GetNetworkReady(bool* ready) override;
    bool CreatePlayerOccupant() override;
    bool RemovePlayerOccupant() override;
    bool GetPlayerOccupant(cIOccupant** out) override;
    void MeasureTextLine(int32_t fontId, int32_t hAlign, const std::u16string& text,
                         int32_t* width) override;
    void DrawTextLine(int32_t fontId, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                      int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colourArgb) override;
    void MeasureTextBox(int32_t fontId, int32_t hAlign, const std::u16string& text, int32_t width,
                        int32_t* height) override;
    void DrawTextBox(int32_t fontId, int32_t hAlign, int32_t vAlign, const std::u16string& text,
                     int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colourArgb) override;
    void ShowMessageLog(bool on) override;
    void ClearMessageLog() override;
    void AddMessageLogLine(const char* text) override;

    // The font ids and alignments the text operations accept; others become -1.
    static int32_t ValidateFontId(int32_t fontId);
    static int32_t ValidateAlign(int32_t align);
    // Draws on the screen with a shadow; the screens' own painting uses it directly, as it needs
    // no front end object.
    static void DrawText(bool box, int32_t fontId, int32_t hAlign, int32_t vAlign,
                         const std::u16string& text, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t colourArgb);

    cDesktop* Desktop() { return mDesktop.get(); }

  private:
    void UpdateDesktop();
    bool CheckGameEnd();
    bool DesktopCreated() const;

    cISimHost* mHost = nullptr;
    std::unique_ptr<cDesktop> mDesktop;
    bool mSoloMode = true;
    bool mCovering = false;
    cSprite mCursorSprite;
    int32_t mNewPlayerCount = 0;
    bool mShutDown = false;
    bool mOwnsManagers = false;
};

class cFrontEndFactory : public cIFrontEndFactory {
  public:
    explicit cFrontEndFactory(cISimHost* host);
    ~cFrontEndFactory() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool WinProc(uint32_t, uint32_t, void*) override { return false; }
    bool CreateInstance(cIFrontEnd** out) override;

  private:
    cISimHost* mHost;
};
