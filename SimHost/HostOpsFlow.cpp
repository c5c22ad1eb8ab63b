// Host operations: application and game flow, the services the host keeps and the selections.

#include "Include/cIFrontEnd.h"
#include "Include/cILocalUser.h"
#include "Include/cINetworker.h"
#include "Platform/Window.h"
#include "SimHost/CrashLog.h"
#include "SimHost/SimHost.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/stop.h"
#include "Source/Core/engine.h"
#include "Source/Core/engine_lock.h"

// The load thread ends by itself after its last step; the host joins it before teardown.
void SimHost::ExitLoadThread() {}

// ---- Application and game flow ---------------------------------------------------------------

sFrameFlowServices simhost_flow_services(cISimHost* host, sHostServices* loaded,
                                         cFatalMessage* fatal,
                                         const std::filesystem::path& workFolder) {
    // None of the lambdas below captures anything: they reach the engine through global state at
    // the moment they are called, so the returned struct keeps nothing of this function's locals.
    // The host, loaded and fatal pointers are copied as they are and must outlive whoever uses the
    // struct.
    sFrameFlowServices services;
    services.host = host;
    services.loaded = loaded;
    services.fatal = fatal;
    services.workFolder = workFolder;
    services.runEngineFrame = [] { return engine_frame(); };
    // The colour arrives by value, so the address handed on points at the lambda's own copy and is
    // good only until the clear call returns.
    services.clearRows = [](int32_t first, int32_t last, sColour colour) {
        rdev.clear_rows_prim(first, last, &colour);
    };
    services.clearBuffers = [] {
        // With no clear flags set the device is not called at all. Flags and colour are read at
        // each call, so a later change to gfx_state takes effect without building the services
        // again.
        if (gfx_state.clear_flags) rdev.clear_prim(gfx_state.clear_flags, &gfx_state.clear_colour);
    };
    services.setExitCode = [](int32_t code) { engine_set_exit_code(code); };
    services.logFatalLine = [](const std::string& line) {
        crash_log_print("%s\r\n", line.c_str());
    };
    services.seen = [] { return win_backend() != WIN_BACKEND_OFFSCREEN; };
    return services;
}

void SimHost::AppFrame() {
    mFlow.AppFrame();
}

void SimHost::RunModalQuery(int32_t mode, int32_t titleTextId, int32_t bodyTextId,
                            int32_t* answer) {
    mFlow.RunModalQuery(mode, titleTextId, bodyTextId, answer);
}

// Takes text ids, not strings, and hands them to mFatal, whereas the modal query above goes to
// mFlow.
void SimHost::QuitWithMessage(int32_t titleTextId, int32_t bodyTextId) {
    mFatal.Post(titleTextId, bodyTextId);
}

void SimHost::OnKeyDown(int32_t key) {
    mFlow.OnKeyDown(key);
}

// The load thread shows it while the front end is still held back from the frame. The front
// end draws it (and flips) through the engine, which the main thread's frames use meanwhile:
// it waits for the engine lock between two frames.
void SimHost::ShowStartupText(int32_t textId) {
    // The lock comes before the pointer is read, so the front end is looked up after any wait for
    // the engine and not before it.
    ENGINE_LOCKED();
    // This reads the stored pointer directly, while GetFrontEnd answers through
    // PublishedFrontEnd(): the text has to appear while the front end is still held back. With no
    // front end stored, the request is dropped.
    if (cIFrontEnd* frontEnd = mServices.frontEnd.load(std::memory_order_acquire))
        frontEnd->ShowStartupMessage(textId);
}

// Uses the same lock and the same direct pointer as ShowStartupText, so it reaches the same front
// end before that one is published. It does nothing when there is none.
void SimHost::HideStartupText() {
    ENGINE_LOCKED();
    if (cIFrontEnd* frontEnd = mServices.frontEnd.load(std::memory_order_acquire))
        frontEnd->HideStartupMessage();
}

