/*
 * Implements the plugin object through which the host drives the front end, and the factory that
 * makes it. Init creates the shared managers and then the desktop that holds the screens; Shutdown
 * takes them down again, desktop first. In each frame Update runs the desktop's passes, checks for
 * the end of the game and clears the input events, Draw paints, and HandleInput feeds single key
 * codes to the registry and the services. Most other methods forward to one manager or the desktop
 * and give a neutral answer, such as false, zero or null, when it does not exist.
 */
#include "Plugins/FrontEnd/FrontEnd.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Include/cIGame.h"
#include "Include/cINetworker.h"
#include "Include/cISimHost.h"
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Core/QueryDialog.h"
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Desktop/Desktop.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/InputRegion.h"
#include "Plugins/FrontEnd/Model/MedalTable.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/MoviePlayer.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/OptionsStore.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/FrontEnd/PluginModule.h"
#include "Plugins/PaneKit/FontManager.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Platform/VirtualKeys.h"

namespace {

constexpr int32_t kKeyShift = VK_SHIFT, kKeyCtrl = VK_CONTROL, kKeyAlt = VK_MENU;
constexpr int32_t kGameRunning = 18;
constexpr int32_t kGameOver = 6;
constexpr sColor kShadow = kOpaqueBlack;

// Handed out by GetHookFunction, whose caller gets a function that can be called without effect.
void DoNothing() {}

// The name buffer emptied before any work, so a caller never reads an old name.
void EmptyName(int32_t size, char* name) {
    if (name && size > 0) name[0] = 0;
}

// Cut to the buffer, always terminated.
void CopyName(const std::string& text, int32_t size, char* name) {
    if (!name || size <= 0) return;
    // One place is kept for the terminator: a size of 8 copies at most 7 characters and puts the
    // zero at index 7 or earlier.
    const size_t n = std::min(text.size(), size_t(size) - 1);
    std::memcpy(name, text.data(), n);
    name[n] = 0;
}

}  // namespace

cFrontEnd::cFrontEnd(cISimHost* host) : mHost(host) {
    // This reference is held until Shutdown gives it back.
    if (mHost) mHost->AddRef();
}

cFrontEnd::~cFrontEnd() {
    Shutdown();
}

int32_t cFrontEnd::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_FrontEnd, IID_Plugin});
}

bool cFrontEnd::Init() {
    if (!mHost) return false;
    SetHost(mHost);
    SetPluginDir(FrontEndFolder());
    // A second front end fails here while the first lives, and must leave its managers alone.
    mOwnsManagers = cFrontEndServices::CreateInstance();
    // The chain stops at the first manager that cannot be created. Init then returns false, and
    // the factory deletes this object, whose Shutdown also calls DestroyInstance for the managers
    // that were not reached.
    if (!mOwnsManagers || !cInputRegistry::CreateInstance() || !cTextModule::CreateInstance() ||
        !cFontManager::CreateInstance() || !cOccupantCatalog::CreateInstance() ||
        !cPlayerCraft::CreateInstance() || !cScenarioCatalog::CreateInstance() ||
        !cMedalTable::CreateInstance() || !cRoster::CreateInstance() ||
        !cMoviePlayer::CreateInstance() || !cModeFlags::CreateInstance() ||
        !cGameOptionsStore::CreateInstance()) {
        return false;
    }
    // The desktop comes after the managers because its panels look them up through Instance()
    // while they are created.
    mDesktop = std::make_unique<cDesktop>();
    mCursorSprite.Load(kCursorFile.width, kCursorFile.height, kCursorFile.folder, kCursorFile.name);
    mDesktop->SetSoloMode(mSoloMode);
    // Centres the desktop: on a screen 1024 wide, a desktop 640 wide would start at 192. A screen
    // smaller than the desktop gives a negative start.
    const int32_t x = (mHost->GetScreenWidth() - cDesktop::kWidth) / 2;
    const int32_t y = (mHost->GetScreenHeight() - cDesktop::kHeight) / 2;
    mDesktop->SetGeometry(x, y, cDesktop::kWidth, cDesktop::kHeight, x, y);
    mDesktop->SetShowRequest(true);
    return mDesktop->Create();
}

