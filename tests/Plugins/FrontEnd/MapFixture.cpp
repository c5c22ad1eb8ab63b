/*
 * Builds a small in-memory game around the map panels, so that tests can place units and players,
 * press buttons and read back what was drawn. The fixture's constructor holds the clock at 1000
 * ms, installs the host, fills it with phrases, images, types and one map record, then creates the
 * singletons and the root panel. Tests spawn units and edit pilot records, show a panel and step
 * it through Frame, which runs the panel passes and then lets the relay deliver. The host appends
 * draw calls to a list for the tests to search. Units, types and the map record belong to the
 * fixture; the host and the world hold plain pointers to them.
 */
#include "tests/Plugins/FrontEnd/MapFixture.h"

#include <algorithm>

#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Map/MapMath.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"

// The digits are widened one at a time because std::to_string gives narrow characters: id 12
// becomes "P12". The roster's own name for the player is not consulted, so expected texts follow
// from the id alone.
bool cMapPhrases::AddPlayerName(int32_t handle, int32_t playerId) {
    std::u16string name = u"P";
    for (char c : std::to_string(playerId)) name.push_back(char16_t(c));
    return AddWideString(handle, name);
}

// ---- Occupants and the world ----

cUnitType::cUnitType(const char* folder, const char* name, std::vector<std::string> typeWords,
                     float observerRange)
    : words(std::move(typeWords)) {
    // Each copy stops one byte short of the buffer, so a longer name is cut and the last byte
    // stays as the base class left it.
    std::strncpy(mFolder, folder, sizeof mFolder - 1);
    std::strncpy(mTypeName, name, sizeof mTypeName - 1);
    std::strncpy(mName, name, sizeof mName - 1);
    mObserverRange = observerRange;
    mResourceRead = 1;
}

// The match is on the whole word and its case, with no notion of one word implying another; a null
// word matches nothing.
bool cUnitType::IsType(const char* word) {
    return word && std::find(words.begin(), words.end(), word) != words.end();
}

cUnit::cUnit(cISimHost* host, cUnitType* type, uint32_t netId, const sVector& positionWu,
             std::vector<GUID> kindIds)
    : kinds(std::move(kindIds)) {
    mHost = host;
    mData = type;
    mNetID = netId;
    // A unit that is its own parent is a top-level one. The icon test makes a child by writing
    // another unit's id here after spawning.
    mParentID = netId;
    MoveTo(positionWu);
}

// Kinds given at spawn are answered before the library class is asked. A null `out` is accepted
// for a caller that just wants the yes or no; otherwise it receives this object's address, and no
// reference is counted here.
int32_t cUnit::QueryInterface(const GUID& id, void** out) {
    for (const GUID& kind : kinds) {
        if (kind == id) {
            if (out) *out = this;
            return 1;
        }
    }
    return cOccupant::QueryInterface(id, out);
}

// The last-seen place and rotation move along with the true ones, so a test that expects an icon
// to stay behind is checking the place stored in the view's icon, not these fields. Positions are
// in 1024ths of a metre.
void cUnit::MoveTo(const sVector& positionWu, int32_t headingUnits) {
    mPosition = positionWu;
    mLastSeenPosition = positionWu;
    mRotation = {0, headingUnits, 0};
    mLastSeenRotation = mRotation;
}

uint32_t* cMapWorld::GetAllOccupants(uint32_t* count) {
    *count = uint32_t(occupants.size());
    // The spare element keeps the array from having zero length; it is not counted and holds no
    // value. Ids come out in ascending order because the map is sorted, and the caller returns the
    // array through FreeOccupantList.
    auto* ids = new uint32_t[occupants.size() + 1];
    size_t i = 0;
    for (const auto& entry : occupants) ids[i++] = entry.first;
    return ids;
}

bool cMapWorld::FreeOccupantList(uint32_t* list) {
    delete[] list;
    return true;
}

cIOccupant* cMapWorld::FindOccupant(uint32_t netId) {
    // A lookup with operator[] would insert a null occupant for an unknown id and so change what
    // GetAllOccupants reports.
    const auto found = occupants.find(netId);
    return found == occupants.end() ? nullptr : found->second;
}

// ---- The host ----

cINetPlayerRegistry* cMapHost::GetNetPlayerRegistry() {
    // No machine is set until the constructor has joined player 1, and until then the registry,
    // networker, user and occupant getters all answer null.
    return machine ? &machine->registry : nullptr;
}

cINetworker* cMapHost::GetNetworker() {
    return machine ? &machine->networker : nullptr;
}

