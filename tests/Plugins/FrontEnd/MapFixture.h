#pragma once
// The map panels' test kit: a memory host with a map in play, a running game, a world of the
// occupant library's own occupants and the players of a network game (several machines kept in
// step by the roster's relay, machine 1 the local one); test looks of the map view, the roster
// rows, order buttons and panel, the switches and the mission map; and a fixture that drives
// them a frame at a time with the clock held.
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Include/InterfaceIds.h"
#include "Include/sMapInfo.h"
#include "Plugins/FrontEnd/Map/MapView.h"
#include "Plugins/FrontEnd/Map/MissionMapPanel.h"
#include "Plugins/FrontEnd/Map/RosterPanel.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/Plugins/FrontEnd/RosterMachines.h"
#include "tests/support/FrontEndKit.h"

// Templates filled in; a player's name is "P" and the id.
class cMapPhrases : public cSubstitutingPhrases {
  public:
    bool AddPlayerName(int32_t handle, int32_t playerId) override;
};

// An occupant type whose words the test gives.
class cUnitType : public cOccupantData {
  public:
    cUnitType(const char* folder, const char* name, std::vector<std::string> typeWords,
              float observerRange = 0);
    std::vector<std::string> words;
    bool IsType(const char* word) override;
};

// An occupant of the library's own class (it carries the spotting fields), answering the
// interface ids of its kind.
class cUnit : public cOccupant {
  public:
    cUnit(cISimHost* host, cUnitType* type, uint32_t netId, const sVector& positionWu,
          std::vector<GUID> kinds);
    int32_t QueryInterface(const GUID& id, void** out) override;
    void MoveTo(const sVector& positionWu, int32_t headingUnits = 0);
    std::vector<GUID> kinds;
};

class cMapWorld : public cFakeWorld {
  public:
    std::map<uint32_t, cIOccupant*> occupants;
    uint32_t* GetAllOccupants(uint32_t* count) override;
    bool FreeOccupantList(uint32_t* list) override;
    cIOccupant* FindOccupant(uint32_t netId) override;
};

class cMapWorldService : public cFakeWorldService {
  public:
    cIWorld* world = nullptr;
    cIWorld* GetWorld() override { return world; }
};

class cMapInPlay : public cFakeMap {
  public:
    sMapInfo* info = nullptr;
    sMapInfo* GetMapInfo() override { return info; }
};

struct sDrawCall {
    std::string what;  // "circle", "line", "text", "viewport"
    int32_t a, b, c, d;
    sColour colour;
};

class cMapHost : public cFrontEndHost {
  public:
    sMachine* machine = nullptr;  // the local player's registry, networker and user
    cMapWorldService worldService;
    cMapInPlay map;
    bool mapInPlay = true;
    cFakeGame runningGame;
    std::vector<sMapInfo*> maps;
    std::vector<cOccupantData*> types;
    std::vector<sDrawCall> draws;
    int32_t shrinkImages = 0;  // surfaces of ".tga" files come this much smaller than asked

    cINetPlayerRegistry* GetNetPlayerRegistry() override;
    cINetworker* GetNetworker() override;
    cILocalUser* GetLocalUser() override;
    cIOccupant* GetPlayerOccupant() override;
    int32_t GetLocalUserId() override;
    cIWorldService* GetWorldService() override { return &worldService; }
    cIMap* GetMap() override { return mapInPlay ? &map : nullptr; }
    sMapInfo** GetMapCatalogue(int32_t* count) override;
    void FreeMapCatalogue(sMapInfo** array) override { delete[] array; }
    cOccupantData** GetOccupantTypes(int32_t* count) override;
    void FreeOccupantTypes(void* array) override { delete[] static_cast<cOccupantData**>(array); }
    sSurface* LoadSurface(uint32_t flags, int32_t width, int32_t height, int32_t a, int32_t b,
                          int32_t c, sFolder* folder, const char* name, int32_t d,
                          int32_t e) override;
    void SetViewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1) override;
    void DrawCircle(int32_t x, int32_t y, int32_t radius, sColour colour) override;
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) override;
    void DrawText(const char* text, int32_t x, int32_t y, sColour colour) override;
    void GetTextSize(const char* text, int32_t* width, int32_t* height) override;
};

