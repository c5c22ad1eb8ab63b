#pragma once
// The online screens' test kit: the map panels' fixture (a relay of machines, machine 1 the
// local player ALICE and the host, the catalogues over one scenario, a world and a running
// game) with the services, the player's craft and the medal tables beside it; sentences that
// show their arguments (numbers as digits, ranks as "R" and the rank, names "P" and the id).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Include/sPilotRecord.h"
#include "tests/Plugins/FrontEnd/MapFixture.h"

inline constexpr sRect kScreen = {0, 0, 640, 480};

class cOnlinePhrases : public cMapPhrases {
  public:
    bool AddInt(int32_t handle, int32_t value) override;
    bool AddTime(int32_t handle, int32_t seconds) override { return AddInt(handle, seconds); }
    bool AddTableText7(int32_t handle, int32_t rank) override;
    bool AddPlayerText9(int32_t handle, int32_t playerId) override;
    // Which sides' briefings a scenario's description asked for: "A", "X" or both.
    bool AddTypeDescription(int32_t handle, const std::string&, const std::string&, bool allied,
                            bool axis) override;
};

class OnlineTest : public MapPanelTest {
  protected:
    OnlineTest();
    ~OnlineTest() override;

    // The scenario lists these game types ("FREEFORALL", "ENGAGEMENT", "MISSION") and is the
    // one selected for the game.
    void SetGameTypes(const std::vector<std::string>& types);
    // A player who joins and takes a side and a flight slot (255: none).
    sMachine& AddPlayer(uint32_t id, const char* name, int32_t side, int32_t slot = 255);
    void SetPilotState(uint32_t id, int32_t state);
    void SetStat(uint32_t id, int32_t table, int32_t index, int32_t value);
    // The screen placed under the root and run a frame; the fixture owns it.
    template <class tScreen>
    tScreen* Open(std::unique_ptr<tScreen> screen, const sRect& place) {
        tScreen* shown = screen.get();
        mScreens.push_back(std::move(screen));
        Show(shown, place.x, place.y, place.w, place.h);
        return shown;
    }
    // Destroys the screen and takes it from the root; the fixture keeps the object.
    void Close(cPanel* screen) {
        screen->Destroy();
        mRoot.RemoveSubPanel(screen);
    }
    // A press on the middle of the widget, released a frame later.
    void ClickWidget(const cWidget* widget);
    cRelayNetworker& Networker() { return mRelay.At(1).networker; }
    // Machine 1's own record.
    const sPilotRecord* LocalRecord() { return mRelay.At(1).registry.GetPlayer(1); }

    cOnlinePhrases mOnlinePhrases;
    std::vector<std::unique_ptr<cPanel>> mScreens;
};

std::string Narrow(const cWideText& text);
