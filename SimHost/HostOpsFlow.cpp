// Host operations: application and game flow, the services the host keeps and the selections.
#include <cstdio>

#include "Include/cIFrontEnd.h"
#include "Include/cILocalUser.h"
#include "Include/cINetworker.h"
#include "SimHost/SimHost.h"
#include "Source/Base/stop.h"

// The load thread ends by itself after its last step; the host joins it before teardown.
void SimHost::ExitLoadThread() {}

// ---- Application and game flow ---------------------------------------------------------------

void SimHost::QuitWithMessage(int32_t titleTextId, int32_t bodyTextId) {
    std::lock_guard hold(mFatalLock);
    if (mFatalPending) return;
    mFatalPending = true;
    mFatalTitle = titleTextId;
    mFatalBody = bodyTextId;
}

void SimHost::OnKeyDown(int32_t key) {
    if (!mTextEntry.load()) mLastKey = key;
}

void SimHost::ShowStartupText(int32_t textId) {
    // The load thread shows it while the front end is still held back from the frame.
    if (mFrontEnd) mFrontEnd->ShowStartupMessage(textId);
}

void SimHost::HideStartupText() {
    if (mFrontEnd) mFrontEnd->HideStartupMessage();
}

cIPluginLoader* SimHost::GetPluginLoader() {
    return mPluginsLoader;
}
cIPlugin* SimHost::GetFrontEndFactory() {
    return mFrontEndFactory;
}
cIFrontEnd* SimHost::GetFrontEnd() {
    return mFrontEndPublished.load() ? mFrontEnd : nullptr;
}
cIPlugin* SimHost::GetTextBankFactory() {
    return mTextBankFactory;
}
cITextBank* SimHost::GetTextBank() {
    return mTextBank;
}
cIPlugin* SimHost::GetPhraseBookFactory() {
    return mPhraseBookFactory;
}
cISentenceBuilder* SimHost::GetPhraseBook() {
    return mPhraseBook;
}
cIPlugin* SimHost::GetNetPlayerRegistryFactory() {
    return mRegistryFactory;
}
cINetPlayerRegistry* SimHost::GetNetPlayerRegistry() {
    return mRegistry;
}
cIPlugin* SimHost::GetWorldFactory() {
    return mWorldFactory;
}
cIWorldService* SimHost::GetWorldService() {
    return mWorldService;
}

cIOccupantFactory** SimHost::GetOccupantFactories(int32_t* count) {
    if (count) *count = int32_t(mOccupantFactories.size());
    return mOccupantFactories.empty() ? nullptr : mOccupantFactories.data();
}

cIOccupantFactory** SimHost::GetFlyableFactories(int32_t* count) {
    if (count) *count = int32_t(mFlyableFactories.size());
    return mFlyableFactories.empty() ? nullptr : mFlyableFactories.data();
}

cIOccupant* SimHost::GetPlayerOccupant() {
    cILocalUser* user = mLocalUser.load(std::memory_order_acquire);
    return user ? user->GetPlayerOccupant() : nullptr;
}

cILocalUser* SimHost::GetLocalUser() {
    return mLocalUser.load(std::memory_order_acquire);
}

void SimHost::SetLocalUser(cILocalUser* user) {
    // The new one is held before the old one goes, so setting the same user keeps it alive.
    if (user) user->AddRef();
    cILocalUser* old = mLocalUser.exchange(user, std::memory_order_acq_rel);
    if (old) old->Release();
}

cIGameModeFactory** SimHost::GetGameModeFactories(int32_t* count) {
    if (count) *count = int32_t(mGameModeFactories.size());
    return mGameModeFactories.empty() ? nullptr : mGameModeFactories.data();
}

int32_t SimHost::GetSelectedGameMode() {
    return mSelectedGameMode;
}
void SimHost::SetSelectedGameMode(int32_t index) {
    mSelectedGameMode = index;
}
cIGame* SimHost::GetGame() {
    return mGame;
}

cINetworkerFactory** SimHost::GetNetworkerFactories(int32_t* count) {
    if (count) *count = int32_t(mNetworkerFactories.size());
    return mNetworkerFactories.empty() ? nullptr : mNetworkerFactories.data();
}

int32_t SimHost::GetSelectedNetworker() {
    return mSelectedNetworker;
}
void SimHost::SetSelectedNetworker(int32_t index) {
    mSelectedNetworker = index;
}
cINetworker* SimHost::GetNetworker() {
    return mNetworker.load();
}

cIMapFactory** SimHost::GetMapFactories(int32_t* count) {
    if (count) *count = int32_t(mMapFactories.size());
    return mMapFactories.empty() ? nullptr : mMapFactories.data();
}

void SimHost::GetSelectedMap(int32_t* index, std::string* name, bool* flag) {
    if (index) *index = mSelectedMap;
    if (name) *name = mSelectedMapName;
    if (flag) *flag = mMapFlag;
}

void SimHost::SetSelectedMap(int32_t index, const std::string& name, bool flag) {
    mSelectedMap = index;
    std::snprintf(mSelectedMapName, sizeof mSelectedMapName, "%s", name.c_str());
    mMapFlag = flag;
}

cIMap* SimHost::GetMap() {
    return mMap;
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

int32_t SimHost::GetLocalUserId() {
    cILocalUser* user = mLocalUser.load(std::memory_order_acquire);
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
    return mSink.load();
}
bool SimHost::IsGameRunning() {
    return mGameRunning;
}
void SimHost::SetGameRunning(bool on) {
    mGameRunning = on;
}
bool SimHost::IsSessionHost() {
    return mHostPlayer;
}
bool SimHost::GetCheatMode() {
    return mTypedCode;
}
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

bool SimHost::SetCursorVisible(bool on) {
    mCursorVisible = on;
    return true;
}

bool SimHost::GetCursorVisible(bool* visible) {
    if (visible) *visible = mCursorVisible;
    return true;
}