// A record for the map in play: the knee map, the width in kilometres, the side's extraction
// points (Allied).
std::unique_ptr<sMapInfo> MakeMapRecord(const char* name, const char* kneeMap, float widthKm);

// Test looks.
class cTestMapView : public cMapView {
  public:
    sRect picture = {240, 48, 384, 384};
    bool styleOk = true;
    bool GetStyle(sMapViewStyle* style) override;
};

class cTestRosterRow : public cRosterList {
  public:
    bool GetStyle(sRosterListStyle* style) override;
};

class cTestOrderButton : public cPilotOrdersPanel {
  public:
    bool GetStyle(sPilotOrdersStyle* style) override;
};

class cTestRosterPanel : public cRosterPanel {
  public:
    int32_t rows = 10;
    int32_t orders = 8;
    bool GetStyle(sRosterPanelStyle* style) override;
    cRosterList* CreateRow() override { return new cTestRosterRow; }
    cPilotOrdersPanel* CreateOrderButton() override { return new cTestOrderButton; }
};

class cTestMapSwitch : public cMapSwitch {
  public:
    bool GetStyle(sMapSwitchStyle* style) override;
};

class cTestMissionMap : public cMissionMapPanel {
  public:
    cRosterPanel* CreateRosterPanel() override { return new cTestRosterPanel; }
    cMapView* CreateMapView() override { return new cTestMapView; }
    cMapSwitch* CreateMapSwitch() override { return new cTestMapSwitch; }
    bool OnCreate() override;
};

// Row rectangles of the test roster look, on the screen (the panel sits at 0, 40).
sRect RowRect(int32_t row);
sRect OrderRect(int32_t kind);
inline constexpr sRect kSwitchLeft = {8, 440, 60, 30};  // on the screen
inline constexpr sRect kSwitchRight = {100, 440, 60, 30};

// Every map panel test: the managers, the catalogues over one map record, the roster on machine
// 1 of a relay, a world and a running game; the tree is driven a frame at a time.
class MapPanelTest : public ::testing::Test {
  protected:
    MapPanelTest();
    ~MapPanelTest() override;

    // What the flying screen draws with besides the map: its chat line's words, its status
    // panel, its backgrounds and the map's arrow buttons.
    void AddFlightScreenData();
    // Adds the panel under the root and runs a frame so that it is created.
    void Show(cPanel* panel, int32_t x, int32_t y, int32_t w, int32_t h);
    virtual void Frame();  // the passes of one frame, then the relay delivers
    void Frames(int32_t count, uint32_t stepMs = 20);
    // A press (mouse at x, y, or a key) recorded as the host offers it; it stays held until
    // released.
    void Press(int32_t code, int32_t x, int32_t y, bool ctrl = false);
    void Release(int32_t code);
    void Click(int32_t x, int32_t y, bool ctrl = false);
    void Key(int32_t code, bool ctrl = false);  // press, a frame, release, a frame
    void ClickRect(const sRect& rect) { Click(rect.x + rect.w / 2, rect.y + rect.h / 2); }

    cUnitType* TypeNamed(const std::string& name);
    cUnitType* Type(const char* name, std::vector<std::string> words, float observerRange = 0);
    cUnit* Spawn(uint32_t netId, cUnitType* type, float xM, float zM, float altitudeM = 0,
                 std::vector<GUID> kinds = {});
    // Changes a player's record on every machine, each counting it as a change.
    void EditPlayer(uint32_t id, const std::function<void(sPilotRecord&)>& edit);
    void SetPlayer(uint32_t id, int32_t side, int32_t slot, uint32_t occupant);
    sMachine& Join(uint32_t id, const char* name);

    cTempDir mTemp;
    cMapHost mHost;
    cMapPhrases mPhrases;
    cRelay mRelay;
    cMapWorld mWorld;
    std::unique_ptr<sMapInfo> mMapRecord;
    std::vector<std::unique_ptr<cUnitType>> mTypes;
    std::vector<std::unique_ptr<cUnit>> mUnits;
    cPanel mRoot;
};