void cFrontEnd::Shutdown() {
    // The destructor calls this too, so a second call must do nothing; otherwise managers and host
    // would be given back twice.
    if (mShutDown) return;
    mShutDown = true;
    // The desktop goes while the managers still live, since panels use them as they close:
    // cFlyScreen's destructor, for one, asks the services to stop the music.
    mDesktop.reset();
    mCursorSprite.Release();
    // False in a front end that failed because another one was alive; that one still uses the
    // managers.
    if (mOwnsManagers) {
        cModeFlags::DestroyInstance();
        cGameOptionsStore::DestroyInstance();
        cMoviePlayer::DestroyInstance();
        cRoster::DestroyInstance();
        cMedalTable::DestroyInstance();
        cScenarioCatalog::DestroyInstance();
        cPlayerCraft::DestroyInstance();
        cOccupantCatalog::DestroyInstance();
        cFontManager::DestroyInstance();
        cTextModule::DestroyInstance();
        cInputRegistry::DestroyInstance();
        // The services were created first and are destroyed last of the managers.
        cFrontEndServices::DestroyInstance();
        // The module stays loaded after us; its folder copy is ours to free, or it outlives
        // every reference once the host unloads the module.
        ReleaseModuleGlobals();
    }
    // Given back after everything else is down. The null pointer then makes the host checks in the
    // other methods fail quietly.
    if (mHost) mHost->Release();
    mHost = nullptr;
}

bool cFrontEnd::DesktopCreated() const {
    return mDesktop && mDesktop->IsCreated();
}

// The order matters: the desktop runs between two music updates, then sound, input polling and
// chat follow, and the events are cleared at the end. Without the managers it does nothing and
// still returns true.
bool cFrontEnd::Update() {
    cFrontEndServices* services = cFrontEndServices::Instance();
    cInputRegistry* registry = cInputRegistry::Instance();
    if (!services || !registry) return true;
    services->StartIfFirst();
    services->NoteRunningGame();
    services->UpdateMusic();
    UpdateDesktop();
    // Runs a second time so that a music request made during the desktop's passes does not wait
    // for the next frame.
    services->UpdateMusic();
    if (mHost) mHost->UpdateSound();
    services->PollInput();
    services->StepKeyboardAxis();
    // Chat typing is processed only while the host has a text entry open.
    if (mHost && mHost->GetTextEntry()) services->ProcessChatEntry();
    // Taken after the desktop's passes, so it reflects panels opened or closed in this frame;
    // without a created desktop it is false.
    mCovering = DesktopCreated() && mDesktop->GetCoveringAnswer();
    // Clearing before the desktop's passes would drop events that the panels have not yet seen.
    registry->ClearEvents();
    return true;
}

void cFrontEnd::UpdateDesktop() {
    // Read once, so that the game-end check below still runs if the passes themselves close the
    // desktop.
    const bool passes = DesktopCreated();
    if (passes) {
        mDesktop->Update();
        mDesktop->InputPass();
        mDesktop->ProcessPass();
    }
    // Stands outside the test for a created desktop, so a quit requested while the desktop closes
    // is still carried out.
    if (mDesktop && mDesktop->IsQuitRequested() && mHost) {
        if (mDesktop->IsQuitWithMessage()) {
            mHost->QuitWithMessage(mDesktop->QuitTitleTextId(), mDesktop->QuitBodyTextId());
        } else {
            mHost->RequestQuit(1);
        }
        if (cINetworker* networker = mHost->GetNetworker()) networker->RemovePlayer();
        // Without this the quit would be sent to the host again at the next update.
        mDesktop->ClearQuitRequest();
    }
    if (passes) CheckGameEnd();
}

