#pragma once
// cFrameFlow: the application's part of every engine frame. It drives the networker, the
// running game, the front end and the window manager in a fixed order, runs the game-flow
// state machine on the front end's four requests, routes the last key, watches the typed keys
// for hidden codes, handles the developer Ctrl keys and shows a pending fatal message before
// the program ends. A reduced frame runs while a modal query is shown.
//
// Main thread only. It reaches the host and the engine only through the host operations and
// engine steps of its services record, and what loading brought in only through the services
// record; the load thread's values are read as they become visible.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "Include/sColour.h"

class cFatalMessage;
class cIFrontEnd;
class cIGame;
class cIMap;
class cISimHost;
struct sHostServices;
struct sVector;

// The fatal pair the game flow posts when a request cannot be carried out.
inline constexpr int32_t kFlowFailedTitle = 7;
inline constexpr int32_t kFlowFailedText = 8;

struct sFrameFlowServices {
    cISimHost* host = nullptr;         // drawing, keys, display mode, quit, fatal messages
    sHostServices* loaded = nullptr;   // what loading brought in; the flow adds the world service
    cFatalMessage* fatal = nullptr;    // read at the end of each frame
    std::filesystem::path workFolder;  // where screen shots are counted
    // One engine frame inside a modal query: 0 when it took the quit message.
    std::function<int32_t()> runEngineFrame;
    // The engine's clears of a screen a front end covers, where no view is rendered to do it:
    // rows first..last in one colour (2-D), then the 3-D buffers as the engine's clear flags
    // ask. Null does nothing.
    std::function<void(int32_t first, int32_t last, sColour colour)> clearRows;
    std::function<void()> clearBuffers;
    // The program's exit code, set when it ends because something failed.
    std::function<void(int32_t code)> setExitCode;
    // A fatal message's line ("title: text") for the log, which outlives the box. Null: none.
    std::function<void(const std::string& line)> logFatalLine;
    // False when nobody sees the screen (no display): the front end's dialog of a fatal message
    // then waits for no answer, which nobody could give; the message is said on the standard
    // error and the program ends. Null: the screen is seen.
    std::function<bool()> seen;
};

class cFrameFlow {
  public:
    explicit cFrameFlow(sFrameFlowServices services);
    cFrameFlow(const cFrameFlow&) = delete;
    cFrameFlow& operator=(const cFrameFlow&) = delete;

    void AppFrame();
    void RunModalQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId, int32_t* answer);
    void OnKeyDown(int32_t key);  // dropped while text entry is on
    // The game-flow step of a frame: the join, then the front end's four requests.
    void GameFlowStep(cIFrontEnd* frontEnd);
    // The game's end (the host's destructor's too): every call checks that its object exists.
    bool EndGame(bool* done);

    // The running game and the map in play: the flow holds one reference on each and releases
    // it when the game ends. AdoptGame hands it a game (and its map) made elsewhere.
    cIGame* Game() const { return mGame; }
    cIMap* Map() const { return mMap; }
    void AdoptGame(cIGame* game, cIMap* map = nullptr) {
        mGame = game;
        mMap = map;
    }

    // The game helper's viewing position taken at game set-up (null without one, and after
    // the game's end); the lens flare reads it.
    const sVector* ViewerPosition() const { return mViewerPosition; }

    int32_t SelectedGameMode() const { return mSelectedGameMode; }
    void SetSelectedGameMode(int32_t index) { mSelectedGameMode = index; }
    void GetSelectedMap(int32_t* index, std::string* name, bool* flag) const;
    void SetSelectedMap(int32_t index, const std::string& name, bool flag);
    bool IsGameRunning() const { return mGameRunning; }
    void SetGameRunning(bool on) { mGameRunning = on; }
    bool IsNetworkReady() const { return mNetworkReady; }
    bool IsMapSent() const { return mMapSent; }
    bool TypedCode() const { return mTypedCode; }
    const char* TypedKeys() const { return mTypedKeys; }
    bool TextEntry() const { return mTextEntry.load(); }
    void SetTextEntry(bool on) { mTextEntry = on; }
    // The texture filters that "TXON" gives back; the host keeps those in force at graphics
    // start.
    void KeepTextureFilters(int32_t mag, int32_t min);

  private:
    void NormalFrame();
    void ModalFrame();
    void PaintStep(cIFrontEnd* frontEnd);
    void DrawBadDataNotices(bool inFlight);
    bool InFlight(cIFrontEnd* frontEnd) const;  // a game runs and no page covers it
    // The handlers of the front end's requests: false posts the fatal pair.
    bool StartFlight(bool* done);
    bool SetUpGame(cIFrontEnd* frontEnd);
    bool ChooseMap(bool* done);
    bool PassUserRequest(bool* done);
    void TypedKeyStep(int32_t key);
    bool KeyStep(int32_t key, cIFrontEnd* frontEnd);  // false: the frame ends here
    void SaveScreenShot();
    void FatalStep();
    // Shows the pending fatal pair in the platform message box: the way out when loading ended
    // without a front end to show it.
    void ShowFatalBox(int32_t titleTextId, int32_t bodyTextId);
    std::string FatalTitle(int32_t titleTextId);
    std::string FatalBodyText(int32_t bodyTextId);  // with why loading failed, when it did
    std::string TextOf(int32_t textId);

    sFrameFlowServices mServices;
    cISimHost* mHost;
    sHostServices& mLoaded;

    cIGame* mGame = nullptr;
    cIMap* mMap = nullptr;
    const sVector* mViewerPosition = nullptr;
    int32_t mSelectedGameMode = 0;
    int32_t mSelectedMap = 0;
    char mSelectedMapName[256] = {};
    bool mMapFlag = false;
    bool mGameRunning = false;
    bool mModal = false;
    bool mNetworkReady = false;
    bool mMapSent = false;
    bool mTypedCode = false;
    // Set through host operations, which a plug-in may call from a thread of its own.
    std::atomic<int32_t> mLastKey{0};
    std::atomic<bool> mTextEntry{false};
    char mTypedKeys[64] = {};  // the latest typed keys, for the hidden codes
    int32_t mScreenShots = 0;
    int32_t mSavedMagFilter = 0;
    int32_t mSavedMinFilter = 0;
};
