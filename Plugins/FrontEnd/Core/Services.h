#pragma once
// What outlives every screen: the input device and the 128-entry input table the aircraft
// reads, the keyboard axis, the front end's host fonts, the music, the chat entry and the chat
// log, and the networker's alarms. The front-end service drives it once a frame.
#include <cstdint>
#include <vector>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/Singleton.h"
#include "Plugins/FrontEnd/Kit/WideText.h"

class cIInputDevice;

// The front-end music, looped while the front end shows.
inline constexpr sDataFile kMusicFile = {"", "music1.wav", 0, 0};
// The typing caret's light half, read 2 x 10 by the chat line in flight and 2 x 12 by the online
// chat panel; its shadow is the plain default image.
inline constexpr sDataFile kCaretLightFile = {"", "white.pcx", 2, 12};

class cFrontEndServices : public cSingleton<cFrontEndServices> {
  public:
    static constexpr int32_t kInputCount = 128;
    static constexpr int32_t kInputNameWidth = 64;
    static constexpr int32_t kMaxChatLines = 10;
    static constexpr uint32_t kChatLineLifeMs = 30000;
    // What the chat message carries: longer entries would be cut on the way anyway.
    static constexpr int32_t kMaxChatEntry = 255;
    static constexpr int32_t kKeyAxisToggle = 122;
    static constexpr int32_t kKeyChat = 32;
    static constexpr int32_t kAxisInput = 5;

    ~cFrontEndServices();

    // The per-frame steps, in the order the front-end service calls them.
    void StartIfFirst();
    void UpdateMusic();
    void PollInput();
    void StepKeyboardAxis();
    void ProcessChatEntry();

    bool HandleKey(int32_t code);  // false: consumed
    cIInputDevice* GetInputDevice() const { return mDevice; }
    void GetInputValues(int32_t* count, float** values);
    void GetInputNames(int32_t* count, int32_t* width, char** names);
    void GetInputMap(int32_t* count, int32_t** map);
    void AddChatLine(const cWideText& line);
    void ExpireChatLines();
    // -1 for no alarm, 0 once it passed, else whole seconds left but at least 1; false without
    // a networker.
    bool GetAlarmSecondsLeft(int32_t alarm, int32_t* seconds);
    // The same for the running game only: an alarm due before this game started was set for an
    // earlier game (the alarms outlive the games; the host sets the new one only once its own
    // briefing is up) and reads as no alarm.
    bool GetGameAlarmSecondsLeft(int32_t alarm, int32_t* seconds);
    // Notes the server time at which the running game appeared; called every frame.
    void NoteRunningGame();
    bool SetNetworkAlarm(int32_t alarm, int32_t seconds);
    bool UpdateSoundStage();

    void RequestMusicStart() { mMusicStart = true; }
    void RequestMusicStop() { mMusicStop = true; }
    bool SetChatLogVisible(bool on) {
        mChatLogVisible = on;
        return true;
    }
    bool IsChatLogVisible() const { return mChatLogVisible; }
    const std::vector<cWideText>& ChatLines() const { return mChatLines; }
    const cWideText& ChatEntry() const { return mChatEntry; }
    bool ChatToAll() const { return mChatToAll; }
    void SetChatToAll(bool on) { mChatToAll = on; }
    int32_t ChatSide() const { return mChatSide; }
    void SetChatSide(int32_t side) { mChatSide = side; }
    bool IsKeyboardAxisOn() const { return mKeyAxisOn; }
    // The options pages' switch: the keyboard rudder on or off from now on.
    void SetKeyboardAxisOn(bool on) { mKeyAxisOn = on; }
    // The menus' music at this percent of its level, at once when it plays.
    void SetMusicPercent(int32_t percent);
    float MusicVolume() const;
    float KeyboardAxis() const { return mKeyAxis; }
    bool IsFirstUsePending() const { return mFirstUse; }

  private:
    friend class cSingleton<cFrontEndServices>;
    cFrontEndServices();
    void Start();
    void FindInputDevice();
    void StartMusic();
    void StopMusic();
    int32_t Slot(int32_t channel) const;  // the table index a channel writes to

    sVector mMusicPosition{};
    bool mMusicStart = true;
    bool mMusicStop = false;
    bool mFirstUse = true;
    cWideText mChatEntry;
    std::vector<cWideText> mChatLines;
    std::vector<uint32_t> mChatTimes;
    tSoundHandle mMusic{};
    tSoundInstance mMusicInstance{};
    cIInputDevice* mDevice = nullptr;
    float mInputValues[kInputCount] = {};
    int32_t mInputMap[kInputCount] = {};
    char mInputNames[kInputCount * kInputNameWidth] = {};
    sFont* mFonts[3] = {};
    float mKeyAxis = 0.0f;
    int32_t mMusicPercent = 100;
    bool mKeyAxisOn = false;
    uint32_t mLastAxisStepMs = 0;
    bool mChatLogVisible = true;
    bool mChatToAll = true;
    int32_t mChatSide = -1;
    const void* mGameSeen = nullptr;  // the running game the start time belongs to
    int32_t mGameStartMs = 0;         // server time
};