// Ends a running game when the best score reaches the kill limit or the game time runs out. It
// returns true only when this very call ended the game. Update calls it each frame, PlayerChanged
// at once after a record changes.
bool cFrontEnd::CheckGameEnd() {
    cFrontEndServices* services = cFrontEndServices::Instance();
    cIGame* game = mHost ? mHost->GetGame() : nullptr;
    // Setting kGameOver below makes later calls stop here, so one game is not ended twice.
    if (!services || !game || game->GetGameState() != kGameRunning) return false;
    int32_t killLimit = 0;
    if (cScenarioCatalog* catalog = cScenarioCatalog::Instance()) {
        std::string selected;
        int32_t index = -1;
        catalog->GetSelection(nullptr, &selected, nullptr);
        if (catalog->FindByName(selected, nullptr, &index))
            catalog->GetKillLimit(index, &killLimit);
    }
    // A positive limit in the game options beats the scenario's: scenario 20 with options 10 gives
    // 10, and options 0 keep 20. If both are 0 there is no kill limit.
    if (const sGameOptions* options = GetGameOptions(); options && options->killLimit > 0)
        killLimit = options->killLimit;
    cRoster* roster = cRoster::Instance();
    int32_t best = 0, bestScore = 0;
    // Reaching the limit is enough: with a limit of 10, a top score of 10 ends the game and 9 does
    // not.
    if (killLimit > 0 && roster && roster->FindTopScorer(&best, &bestScore) &&
        bestScore >= killLimit) {
        game->SetGameState(kGameOver);
        return true;
    }
    // Starts at -1 so that a game without a running time alarm is not taken for one whose time is
    // up; only exactly 0 ends it.
    int32_t secondsLeft = -1;
    services->GetGameAlarmSecondsLeft(kGameTimeAlarm, &secondsLeft);
    if (secondsLeft == 0) {
        game->SetGameState(kGameOver);
        return true;
    }
    return false;
}

bool cFrontEnd::Draw() {
    if (DesktopCreated()) {
        // The overlay pass comes second and so lands on top of the painted panels.
        mDesktop->Paint();
        mDesktop->OverlayPass();
    }
    return true;
}

// Returns false when the registry's dispatch consumed the code or the services refused it, and
// true when neither claimed it.
bool cFrontEnd::HandleInput(int32_t code) {
    bool result = true;
    cFrontEndServices* services = cFrontEndServices::Instance();
    cInputRegistry* registry = cInputRegistry::Instance();
    if (services && registry && mHost) {
        sInputEvent event;
        event.code = code;
        // The modifier keys and the cursor are sampled now, so the event keeps the state that went
        // with this key.
        event.shift = mHost->IsKeyDown(kKeyShift);
        event.ctrl = mHost->IsKeyDown(kKeyCtrl);
        event.alt = mHost->IsKeyDown(kKeyAlt);
        CursorPosition(&event.x, &event.y);
        bool consumed = false;
        registry->Dispatch(event, &consumed);
        if (consumed) result = false;
    }
    // The services get the key even when a region has already consumed it; either one is enough to
    // turn the result false.
    if (services && !services->HandleKey(code)) result = false;
    return result;
}

cIInputDevice* cFrontEnd::GetInputDevice() {
    cFrontEndServices* services = cFrontEndServices::Instance();
    return services ? services->GetInputDevice() : nullptr;
}

// The work is done by the call itself, which registers this object as the hook; the function
// returned has no effect.
tFrontEndHook cFrontEnd::GetHookFunction() {
    SetFrontEndHook(this);
    return &DoNothing;
}

// Plays a sound and shows two pictures in turn until the host has finished loading or the most
// pictures have been shown. It does not return before then, so it flips the screen itself.
bool cFrontEnd::RunLoadingScreen() {
    if (!mHost) return true;
    cHostResource folder;
    const sDataFile& sound = kLoadingFiles[0];
    folder.Open(sound.folder);
    mHost->StopAllSounds();
    mHost->SetSoundFolder(folder.Handle());
    const tSoundHandle drums = mHost->LoadSound(sound.name);
    const tSoundInstance instance = mHost->MakeSoundInstance(drums, 1, 0, 1.0f, nullptr, 9, 0);
    mHost->PlaySound(instance);
    // Both pictures are read once, when the first is shown, not from disk at every turn.
    cSurface pictures[2];
    // If loading is already over, no picture is read and the sound is stopped right after it
    // starts.
    for (int32_t shown = 0; shown < kLoadingScreenMostPictures && mHost->IsLoading(); ++shown) {
        if (shown == 0) {
            for (int32_t i = 0; i < 2; ++i) {
                // Entry 0 of the table is the sound, so the pictures are entries 1 and 2.
                const sDataFile& file = kLoadingFiles[1 + i];
                pictures[i].Load(file.width, file.height, file.folder, file.name);
            }
        }
        cSurface screen;
        if (screen.AttachToScreen())
            screen.BlitRect(pictures[shown % 2], 0, 0, cDesktop::kWidth, cDesktop::kHeight, 0, 0);
        // Turns 0, 2 and 4 show the first picture, 1 and 3 the second. The flip happens even when
        // the screen could not be attached.
        mHost->FlipScreen();
        if (mHost->GetDisplayFlags() & 0x2) mHost->SelectDrawBuffer(true);
    }
    for (cSurface& picture : pictures) picture.Release();
    // The playing instance is stopped before the sound it plays is freed.
    mHost->KillSound(instance);
    mHost->FreeSound(drums);
    folder.Close();
    return true;
}

