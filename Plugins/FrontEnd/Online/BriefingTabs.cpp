/*
 * Lays out the briefing's tasks tab and mission map tab and supplies the looks of the panels on
 * the map page. The GetStyle overrides copy fixed tables or fill in fields for their base classes,
 * which do the actual work. Button clicks on the two tabs only raise request flags; the briefing
 * that holds the tabs reads and clears these and does the switching. The tasks tab also needs the
 * scenario catalogue, from which it takes the briefing text for its side.
 */
#include "Plugins/FrontEnd/Online/BriefingTabs.h"

#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/Online/OnlineKit.h"

namespace {

constexpr int32_t kLookFont = 1110;

// ---- The looks' tables, made once ----

const sRosterPanelStyle kRosterPanelLook = {
    5, {26, 30, 68, 46}, {0, 46}, 8, {101, 31, 80, 19}, {0, 21}, kMapPilotPanelFile.name};

// The row's size comes from its picture's entry, so a new picture changes both together; the
// places inside the row are fixed and must be fitted by hand.
const sRosterListStyle kRosterListLook = {{0, 0, kMapPilotRowFile.width, kMapPilotRowFile.height},
                                          {{kLookFont, kOpaqueWhite, kOpaqueGrey},
                                           {kLookFont, kOpaqueWhite, kOpaqueBlack},
                                           {kLookFont, kOpaqueGrey, kOpaqueBlack}},
                                          1,
                                          1,
                                          {6, 4, 58, 38},
                                          {7, 5, 56, 11},
                                          {7, 16, 56, 11},
                                          {7, 27, 14, 11},
                                          {21, 27, 14, 11},
                                          {35, 27, 14, 11},
                                          {49, 27, 14, 11},
                                          false,
                                          {0, 0, 0, 0},
                                          true,
                                          {4, 4, 2, 38},
                                          kMapPilotRowFile.name};

// Indexed by button state. State 0 has its text 2 pixels further right and down than the other
// two, {8, 4} against {6, 2}, so the caption moves with the button.
const sImageSpec kOrderLooks[cPushButton::kStates] = {
    {kLookFont, kOpaqueRed, {8, 4, 68, 10}, kMapPilotOrderFiles[0].name},
    {kLookFont, kOpaqueWhite, {6, 2, 68, 10}, kMapPilotOrderFiles[1].name},
    {kLookFont, kOpaqueGrey, {6, 2, 68, 10}, kMapPilotOrderFiles[2].name}};
constexpr int32_t kOrderTextBase = 130;

constexpr sRect kMapPicture = {210, 31, 342, 210};
// Three pairs: 38 pixels from one button to its partner and 85 from one pair to the next. The
// order must match kMapButtonPressedFiles, which is read with the same index.
constexpr sRect kMapButtonPlaces[kMapButtons] = {{308, 249, 32, 20}, {346, 249, 32, 20},
                                                 {393, 249, 32, 20}, {431, 249, 32, 20},
                                                 {478, 249, 32, 20}, {516, 249, 32, 20}};

const sMapSwitchStyle kMapSwitchLook = {
    "",
    {21, 23, kMapSwitchLeverFiles[0].width, kMapSwitchLeverFiles[0].height},
    kMapSwitchLeverFiles[0].name,
    kMapSwitchLeverFiles[1].name,
    kMapSwitchLeverFiles[2].name,
    {2, 3, 91, 22},
    {2, 23, 87, 22},
    {2, 58, 87, 22}};

// The roster panel's column titles and the row labels beside its five rows.
constexpr int32_t kColumnTexts[2] = {170, 171};
constexpr sRect kColumnPlaces[2] = {{7, 3, 104, 27}, {100, 3, 88, 27}};
constexpr int32_t kRowTextBase = 180;
constexpr int32_t kRowLabels = 5;

constexpr sLabelLook kBriefingLook = {2008, 0, 0, kOpaqueBlack, 0, 0, 0, 0};

}  // namespace

// ---- Tasks tab ---------------------------------------------------------------------------------

cTasksTab::~cTasksTab() {
    Clear();
}