cILocalUser* cMapHost::GetLocalUser() {
    return machine ? &machine->user : nullptr;
}

cIOccupant* cMapHost::GetPlayerOccupant() {
    // This is the pointer held by the local user object, not the occupantNetId that SetPlayer
    // writes into the pilot record.
    return machine ? machine->user.occupant : nullptr;
}

int32_t cMapHost::GetLocalUserId() {
    return machine ? int32_t(machine->user.id) : -1;
}

sMapInfo** cMapHost::GetMapCatalogue(int32_t* count) {
    *count = int32_t(maps.size());
    // The braces zero the array, so the spare last element is a null terminator. The pointers are
    // copied but the records are not: FreeMapCatalogue deletes the array and leaves the records to
    // the fixture.
    auto** array = new sMapInfo* [maps.size() + 1] {};
    std::copy(maps.begin(), maps.end(), array);
    return array;
}

cOccupantData** cMapHost::GetOccupantTypes(int32_t* count) {
    *count = int32_t(types.size());
    // Same layout as the map catalogue. FreeOccupantTypes receives a void pointer and must cast it
    // back to this element type before delete[].
    auto** array = new cOccupantData* [types.size() + 1] {};
    std::copy(types.begin(), types.end(), array);
    return array;
}

sSurface* cMapHost::LoadSurface(uint32_t flags, int32_t width, int32_t height, int32_t a, int32_t b,
                                int32_t c, sFolder* folder, const char* name, int32_t d,
                                int32_t e) {
    const std::string file = name ? name : "";
    // The ending is compared with its case, and a bare ".tga" without a stem does not count. With
    // shrinkImages at 3, a 64 x 64 request is passed on as 61 x 61, while ".pcx" requests keep
    // their size.
    if (shrinkImages != 0 && file.size() > 4 && file.substr(file.size() - 4) == ".tga") {
        width -= shrinkImages;
        height -= shrinkImages;
    }
    return cFrontEndHost::LoadSurface(flags, width, height, a, b, c, folder, name, d, e);
}

void cMapHost::SetViewport(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    // Both horizontal limits come before the vertical ones, so `a` and `b` of a viewport entry are
    // its left and right. In a line entry `a` and `b` are the first end point.
    draws.push_back({"viewport", x0, x1, y0, y1, {}});
}

void cMapHost::DrawCircle(int32_t x, int32_t y, int32_t radius, sColour colour) {
    draws.push_back({"circle", x, y, radius, 0, colour});
}

void cMapHost::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) {
    draws.push_back({"line", x0, y0, x1, y1, colour});
}

void cMapHost::DrawText(const char* text, int32_t x, int32_t y, sColour colour) {
    // The text is joined to the kind, so a test can match both with one comparison, such as "text
    // FIGHTER".
    draws.push_back({std::string("text ") + (text ? text : ""), x, y, 0, 0, colour});
}

// A fixed 6 by 8 cell makes label positions computable by hand: "FIGHTER" is 42 wide, so a centred
// label starts 21 to the left.
void cMapHost::GetTextSize(const char* text, int32_t* width, int32_t* height) {
    *width = text ? int32_t(std::strlen(text)) * 6 : 0;
    *height = 8;
}

std::unique_ptr<sMapInfo> MakeMapRecord(const char* name, const char* kneeMap, float widthKm) {
    auto record = std::make_unique<sMapInfo>();
    // Fields not set below stay zero. The strings are copied without a length check, so the names
    // passed in must fit the record's buffers.
    std::memset(record.get(), 0, sizeof(sMapInfo));
    std::strcpy(record->folder, "Maps");
    std::strcpy(record->mapName, name);
    std::strcpy(record->kneeMap, kneeMap);
    record->width = widthKm;
    // At 100 m a map pixel this point, 1000 m east and 2000 m north, falls on map pixel (10, 364),
    // and the 500 m radius becomes 5 pixels.
    record->alliedExtractionPositions[0] = {1000 * 1024, 0, 2000 * 1024};
    record->alliedExtractionRadii[0] = 500;
    record->alliedExtractionCount = 1;
    record->axisExtractionCount = -1;  // the points of a side not yet in play
    return record;
}

// ---- Looks ----

bool cTestMapView::GetStyle(sMapViewStyle* style) {
    style->picture = picture;
    // Buttons stand 40 apart in the order of eMapButton: 250, 290, 330 and so on.
    // MapViewTest::ButtonRect repeats this formula, so the two must change together.
    for (int32_t i = 0; i < kMapButtons; ++i) style->buttons[i].rect = {250 + 40 * i, 8, 32, 20};
    return styleOk;
}