// The results are cleared first, so that a caller finds a count of 0 and a null pointer when the
// services do not exist. The two getters below work the same way.
void cFrontEnd::GetInputValues(int32_t* count, float** values) {
    if (count) *count = 0;
    if (values) *values = nullptr;
    if (cFrontEndServices* services = cFrontEndServices::Instance())
        services->GetInputValues(count, values);
}

void cFrontEnd::GetInputNames(int32_t* count, int32_t* width, char** names) {
    if (count) *count = 0;
    if (width) *width = 0;
    if (names) *names = nullptr;
    if (cFrontEndServices* services = cFrontEndServices::Instance())
        services->GetInputNames(count, width, names);
}

void cFrontEnd::GetInputMap(int32_t* count, int32_t** map) {
    if (count) *count = 0;
    if (map) *map = nullptr;
    if (cFrontEndServices* services = cFrontEndServices::Instance())
        services->GetInputMap(count, map);
}

// Hands out the store's own record, which the caller must not free. It is null without the store,
// so callers have to check, as CheckGameEnd does.
sGameOptions* cFrontEnd::GetGameOptions() {
    cGameOptionsStore* store = cGameOptionsStore::Instance();
    return store ? store->GetGameOptionsRecord() : nullptr;
}

sPlayerOptions* cFrontEnd::GetPlayerOptions() {
    cGameOptionsStore* store = cGameOptionsStore::Instance();
    return store ? store->GetPlayerOptionsRecord() : nullptr;
}

void cFrontEnd::SendMessageToAll(const std::u16string& text) {
    if (cRoster* roster = cRoster::Instance()) roster->SendChatToAll(cWideText(text));
}

// The game's announcements to the sides (a buoy deployed) come from no pilot: they go out as they
// stand, without the local player's name in front as if he had typed them.
void cFrontEnd::SendMessageToSides(const std::u16string& text, bool side0, bool side1) {
    cRoster* roster = cRoster::Instance();
    if (!roster) return;
    const cWideText line(text);
    // With neither side chosen, a single notice goes out with side -1; with both, each side gets
    // its own.
    if (!side0 && !side1) roster->SendNoticeToSide(line, -1);
    if (side0) roster->SendNoticeToSide(line, 0);
    if (side1) roster->SendNoticeToSide(line, 1);
}

void cFrontEnd::SendMessageToPlayer(const std::u16string& text, int32_t playerId) {
    if (cRoster* roster = cRoster::Instance()) roster->SendChatToPlayer(cWideText(text), playerId);
}

void cFrontEnd::ShowMessage(const std::u16string& text) {
    if (cRoster* roster = cRoster::Instance()) roster->ShowChatLocally(cWideText(text));
}

bool cFrontEnd::ReceiveFrontEndMessage(const void* data, int32_t size, int32_t from) {
    cRoster* roster = cRoster::Instance();
    return roster && roster->ReceiveFrontEndMessage(data, size, from);
}

// The four ASCII calls widen their text and pass it to the wide versions, so both kinds follow the
// same rules for sides and players.
void cFrontEnd::SendAsciiMessageToAll(const char* text) {
    std::u16string wide;
    cTextModule::WidenAscii(text, &wide);
    SendMessageToAll(wide);
}

void cFrontEnd::SendAsciiMessageToSides(const char* text, bool side0, bool side1) {
    std::u16string wide;
    cTextModule::WidenAscii(text, &wide);
    SendMessageToSides(wide, side0, side1);
}

void cFrontEnd::SendAsciiMessageToPlayer(const char* text, int32_t playerId) {
    std::u16string wide;
    cTextModule::WidenAscii(text, &wide);
    SendMessageToPlayer(wide, playerId);
}

void cFrontEnd::ShowAsciiMessage(const char* text) {
    std::u16string wide;
    cTextModule::WidenAscii(text, &wide);
    ShowMessage(wide);
}