// Fails before any button is added if the catalogue is absent or the game type cannot be read,
// because the state of the map button depends on the latter.
bool cTasksTab::OnCreate() {
    if (!cPanel::OnCreate()) return false;
    LoadImage(kTasksTabFile.folder, kTasksTabFile.name);
    // The map tab is no way on in a free-for-all game: there are no flights to order.
    bool freeForAll = false;
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    if (!catalog || !ScenarioGameType(kGameFreeForAll, &freeForAll)) return false;
    bool ok = AddPlainButton(this, &mRightLower, {522, 154, 14, 91});
    ok = AddPlainButton(this, &mLeftUpper, {18, 12, 14, 66}) && ok;
    PlaceChild(&mToMapButton, 83, 225, kGotoMapFiles[0].width, kGotoMapFiles[0].height);
    LoadButtonImages(&mToMapButton, kGotoMapFiles[0].name, kGotoMapFiles[1].name,
                     kGotoMapFiles[2].name);
    // State 2 disables the button, which closes the way to the map, as no other tab leads there.
    mToMapButton.SetState(freeForAll ? 2 : 1);
    mToMapButton.SetHover(2, 0, false);
    ok = AddSubPanel(&mToMapButton) && ok;
    ok = AddLabel(this, &mBriefing, {46, 20, 208, 180}, kBriefingLook) && ok;
    cWideText briefing;
    // The result is not checked: a briefing text that cannot be had does not make the tab fail.
    catalog->GetBriefing(mSide, &briefing);
    mBriefing.SetText(briefing);
    return ok;
}

bool cTasksTab::OnProcess() {
    cPanel::OnProcess();
    // The flags are only raised here and stay set until the briefing's Navigate clears them.
    if (TakeClick(&mRightLower)) mToAircraft = true;
    if (TakeClick(&mLeftUpper)) mToPilotList = true;
    if (TakeClick(&mToMapButton)) mToMap = true;
    return true;
}

// ---- Looks of the map pages --------------------------------------------------------------------

bool cBriefingRosterList::GetStyle(sRosterListStyle* style) {
    *style = kRosterListLook;
    return true;
}

bool cBriefingOrdersPanel::GetStyle(sPilotOrdersStyle* style) {
    style->button = {0, 0, 80, 19};
    for (int32_t state = 0; state < cPushButton::kStates; ++state)
        style->states[state] = kOrderLooks[state];
    style->hAlign = style->vAlign = 1;
    // The text follows the order's kind: kind 2 shows text 130 + 2 = 132. The texts must therefore
    // stay in the order of the kinds.
    style->textId = kOrderTextBase + mOrderKind;
    return true;
}

cBriefingRosterPanel::~cBriefingRosterPanel() {
    Clear();
}

bool cBriefingRosterPanel::OnCreate() {
    if (!cRosterPanel::OnCreate()) return false;
    bool ok = true;
    for (int32_t i = 0; i < 2; ++i) {
        const sRect& r = kColumnPlaces[i];
        // The call stands before "&& ok" so that the remaining labels are still added after one
        // has failed.
        ok = AddTextLabel(r.x, r.y, r.w, r.h, kLookFont, 1, 1, kColumnTexts[i], kOpaqueWhite, 0, 0,
                          0, 0, false) &&
             ok;
    }
    for (int32_t i = 0; i < kRowLabels; ++i) {
        // Labels stand 46 pixels apart to match the 46 in kRosterPanelLook; change both together.
        // The last one, i = 4, lies at y = 50 + 184 = 234 and shows text 184.
        ok = AddTextLabel(2, 50 + 46 * i, 24, 14, kLookFont, 1, 1, kRowTextBase + i, kOpaqueWhite,
                          0, 0, 0, 0, false) &&
             ok;
    }
    return ok;
}

bool cBriefingRosterPanel::GetStyle(sRosterPanelStyle* style) {
    *style = kRosterPanelLook;
    return true;
}

bool cBriefingMapView::GetStyle(sMapViewStyle* style) {
    *style = sMapViewStyle{};
    style->picture = kMapPicture;
    for (int32_t i = 0; i < kMapButtons; ++i) {
        style->buttons[i].rect = kMapButtonPlaces[i];
        // Just the place and this one picture are given per button; everything else keeps the
        // defaults set above.
        style->buttons[i].file0 = kMapButtonPressedFiles[i].name;
    }
    return true;
}

bool cBriefingMapSwitch::GetStyle(sMapSwitchStyle* style) {
    *style = kMapSwitchLook;
    return true;
}

// ---- Mission map tab ---------------------------------------------------------------------------

cMissionTab::~cMissionTab() {
    Clear();
}

bool cMissionTab::OnCreate() {
    if (!cMissionMapPanel::OnCreate()) return false;
    // The inherited roster panel is placed only after the base creation has succeeded. Its place
    // is relative to this tab, not to the screen.
    PlaceChild(RosterPanel(), 0, 0, kMapPilotPanelFile.width, kMapPilotPanelFile.height);
    PlacePages(96, 195, 96, 78);
    return AddPlainButton(this, &mBack, {228, 249, 58, 20});
}

bool cMissionTab::OnProcess() {
    cMissionMapPanel::OnProcess();
    if (TakeClick(&mBack)) mToTasks = true;
    return true;
}