bool cTestRosterRow::GetStyle(sRosterListStyle* style) {
    style->button = {0, 0, 110, 30};
    style->states[0] = {1, {255, 255, 255, 0}, {255, 0, 0, 128}};
    style->states[1] = {2, {255, 255, 255, 255}, {255, 0, 0, 64}};
    style->states[2] = {3, {255, 128, 128, 128}, {255, 32, 32, 32}};
    style->hAlign = 0;
    style->vAlign = 1;
    style->background = {30, 0, 80, 30};
    style->name = {30, 0, 60, 15};
    style->type = {30, 15, 60, 15};
    // The four weapon columns are 5 wide and lie side by side from x = 90 to 110, the right edge
    // of the row.
    style->guns = {90, 0, 5, 15};
    style->bombs = {95, 0, 5, 15};
    style->torpedo = {100, 0, 5, 15};
    style->rockets = {105, 0, 5, 15};
    style->statusBoxShown = true;
    style->statusBox = {0, 0, 12, 30};
    style->colourBoxShown = true;
    style->colourBox = {14, 0, 12, 30};
    return true;
}

bool cTestOrderButton::GetStyle(sPilotOrdersStyle* style) {
    style->button = {0, 0, 24, 24};
    for (sImageSpec& look : style->states) look = {4, {255, 255, 255, 255}, {2, 2, 20, 20}, ""};
    style->hAlign = style->vAlign = 1;
    style->textId = 150 + mOrderKind;
    return true;
}

// First positions and steps here must agree with RowRect and OrderRect, which add the panel's 40
// pixel offset: rows begin at 4 + 40 = 44 and orders at 330 + 40 = 370.
bool cTestRosterPanel::GetStyle(sRosterPanelStyle* style) {
    *style = {rows, {4, 4, 110, 30}, {0, 32}, orders, {4, 330, 24, 24}, {26, 0}, ""};
    return true;
}

bool cTestMapSwitch::GetStyle(sMapSwitchStyle* style) {
    *style = {"",
              {70, 0, 20, 30},
              "SwitchFirst.tga",
              "SwitchCenter.tga",
              "SwitchLast.tga",
              {60, 30, 100, 10},
              {8, 0, 60, 30},
              {100, 0, 60, 30}};
    return true;
}

bool cTestMissionMap::OnCreate() {
    // The base must succeed first, as the roster panel placed below is a child of this one. The
    // roster ends at y = 430 and the pages fill 440 to 480, which is where kSwitchLeft and
    // kSwitchRight expect the switches.
    if (!cMissionMapPanel::OnCreate()) return false;
    PlaceChild(RosterPanel(), 0, 40, 230, 390);
    return PlacePages(0, 440, 230, 40);
}

// Row 2, for example, starts at y = 44 + 64 = 108.
sRect RowRect(int32_t row) {
    return {4, 44 + 32 * row, 110, 30};
}

sRect OrderRect(int32_t kind) {
    return {4 + 26 * kind, 370, 24, 24};
}

// ---- The fixture ----