bool cFrontEnd::SetChatLogVisible(bool on) {
    cFrontEndServices* services = cFrontEndServices::Instance();
    return services && services->SetChatLogVisible(on);
}

void cFrontEnd::PlayerJoined(const sPilotRecord* record) {
    // Counted before the roster hears of the player, since GetPlayer looks in the roster and would
    // find him afterwards. A second join with the same id is not counted.
    if (record && !GetPlayer(int32_t(record->playerId))) ++mNewPlayerCount;
    if (cRoster* roster = cRoster::Instance()) roster->PlayerJoined(record);
}

void cFrontEnd::PlayerLeft(int32_t playerId, bool hostLeft) {
    if (cRoster* roster = cRoster::Instance()) roster->PlayerLeft(playerId, hostLeft);
}

bool cFrontEnd::PlayerChanged(const sPilotRecord* record) {
    if (cRoster* roster = cRoster::Instance()) roster->PlayerChanged(record);
    // The change may have brought a score up to the kill limit, so the check is made now; the
    // result tells whether the game ended.
    return CheckGameEnd();
}

// The list must go back through ReleasePlayers. Without a roster the count is 0 and the list null.
sPilotRecord** cFrontEnd::GetPlayers(int32_t* count) {
    if (count) *count = 0;
    cRoster* roster = cRoster::Instance();
    return roster ? roster->GetPlayers(count) : nullptr;
}

void cFrontEnd::ReleasePlayers(sPilotRecord** players) {
    if (cRoster* roster = cRoster::Instance()) roster->ReleasePlayers(players);
}

sPilotRecord* cFrontEnd::GetPlayer(int32_t playerId) {
    cRoster* roster = cRoster::Instance();
    return roster ? roster->GetPlayerRecord(playerId) : nullptr;
}

int32_t cFrontEnd::GetJoinCount() {
    cRoster* roster = cRoster::Instance();
    return roster ? roster->GetPlayersAdded() : 0;
}

int32_t cFrontEnd::GetLeaveCount() {
    cRoster* roster = cRoster::Instance();
    return roster ? roster->GetPlayersRemoved() : 0;
}

int32_t cFrontEnd::GetChangeCount() {
    cRoster* roster = cRoster::Instance();
    return roster ? roster->GetPlayerUpdates() : 0;
}

void cFrontEnd::SetSoloMode(bool solo) {
    mSoloMode = solo;
    // Panels already built are told at once; before there is a desktop, mSoloMode keeps the choice
    // for Init.
    if (mDesktop) mDesktop->SetSoloMode(solo);
    // Told before the networker starts, so nothing from the game can be in the file yet.
    if (!solo)
        if (cGameOptionsStore* options = cGameOptionsStore::Instance())
            options->SetAsideOwnGameOptions();
}

bool cFrontEnd::ShowQueryDialog(int32_t mode, int32_t titleTextId, int32_t bodyTextId) {
    // Only mode 1 is shown from here. Any other mode, or a desktop that is not created, shows
    // nothing and still counts as success.
    if (mode != 1 || !DesktopCreated()) return true;
    return mDesktop->ShowQuery(mode, titleTextId, bodyTextId);
}

bool cFrontEnd::HideQueryDialog() {
    return DesktopCreated() ? mDesktop->HideQuery() : true;
}

bool cFrontEnd::IsQueryDialogShown(bool* shown) {
    if (shown) *shown = false;
    return DesktopCreated() ? mDesktop->IsQueryShown(shown) : true;
}

bool cFrontEnd::GetQueryAnswer(int32_t* answer) {
    if (answer) *answer = 0;
    if (!DesktopCreated()) return true;
    int32_t given = 0;
    mDesktop->GetQueryAnswer(&given);
    // Only an answer of 1 comes through; every other value is reported as 0, which is also the
    // result without a desktop.
    if (answer) *answer = given == 1 ? 1 : 0;
    return true;
}

// Unlike the query dialog's calls, this one and HideStartupMessage return false when the desktop
// is not created.
bool cFrontEnd::ShowStartupMessage(int32_t textId) {
    return DesktopCreated() && mDesktop->ShowStartupMessage(textId);
}

bool cFrontEnd::HideStartupMessage() {
    return DesktopCreated() && mDesktop->HideStartupMessage();
}