// The acquire load pairs with a release store of the pointer: a thread that sees the loader here
// also sees what was written before it was stored. The answer can be null, which
// FindOccupantFactory tests for. The other atomic service getters below follow the same pattern.
cIPluginLoader* SimHost::GetPluginLoader() {
    return mServices.pluginsLoader.load(std::memory_order_acquire);
}
// The factory members are read as they stand, without an atomic load, so this getter gives no
// ordering between threads. Setting one while another thread may ask for it needs synchronisation
// of its own.
cIPlugin* SimHost::GetFrontEndFactory() {
    return mServices.frontEndFactory;
}
cIFrontEnd* SimHost::GetFrontEnd() {
    return mServices.PublishedFrontEnd();
}
cIPlugin* SimHost::GetTextBankFactory() {
    return mServices.textBankFactory;
}
cITextBank* SimHost::GetTextBank() {
    return mServices.textBank.load(std::memory_order_acquire);
}
cIPlugin* SimHost::GetPhraseBookFactory() {
    return mServices.phraseBookFactory;
}
cISentenceBuilder* SimHost::GetPhraseBook() {
    return mServices.phraseBook.load(std::memory_order_acquire);
}
cIPlugin* SimHost::GetNetPlayerRegistryFactory() {
    return mServices.registryFactory;
}
cINetPlayerRegistry* SimHost::GetNetPlayerRegistry() {
    return mServices.registry.load(std::memory_order_acquire);
}
cIPlugin* SimHost::GetWorldFactory() {
    return mServices.worldFactory;
}
cIWorldService* SimHost::GetWorldService() {
    return mServices.worldService.load(std::memory_order_acquire);
}

// Hands out the vector's own storage, not a copy: the caller must not free it, and it holds only
// until the vector grows or is changed. Three factories give a count of 3 and the address of the
// first entry; an empty vector gives 0 and null. The count pointer may be null. The other factory
// lists in this file work the same way, unlike the allocated arrays of GetOccupantTypes.
cIOccupantFactory** SimHost::GetOccupantFactories(int32_t* count) {
    if (count) *count = int32_t(mServices.occupantFactories.size());
    return mServices.occupantFactories.empty() ? nullptr : mServices.occupantFactories.data();
}

cIOccupantFactory** SimHost::GetFlyableFactories(int32_t* count) {
    if (count) *count = int32_t(mServices.flyableFactories.size());
    return mServices.flyableFactories.empty() ? nullptr : mServices.flyableFactories.data();
}

// The user is read once into a local, so the null test and the call work on the same pointer even
// if SetLocalUser swaps it in between. Without a local user the answer is null.
cIOccupant* SimHost::GetPlayerOccupant() {
    cILocalUser* user = mServices.localUser.load(std::memory_order_acquire);
    return user ? user->GetPlayerOccupant() : nullptr;
}

// No reference is added for the caller. The one taken in SetLocalUser belongs to the host and is
// released when the user is replaced.
cILocalUser* SimHost::GetLocalUser() {
    return mServices.localUser.load(std::memory_order_acquire);
}

// The host holds one reference to the current user. Passing null clears the user and gives that
// reference back.
void SimHost::SetLocalUser(cILocalUser* user) {
    // The new one is held before the old one goes, so setting the same user keeps it alive.
    if (user) user->AddRef();
    // The exchange stores the new pointer and fetches the old one in a single step, so two threads
    // setting a user at once cannot both receive, and release, the same old one.
    cILocalUser* old = mServices.localUser.exchange(user, std::memory_order_acq_rel);
    if (old) old->Release();
}

cIGameModeFactory** SimHost::GetGameModeFactories(int32_t* count) {
    if (count) *count = int32_t(mServices.gameModeFactories.size());
    return mServices.gameModeFactories.empty() ? nullptr : mServices.gameModeFactories.data();
}

// The selected game mode and map live in mFlow, while the selected networker is a plain field of
// mServices.
int32_t SimHost::GetSelectedGameMode() {
    return mFlow.SelectedGameMode();
}
void SimHost::SetSelectedGameMode(int32_t index) {
    mFlow.SetSelectedGameMode(index);
}
cIGame* SimHost::GetGame() {
    return mFlow.Game();
}