MapPanelTest::MapPanelTest() {
    clock_set_manual_ms(1000);
    SetHost(&mHost);
    SetPluginDir(mTemp.Path().c_str());
    mHost.phraseOverride = &mPhrases;
    mPhrases.texts[3104] = u"%0";
    for (int32_t id = 110; id <= 113; ++id)
        mPhrases.texts[id] = std::u16string(1, u"GBTR"[id - 110]);
    // The switch texts are their ids.
    for (int32_t id : {210, 211, 212, 215, 216, 217, 220, 221, 222}) {
        for (char c : std::to_string(id)) mPhrases.texts[id].push_back(char16_t(c));
    }

    // The knee map: red across, green down, so every resampled pixel tells where it came from.
    sMemImage knee;
    knee.w = knee.h = kKneeMapSide;
    // Pixels are pushed row by row. The scale takes 0..383 to 0..255, so map pixel (50, 334), the
    // place of a unit at 5000, 5000 m, has red 33 and green 222.
    for (int32_t y = 0; y < knee.h; ++y)
        for (int32_t x = 0; x < knee.w; ++x)
            knee.argb.push_back(0xFF000000u | uint32_t(x * 255 / 383) << 16 |
                                uint32_t(y * 255 / 383) << 8 | 0x40u);
    mHost.AddImage("TESTK.PCX", knee);
    // The sheet has room for 20 frames of 64 x 64, one for each heading frame; the ship and tank
    // sheets hold 20 frames of 32 x 32.
    mHost.AddImage("MapIconRotatingAircraftLarge.tga", SolidImage(320, 256, 0xFF00FF00u));
    mHost.AddImage("MapIconRotatingShip.tga", SolidImage(160, 128, 0xFF00FF00u));
    mHost.AddImage("MapIconRotatingTank.tga", SolidImage(160, 128, 0xFF00FF00u));
    mHost.AddImage("Marker.tga", SolidImage(16, 16, 0xFF00FF00u));
    // Ten player colours down column 0, one every 20 rows.
    sMemImage colours;
    colours.w = 20;
    colours.h = 200;
    // Colour n has red 25n + 10, from 10 to 235, so the ten stay distinct and fit in a byte.
    for (int32_t y = 0; y < colours.h; ++y)
        for (int32_t x = 0; x < colours.w; ++x)
            colours.argb.push_back(0xFF000000u | uint32_t(25 * (y / 20) + 10) << 16 | 0x3000u);
    mHost.AddImage("NetPlayerColorKey.pcx", colours);

    // 38.4 km wide: 100 m a map pixel.
    mMapRecord = MakeMapRecord("TEST", "TESTK.PCX", 38.4f);
    mHost.maps.push_back(mMapRecord.get());
    mHost.map.info = mMapRecord.get();
    Type("FIGHTER", {"AIRCRAFT", "ALLIED"}, 5000);
    Type("RAIDER", {"AIRCRAFT", "AXIS"}, 5000);
    Type("TANK", {"VEHICLE", "AXIS"});
    Type("SHIP", {"NAVAL", "AXIS"});
    std::strcpy(Type("RADAR", {"USRADARTOWER", "ALLIED"}, 8000)->mIconFixedFile, "Marker.tga");
    // With no fixed icon file set, this type lets a test check that a unit without an image gets
    // no icon.
    Type("HUT", {"BUILDING", "ALLIED"});
    std::strcpy(Type("MARKER", {"BUILDING", "ALLIED"})->mIconFixedFile, "Marker.tga");

    cInputRegistry::CreateInstance();
    cTextModule::CreateInstance();
    cModeFlags::CreateInstance();
    cScenarioCatalog::CreateInstance();
    cOccupantCatalog::CreateInstance();
    // The roster is created after this line because the host has no player registry to offer until
    // a machine is set. The maps and types were likewise added before the catalogues.
    mHost.machine = &Join(1, "ALICE");
    cRoster::CreateInstance();
    mHost.worldService.world = &mWorld;
    mHost.game = &mHost.runningGame;

    mRoot.SetGeometry(0, 0, 640, 480, 0, 0);
    mRoot.SetShowRequest(true);
    mRoot.Create();
}

MapPanelTest::~MapPanelTest() {
    // Panels go first, while the singletons and the host they may use still exist; the singletons
    // follow in roughly the reverse of their creation, and the host is detached near the end.
    mRoot.Destroy();
    mRoot.Clear();
    cRoster::DestroyInstance();
    cOccupantCatalog::DestroyInstance();
    cScenarioCatalog::DestroyInstance();
    cModeFlags::DestroyInstance();
    cFontManager::DestroyInstance();
    cTextModule::DestroyInstance();
    cInputRegistry::DestroyInstance();
    // The world's map still holds the addresses of these units, so nothing may look an occupant up
    // after this.
    mUnits.clear();
    ReleaseModuleGlobals();
    SetHost(nullptr);
    clock_use_real();
}

cUnitType* MapPanelTest::Type(const char* name, std::vector<std::string> words,
                              float observerRange) {
    // Types are held through unique_ptr so that the pointers given to the host and to tests stay
    // valid when the vector grows.
    mTypes.push_back(std::make_unique<cUnitType>("Units", name, std::move(words), observerRange));
    mHost.types.push_back(mTypes.back().get());
    return mTypes.back().get();
}

cUnitType* MapPanelTest::TypeNamed(const std::string& name) {
    for (auto& type : mTypes)
        if (name == type->mTypeName) return type.get();
    return nullptr;
}

cUnit* MapPanelTest::Spawn(uint32_t netId, cUnitType* type, float xM, float zM, float altitudeM,
                           std::vector<GUID> kinds) {
    // The arguments run x, z, altitude but the vector runs x, altitude, z. 5000 m becomes 5120000
    // units.
    const sVector at = {int32_t(xM * 1024), int32_t(altitudeM * 1024), int32_t(zM * 1024)};
    mUnits.push_back(std::make_unique<cUnit>(&mHost, type, netId, at, std::move(kinds)));
    // A repeated id replaces the world's entry, while the earlier unit stays alive in mUnits.
    mWorld.occupants[netId] = mUnits.back().get();
    return mUnits.back().get();
}