bool cFrontEnd::SelectScenario(bool check, const char* name, int32_t value) {
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    // A null name is passed on as an empty one. The value is stored only after the catalog has
    // accepted the scenario, so a refusal keeps the old value.
    if (!catalog || !catalog->SelectScenario(check, name ? name : "")) return false;
    catalog->SetSelectionValue(value);
    return true;
}

bool cFrontEnd::GetSelectedScenario(bool* selected, int32_t size, char* name, int32_t* value) {
    EmptyName(size, name);
    if (selected) *selected = false;
    if (value) *value = 0;
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    if (!catalog) return false;
    std::string chosen;
    catalog->GetSelection(selected, &chosen, value);
    // The name is copied whatever the selected flag says, so the flag has to be read along with
    // it.
    CopyName(chosen, size, name);
    return true;
}

bool cFrontEnd::GetScenarioToFly(bool* found, int32_t size, char* name, bool* flag) {
    EmptyName(size, name);
    if (found) *found = false;
    if (flag) *flag = false;
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    if (!catalog) return false;
    std::string toFly;
    const bool result = catalog->GetScenarioToFly(found, &toFly, flag, nullptr);
    // The name is given only together with a true found flag; a caller that passes null for found
    // gets an empty name.
    if (found && *found) CopyName(toFly, size, name);
    return result;
}

// The start, end, prepare and user requests share one pattern: a setter and a getter passed on to
// cModeFlags, each returning false when it does not exist.
bool cFrontEnd::SetStartRequest(bool on) {
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->SetStartRequest(on);
}

bool cFrontEnd::GetStartRequest(bool* on) {
    // Cleared first, so a failed call reads as no request; the return value tells that apart from
    // a flag that is really off.
    if (on) *on = false;
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->GetStartRequest(on);
}

bool cFrontEnd::SetEndRequest(bool on) {
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->SetEndRequest(on);
}

bool cFrontEnd::GetEndRequest(bool* on) {
    if (on) *on = false;
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->GetEndRequest(on);
}

bool cFrontEnd::SetPrepareRequest(bool on) {
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->SetPrepareRequest(on);
}

bool cFrontEnd::GetPrepareRequest(bool* on) {
    if (on) *on = false;
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->GetPrepareRequest(on);
}

bool cFrontEnd::SetUserRequest(bool on) {
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->SetUserRequest(on);
}

bool cFrontEnd::GetUserRequest(bool* on) {
    if (on) *on = false;
    cModeFlags* flags = cModeFlags::Instance();
    return flags && flags->GetUserRequest(on);
}

bool cFrontEnd::CreatePlayerOccupant() {
    cPlayerCraft* craft = cPlayerCraft::Instance();
    return craft && craft->ApplyChoice();
}

bool cFrontEnd::RemovePlayerOccupant() {
    cPlayerCraft* craft = cPlayerCraft::Instance();
    return craft && craft->RemoveCraftOccupant();
}

bool cFrontEnd::SetNetworkReady(bool ready) {
    if (mDesktop) mDesktop->SetNetworkReady(ready);
    return true;
}

bool cFrontEnd::GetNetworkReady(bool* ready) {
    // Without a desktop the network reads as not ready, though the call itself still returns true.
    if (ready) *ready = mDesktop && mDesktop->IsNetworkReady();
    return true;
}

bool cFrontEnd::GetPlayerOccupant(cIOccupant** out) {
    if (out) *out = nullptr;
    cPlayerCraft* craft = cPlayerCraft::Instance();
    if (!craft) return false;
    // Refreshed before the read, so the caller gets the craft's present occupant and not one
    // remembered from earlier.
    craft->RefreshOccupant();
    return craft->GetOccupant(out);
}

// Returns the id itself when it is in the table of valid fonts and -1 otherwise; measuring and
// drawing both go through this check.
int32_t cFrontEnd::ValidateFontId(int32_t fontId) {
    for (int32_t id : kValidFontIds) {
        if (id == fontId) return fontId;
    }
    return -1;
}

int32_t cFrontEnd::ValidateAlign(int32_t align) {
    // Values from -1 to 3 pass unchanged; 4 or -2 becomes -1.
    return align >= -1 && align <= 3 ? align : -1;
}

