#pragma once
// The front end's service object: menus, briefings and in-flight screens, the chat line and
// message log, the options records, the player list, the request flags of the game flow and
// the player's occupant. Operations whose front-end part is missing do nothing and answer
// false, 0 or null. Shown text is 16-bit; the Ascii forms widen each byte.
#include <cstdint>
#include <string>

#include "Include/cIPlugin.h"

class cIInputDevice;
class cIOccupant;
struct sGameOptions;
struct sPilotRecord;
struct sPlayerOptions;

using tFrontEndHook = void (*)();

// The size the front end's pages are laid out for, placed in the middle of larger screens.
inline constexpr int32_t kFrontEndScreenWidth = 640;
inline constexpr int32_t kFrontEndScreenHeight = 480;

class cIFrontEnd : public cIPlugin {
  public:
    virtual bool Update() = 0;
    virtual bool Draw() = 0;
    virtual bool HandleInput(int32_t code) = 0;  // false: the front end took the key
    virtual cIInputDevice* GetInputDevice() = 0;
    virtual tFrontEndHook GetHookFunction() = 0;
    virtual bool RunLoadingScreen() = 0;
    virtual sGameOptions* GetGameOptions() = 0;
    virtual sPlayerOptions* GetPlayerOptions() = 0;
    virtual int32_t GetNewPlayerCount() = 0;
    virtual void GetInputValues(int32_t* count, float** values) = 0;  // refreshed every frame
    virtual void GetInputNames(int32_t* count, int32_t* width, char** names) = 0;
    virtual void GetInputMap(int32_t* count, int32_t** map) = 0;
    virtual void SendAsciiMessageToAll(const char* text) = 0;
    virtual void SendMessageToAll(const std::u16string& text) = 0;
    virtual void SendAsciiMessageToSides(const char* text, bool side0, bool side1) = 0;
    virtual void SendMessageToSides(const std::u16string& text, bool side0, bool side1) = 0;
    virtual void SendAsciiMessageToPlayer(const char* text, int32_t playerId) = 0;
    virtual void SendMessageToPlayer(const std::u16string& text, int32_t playerId) = 0;
    virtual void ShowAsciiMessage(const char* text) = 0;
    virtual void ShowMessage(const std::u16string& text) = 0;  // the local player only
    virtual void ReceiveGameMessage(const void* data, int32_t size, int32_t fromPlayer) = 0;
    virtual bool SetChatLogVisible(bool on) = 0;
    virtual bool ReceiveFrontEndMessage(const void* data, int32_t size, int32_t fromPlayer) = 0;
    virtual void PlayerJoined(const sPilotRecord* record) = 0;
    virtual void PlayerLeft(int32_t playerId, bool hostLeft) = 0;
    virtual bool PlayerChanged(const sPilotRecord* record) = 0;
    // A new array of the registry's records (entries may be null): give back with
    // ReleasePlayers, which frees only the array.
    virtual sPilotRecord** GetPlayers(int32_t* count) = 0;
    virtual void ReleasePlayers(sPilotRecord** players) = 0;
    virtual sPilotRecord* GetPlayer(int32_t playerId) = 0;  // null: unknown
    virtual int32_t GetJoinCount() = 0;
    virtual int32_t GetLeaveCount() = 0;
    virtual int32_t GetChangeCount() = 0;
    virtual void SetSoloMode(bool solo) = 0;
    virtual bool ShowQueryDialog(int32_t mode, int32_t titleTextId, int32_t bodyTextId) = 0;
    virtual bool HideQueryDialog() = 0;
    virtual bool IsQueryDialogShown(bool* shown) = 0;
    virtual bool GetQueryAnswer(int32_t* answer) = 0;  // 1: yes
    virtual bool ShowStartupMessage(int32_t textId) = 0;
    virtual bool HideStartupMessage() = 0;
    virtual bool IsCoveringScreen() = 0;  // true: the game's 3-D view is not drawn
    virtual bool SelectScenario(bool check, const char* name, int32_t value) = 0;
    // The name is cut to size - 1 characters.
    virtual bool GetSelectedScenario(bool* selected, int32_t size, char* name, int32_t* value) = 0;
    virtual bool GetScenarioToFly(bool* found, int32_t size, char* name, bool* flag) = 0;
    // The four requests the front end raises and the host clears once it has served them.
    virtual bool SetStartRequest(bool on) = 0;
    virtual bool GetStartRequest(bool* on) = 0;
    virtual bool SetEndRequest(bool on) = 0;
    virtual bool GetEndRequest(bool* on) = 0;
    virtual bool SetPrepareRequest(bool on) = 0;
    virtual bool GetPrepareRequest(bool* on) = 0;
    virtual bool SetUserRequest(bool on) = 0;
    virtual bool GetUserRequest(bool* on) = 0;
    virtual bool SetNetworkReady(bool ready) = 0;
    virtual bool GetNetworkReady(bool* ready) = 0;
    virtual bool CreatePlayerOccupant() = 0;
    virtual bool RemovePlayerOccupant() = 0;
    virtual bool GetPlayerOccupant(cIOccupant** out) = 0;  // *out null when there is none
    virtual void MeasureTextLine(int32_t fontId, int32_t hAlign, const std::u16string& text,
                                 int32_t* width) = 0;
    // colourArgb: alpha in the top byte, then red, green, blue.
    virtual void DrawTextLine(int32_t fontId, int32_t hAlign, int32_t vAlign,
                              const std::u16string& text, int32_t x, int32_t y, int32_t w,
                              int32_t h, uint32_t colourArgb) = 0;
    virtual void MeasureTextBox(int32_t fontId, int32_t hAlign, const std::u16string& text,
                                int32_t width, int32_t* height) = 0;
    virtual void DrawTextBox(int32_t fontId, int32_t hAlign, int32_t vAlign,
                             const std::u16string& text, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint32_t colourArgb) = 0;
    virtual void ShowMessageLog(bool on) = 0;
    virtual void ClearMessageLog() = 0;
    virtual void AddMessageLogLine(const char* text) = 0;
};

class cIFrontEndFactory : public cIPlugin {
  public:
    virtual bool CreateInstance(cIFrontEnd** out) = 0;  // false: *out null
};