cINetworkerFactory** SimHost::GetNetworkerFactories(int32_t* count) {
    if (count) *count = int32_t(mServices.networkerFactories.size());
    return mServices.networkerFactories.empty() ? nullptr : mServices.networkerFactories.data();
}

int32_t SimHost::GetSelectedNetworker() {
    return mServices.selectedNetworker;
}
void SimHost::SetSelectedNetworker(int32_t index) {
    // The index is stored as given, without comparing it to the length of networkerFactories.
    mServices.selectedNetworker = index;
}
cINetworker* SimHost::GetNetworker() {
    return mServices.networker.load(std::memory_order_acquire);
}

// GetMapCatalogue walks this same vector in order, so the order of the factories also decides the
// order of the maps in the catalogue.
cIMapFactory** SimHost::GetMapFactories(int32_t* count) {
    if (count) *count = int32_t(mServices.mapFactories.size());
    return mServices.mapFactories.empty() ? nullptr : mServices.mapFactories.data();
}

void SimHost::GetSelectedMap(int32_t* index, std::string* name, bool* flag) {
    mFlow.GetSelectedMap(index, name, flag);
}

void SimHost::SetSelectedMap(int32_t index, const std::string& name, bool flag) {
    mFlow.SetSelectedMap(index, name, flag);
}

cIMap* SimHost::GetMap() {
    return mFlow.Map();
}

bool SimHost::IsLoading() {
    return false;
}

void SimHost::SetAutoFlip(bool on) {
    mAutoFlip = on;
}
bool SimHost::GetAutoFlip() {
    return mAutoFlip;
}

// An answer of -1 means there is no local user, so callers must test for it before using the value
// as an id. Each such call also logs the warning.
int32_t SimHost::GetLocalUserId() {
    cILocalUser* user = mServices.localUser.load(std::memory_order_acquire);
    if (!user) {
        debug_log("SimHost", "Warning! Asked for user id when we didn't have one!");
        return -1;
    }
    return int32_t(user->GetPlayerId());
}

void SimHost::Reserved56(int32_t value) {
    mReserved56 = value;
}
bool SimHost::GetKeyToggle() {
    return mKeyToggle;
}
void SimHost::SetKeyToggle(bool on) {
    mKeyToggle = on;
}

void SimHost::SetUserFlag(bool on) {
    mUserFlag = on;
}
bool SimHost::GetUserFlag() {
    return mUserFlag;
}
cINetEventSink* SimHost::GetNetEventSink() {
    return mServices.sink.load(std::memory_order_acquire);
}
bool SimHost::IsGameRunning() {
    return mFlow.IsGameRunning();
}
void SimHost::SetGameRunning(bool on) {
    mFlow.SetGameRunning(on);
}
// No memory order is given, so this load uses the sequentially consistent default, which is
// stronger than the acquire loads of the other getters.
bool SimHost::IsSessionHost() {
    return mServices.hostPlayer.load();
}
// The host keeps no flag of its own for this: the answer is whatever mFlow.TypedCode() reports.
bool SimHost::GetCheatMode() {
    return mFlow.TypedCode();
}
// This and the reserved operations after it keep no state: the ones taking a value drop it and the
// others answer false. Reserved56 differs in that it stores its value.
void SimHost::Reserved86(int32_t) {}
bool SimHost::Reserved96() {
    return false;
}
void SimHost::Reserved97(int32_t) {}
bool SimHost::Reserved68() {
    return false;
}
void SimHost::Reserved120(int32_t) {}

bool SimHost::GetPlayerSoundOff() {
    return mPlayerSoundOff;
}
void SimHost::SetPlayerSoundOff(bool on) {
    mPlayerSoundOff = on;
}

// Only records the wish in mCursorVisible; no window or system cursor is touched here. The result
// is true for either value.
bool SimHost::SetCursorVisible(bool on) {
    mCursorVisible = on;
    return true;
}

// The returned true says that the call worked, not that the cursor is visible; the state itself
// goes through the pointer, which may be null.
bool SimHost::GetCursorVisible(bool* visible) {
    if (visible) *visible = mCursorVisible;
    return true;
}