void cFrontEnd::MeasureTextLine(int32_t fontId, int32_t hAlign, const std::u16string& text,
                                int32_t* width) {
    // The width is 0 when there is no font manager; MeasureTextBox treats its height the same way.
    if (width) *width = 0;
    if (cFontManager* fonts = cFontManager::Instance())
        fonts->MeasureLine(ValidateFontId(fontId), ValidateAlign(hAlign), text, width);
}

void cFrontEnd::MeasureTextBox(int32_t fontId, int32_t hAlign, const std::u16string& text,
                               int32_t width, int32_t* height) {
    if (height) *height = 0;
    if (cFontManager* fonts = cFontManager::Instance())
        fonts->MeasureBox(ValidateFontId(fontId), ValidateAlign(hAlign), text, width, height);
}

void cFrontEnd::DrawTextLine(int32_t fontId, int32_t hAlign, int32_t vAlign,
                             const std::u16string& text, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint32_t colourArgb) {
    DrawText(false, fontId, hAlign, vAlign, text, x, y, w, h, colourArgb);
}

void cFrontEnd::DrawTextBox(int32_t fontId, int32_t hAlign, int32_t vAlign,
                            const std::u16string& text, int32_t x, int32_t y, int32_t w, int32_t h,
                            uint32_t colourArgb) {
    DrawText(true, fontId, hAlign, vAlign, text, x, y, w, h, colourArgb);
}

// Draws the text twice, first a black shadow one pixel right and down, then the text over it in
// its own colour. The flag chooses between a box and a single line. Without the screen or the font
// manager nothing is drawn.
void cFrontEnd::DrawText(bool box, int32_t fontId, int32_t hAlign, int32_t vAlign,
                         const std::u16string& text, int32_t x, int32_t y, int32_t w, int32_t h,
                         uint32_t colourArgb) {
    const std::u16string copy = text;
    const sColor colour = sColor::FromValue(colourArgb);
    cSurface screen;
    const bool attached = screen.AttachToScreen();
    fontId = ValidateFontId(fontId);
    hAlign = ValidateAlign(hAlign);
    vAlign = ValidateAlign(vAlign);
    cFontManager* fonts = cFontManager::Instance();
    if (!attached || !fonts) return;
    // For x 10, y 20, w 100, h 12 the shadow starts at 11, 21 and the text at 10, 20, both 99 by
    // 11. Losing one pixel each way keeps the shadow inside the caller's rectangle.
    const sTextBox shadowBox{x + 1, y + 1, w - 1, h - 1};
    const sTextBox textBox{x, y, w - 1, h - 1};
    if (box) {
        fonts->DrawBox(fontId, hAlign, vAlign, copy, &screen, shadowBox, shadowBox, kShadow);
        fonts->DrawBox(fontId, hAlign, vAlign, copy, &screen, textBox, textBox, colour);
    } else {
        fonts->DrawLine(fontId, hAlign, vAlign, copy, &screen, shadowBox, shadowBox, kShadow);
        fonts->DrawLine(fontId, hAlign, vAlign, copy, &screen, textBox, textBox, colour);
    }
}

void cFrontEnd::ShowMessageLog(bool on) {
    if (mDesktop) mDesktop->ShowMessageLog(on);
}

void cFrontEnd::ClearMessageLog() {
    if (mDesktop) mDesktop->ClearMessageLog();
}

void cFrontEnd::AddMessageLogLine(const char* text) {
    // Without a desktop the line is dropped, not kept for later.
    if (mDesktop) mDesktop->AddMessageLogLine(text);
}

cFrontEndFactory::cFrontEndFactory(cISimHost* host) : mHost(host) {}

cFrontEndFactory::~cFrontEndFactory() {
    ForgetFrontEndFactory(this);
}

int32_t cFrontEndFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_FrontEndFactory, IID_Plugin});
}

bool cFrontEndFactory::CreateInstance(cIFrontEnd** out) {
    if (!out) return false;
    *out = nullptr;
    // The nothrow form gives null when memory runs out, so the failure reaches the host as false
    // and not as an exception.
    auto* made = new (std::nothrow) cFrontEnd(mHost);
    if (!made) return false;
    // On failure the destructor runs Shutdown, which gives back the host reference and the
    // managers this object owns. The caller's pointer stays null, as it is set only after Init has
    // succeeded.
    if (!made->Init()) {
        delete made;
        return false;
    }
    *out = made;
    return true;
}