sMachine& MapPanelTest::Join(uint32_t id, const char* name) {
    return mRelay.Join(id, name);
}

// The edit is made on a copy, so the registry still holds the old values when PlayerChanged
// receives the new ones. `edit` runs once for each machine that knows the player, so it should
// give the same result every time; other machines are skipped.
void MapPanelTest::EditPlayer(uint32_t id, const std::function<void(sPilotRecord&)>& edit) {
    for (auto& [machineId, machine] : mRelay.machines) {
        sPilotRecord* stored = machine->registry.GetPlayer(id);
        if (!stored) continue;
        sPilotRecordBuffer copy{};
        std::memcpy(&copy.record, stored, sizeof(sPilotRecord));
        edit(copy.record);
        machine->registry.PlayerChanged(&copy.record);
    }
}

void MapPanelTest::SetPlayer(uint32_t id, int32_t side, int32_t slot, uint32_t occupant) {
    EditPlayer(id, [&](sPilotRecord& record) {
        // Side 0 is stored as 17, side 1 as 18 and any other value as 16.
        record.sideCode = uint8_t(side == 0 ? 17 : side == 1 ? 18 : 16);
        record.flightSlot = uint8_t(slot);
        record.occupantNetId = occupant;
    });
}

void MapPanelTest::AddFlightScreenData() {
    mPhrases.texts[20] = u"|";
    mPhrases.texts[490] = u"ALL:";
    mPhrases.texts[491] = u"TEAM:";
    mHost.AddImage("white.pcx", SolidImage(2, 10, 0xFFFFFFFFu));
    mHost.AddImage("black.pcx", SolidImage(640, 480, 0xFF000000u));
    mHost.AddImage("status.pcx", SolidImage(304, 253, 0xFFE0E0C0u));
    for (const char* button : {"MapMinusButtonOn.pcx", "MapPlusButtonOn.pcx", "MapLeftButtonOn.pcx",
                               "MapRightButtonOn.pcx", "MapUpButtonOn.pcx", "MapDownButtonOn.pcx"})
        mHost.AddImage(button, SolidImage(32, 20, 0xFF406040u));
}

void MapPanelTest::Show(cPanel* panel, int32_t x, int32_t y, int32_t w, int32_t h) {
    mRoot.PlaceChild(panel, x, y, w, h);
    mRoot.AddSubPanel(panel);
    Frame();
}

// Events are cleared after the passes, so a press dispatched beforehand is seen by exactly one
// frame. The relay delivers last, which leaves network changes for the next frame. The clock does
// not move here; Frames advances it before each call.
void MapPanelTest::Frame() {
    mRoot.Update();
    mRoot.InputPass();
    mRoot.ProcessPass();
    mRoot.Paint();
    mRoot.OverlayPass();
    cInputRegistry::Instance()->ClearEvents();
    mRelay.Deliver();
}

void MapPanelTest::Frames(int32_t count, uint32_t stepMs) {
    for (int32_t i = 0; i < count; ++i) {
        clock_advance_ms(stepMs);
        Frame();
    }
}

// The mouse moves first because the event takes its position from the cursor. The event is
// dispatched at once, while the entry in keysDown lasts until Release; 17 is the Ctrl key.
void MapPanelTest::Press(int32_t code, int32_t x, int32_t y, bool ctrl) {
    MoveMouse(&mHost, x, y);
    mHost.keysDown.insert(code);
    if (ctrl) mHost.keysDown.insert(17);
    sInputEvent event;
    event.code = code;
    event.ctrl = ctrl;
    CursorPosition(&event.x, &event.y);
    cInputRegistry::Instance()->Dispatch(event, nullptr);
}

void MapPanelTest::Release(int32_t code) {
    mHost.keysDown.erase(code);
    // Ctrl is let go whether or not it was pressed; erasing an absent key does nothing.
    mHost.keysDown.erase(17);
}

// The frame between press and release lets panels see the button held, and the one after lets them
// see it let go. No time passes, so a click cannot set off a timed repeat.
void MapPanelTest::Click(int32_t x, int32_t y, bool ctrl) {
    Press(1, x, y, ctrl);
    Frame();
    Release(1);
    Frame();
}

void MapPanelTest::Key(int32_t code, bool ctrl) {
    // A key press also moves the mouse to the top left corner, away from whatever it was over.
    Press(code, 0, 0, ctrl);
    Frame();
    Release(code);
    Frame();
}
