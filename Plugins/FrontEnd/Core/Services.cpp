/*
 * Runs the work that the front end's screens share. The first StartIfFirst call sets up device,
 * settings, sound and fonts, and it has to precede UpdateMusic so that the first music start
 * already uses the stored volume. Music requests are mere flags until UpdateMusic acts on them. A
 * chat line starts in HandleKey, which opens the host's text entry, and is then built by
 * ProcessChatEntry one character per call. Input values reach the table through a map, and the
 * alarm and chat times are all the networker's server time.
 */
#include "Plugins/FrontEnd/Core/Services.h"

#include <algorithm>
#include <cstring>

#include "Include/cIInputDevice.h"
#include "Include/cINetworker.h"
#include "Include/cIOccupant.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Platform/Clock.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Model/PlayerSettingsFile.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Platform/VirtualKeys.h"

namespace {

// Start loads these in order into mFonts. The destructor frees them by name, so a name changed
// here has to change there too.
constexpr const char* kFontNames[3] = {"8pt", "sys10", "14pt"};
constexpr const char* kSelectedFont = "14pt";
constexpr int32_t kDeviceSetting = 7;
constexpr float kDeviceA = 1.57f;
constexpr float kDeviceB = 0.4f;
constexpr uint32_t kAxisStepMs = 200;
constexpr float kAxisStep = 0.1f;
constexpr float kAxisLimit = 0.7f;
constexpr int32_t kKeyComma = VK_OEM_COMMA;
constexpr int32_t kKeyPeriod = VK_OEM_PERIOD;
constexpr int32_t kNoChar = 255;
constexpr int32_t kCharBackspace = 8;
constexpr int32_t kCharTab = 9;
constexpr int32_t kCharEnter = 13;
constexpr int32_t kCharEscape = 27;
constexpr float kMusicVolume = 0.3f;

cINetworker* Networker() {
    cISimHost* host = GetHost();
    return host ? host->GetNetworker() : nullptr;
}

}  // namespace

// Each channel maps to itself from the outset, so Slot gives usable answers even before Start has
// run.
cFrontEndServices::cFrontEndServices() {
    for (int32_t i = 0; i < kInputCount; ++i) mInputMap[i] = i;
}

cFrontEndServices::~cFrontEndServices() {
    if (mDevice) mDevice->Release();
    mDevice = nullptr;
    if (cISimHost* host = GetHost()) {
        if (mFonts[0] || mFonts[1] || mFonts[2]) {
            host->FreeFont("14pt");
            host->FreeFont("8pt");
            host->FreeFont("sys10");
        }
        host->StopAllSounds();
    }
}

int32_t cFrontEndServices::Slot(int32_t channel) const {
    // The map is handed out to other modules: an entry they set outside the table must never
    // send a value outside it.
    const int32_t index = mInputMap[channel];
    // An entry of 130 for channel 5 falls back to slot 5. The channel itself is not checked, so
    // callers must pass 0 to 127.
    return index >= 0 && index < kInputCount ? index : channel;
}

void cFrontEndServices::StartIfFirst() {
    if (!mFirstUse) return;
    // The flag drops before the work begins, so this path runs Start at most once.
    mFirstUse = false;
    Start();
}

void cFrontEndServices::FindInputDevice() {
    cISimHost* host = GetHost();
    cIPluginLoader* loader = host ? host->GetPluginLoader() : nullptr;
    if (!loader) return;
    loader->AddRef();
    int32_t count = 0;
    cIPlugin** list = loader->GetList(&count);
    // The search ends at the first plug-in that answers to the input device interface; later ones
    // are not asked.
    for (int32_t i = 0; list && i < count && !mDevice; ++i) {
        void* answer = nullptr;
        if (list[i] && list[i]->QueryInterface(IID_InputDevice, &answer) && answer) {
            mDevice = static_cast<cIInputDevice*>(static_cast<cIPlugin*>(answer));
            // This reference keeps the device usable after the list and the loader are let go
            // below. The destructor releases it.
            mDevice->AddRef();
        }
    }
    if (list) loader->FreeList(list);
    loader->Release();
}

void cFrontEndServices::Start() {
    cISimHost* host = GetHost();
    if (!host) return;
    cHostResource folder;
    const bool opened = folder.OpenDefault();
    FindInputDevice();
    // The device plug-in lies outside the system and may be missing: its table then stays 0.
    if (mDevice) {
        mDevice->Configure(kDeviceSetting, kDeviceA, kDeviceB);
        mDevice->Activate(kDeviceSetting);
    }
    std::fill(std::begin(mInputValues), std::end(mInputValues), 0.0f);
    for (int32_t i = 0; i < kInputCount; ++i) mInputMap[i] = i;
    // What the player chose on the options pages in an earlier run.
    const sPlayerSettings settings = LoadPlayerSettings();
    // The stored percentage is taken as it is; MusicVolume clamps it on use.
    mKeyAxisOn = settings.keyboardRudder;
    mMusicPercent = settings.musicVolume;
    host->StartSound();
    host->SetAutoFlip(true);
    host->SetSoundFolder(folder.Handle());
    // Fonts come out of the resource folder, so without it none is loaded or selected.
    if (opened) {
        host->SetupFonts(folder.Handle());
        for (int i = 0; i < 3; ++i) {
            mFonts[i] = host->LoadFont(folder.Handle(), kFontNames[i]);
            if (mFonts[i]) host->CreateGlyphCache(mFonts[i], 1, 8, 8);
        }
        host->SelectFont(kSelectedFont);
    }
    // The bounds are inclusive, hence the - 1: a screen 640 wide gives 0 to 639.
    host->SetViewport(0, host->GetScreenWidth() - 1, 0, host->GetScreenHeight() - 1);
    mChatEntry.Clear();
    mChatLines.clear();
    mChatTimes.clear();
}

// Start is handled before stop, so when both are pending in one call the music ends up stopped.
// The start flag is true from construction, which is why music begins without a request.
void cFrontEndServices::UpdateMusic() {
    if (mMusicStart) StartMusic();
    if (mMusicStop) StopMusic();
}

void cFrontEndServices::StartMusic() {
    cISimHost* host = GetHost();
    cHostResource folder;
    if (host && folder.OpenDefault()) {
        host->SetSoundFolder(folder.Handle());
        // A request while the music is loaded must not load it twice or start a second instance.
        if (!mMusic) {
            mMusic = host->LoadSound(kMusicFile.name);
            if (mMusic) {
                mMusicInstance =
                    host->MakeSoundInstance(mMusic, 1, 0, MusicVolume(), &mMusicPosition, 9, -1);
            }
        }
    }
    // The request is dropped even if loading failed, so there is no new attempt each frame, only
    // on the next request.
    mMusicStart = false;
}

float cFrontEndServices::MusicVolume() const {
    // At 50 percent this gives 0.3 * 50 / 100 = 0.15, and 100 percent gives the full 0.3.
    return kMusicVolume * float(std::clamp(mMusicPercent, 0, 100)) / 100.0f;
}

void cFrontEndServices::SetMusicPercent(int32_t percent) {
    mMusicPercent = std::clamp(percent, 0, 100);
    cISimHost* host = GetHost();
    // Without a playing instance only the percentage is kept, and StartMusic picks it up through
    // MusicVolume.
    if (host && mMusic && mMusicInstance) host->SetSoundVolume(mMusicInstance, MusicVolume());
}

void cFrontEndServices::StopMusic() {
    cISimHost* host = GetHost();
    if (host && mMusic) {
        // The instance plays from the loaded sound, so it is killed before the sound is freed.
        // Zeroing both handles lets StartMusic load again.
        host->KillSound(mMusicInstance);
        host->FreeSound(mMusic);
        mMusic = 0;
        mMusicInstance = 0;
    }
    mMusicStop = false;
}

void cFrontEndServices::PollInput() {
    // Zeroing first makes a slot that nobody writes this time read 0 instead of its last value.
    std::fill(std::begin(mInputValues), std::end(mInputValues), 0.0f);
    if (mDevice) {
        float* channels[kInputChannelCount];
        // The device gets pointers into the table, already redirected by the map, so it writes its
        // values straight into place.
        for (int k = 0; k < kInputChannelCount; ++k) channels[k] = &mInputValues[Slot(k)];
        mDevice->Poll();
        mDevice->ReadChannels(channels);
    }
    // Written after the device, so the keyboard axis replaces whatever the device put in that
    // slot.
    if (mKeyAxisOn) mInputValues[Slot(kAxisInput)] = mKeyAxis;
}

void cFrontEndServices::StepKeyboardAxis() {
    // Millisecond differences, so the steps go on across the clock's wrap.
    const uint32_t now = clock_ms();
    // The unsigned difference survives the wrap: from 0xFFFFFFF0 to 0x000000D0 it is 224, which is
    // over 200 and allows a step.
    if (uint32_t(now - mLastAxisStepMs) <= kAxisStepMs) return;
    mLastAxisStepMs = now;
    cISimHost* host = GetHost();
    if (!mKeyAxisOn || !host) return;
    // ',' yaws the nose left, which is the positive rudder, as the input device has it.
    const bool left = host->IsKeyDown(kKeyComma);
    const bool right = host->IsKeyDown(kKeyPeriod);
    // A held key moves the axis by 0.1 a step, so about seven steps reach the 0.7 limit. Both keys
    // together hold the value, and releasing both drops it to 0 at the next step.
    if (left && !right) {
        mKeyAxis = std::min(mKeyAxis + kAxisStep, kAxisLimit);
    } else if (right && !left) {
        mKeyAxis = std::max(mKeyAxis - kAxisStep, -kAxisLimit);
    } else if (!left && !right) {
        mKeyAxis = 0.0f;
    }
    // PollInput may have stored the value from before this step, so the slot is brought up to date
    // here.
    mInputValues[Slot(kAxisInput)] = mKeyAxis;
}

void cFrontEndServices::ProcessChatEntry() {
    cISimHost* host = GetHost();
    if (!host) return;
    const int32_t typed = host->GetTypedChar();
    // The host answers -1 for an empty queue; 255 is the other way of saying none.
    if (typed == kNoChar || typed < 0) return;
    if (typed == kCharBackspace) {
        if (mChatEntry.GetLength() > 0)
            cTextModule::EraseChar(mChatEntry.GetLength() - 1, &mChatEntry);
    } else if (typed == kCharTab) {
        // Tab switches between everyone and the side without touching the text typed so far.
        mChatToAll = !mChatToAll;
    } else if (typed == kCharEnter) {
        host->SetTextEntry(false);
        host->ClearTypedChars(0);
        if (cIOccupant* occupant = host->GetPlayerOccupant()) occupant->SendSound("SQUELCH");
        if (cRoster* roster = cRoster::Instance()) {
            if (mChatToAll) {
                roster->SendChatToAll(mChatEntry);
            } else {
                roster->SendChatToSide(mChatEntry, mChatSide);
            }
        }
        // The entry is emptied even when there was no roster to send it, so the next line starts
        // fresh.
        mChatEntry.Clear();
    } else if (typed == kCharEscape) {
        // Leaves the line unsent, as Escape leaves any entry.
        host->SetTextEntry(false);
        host->ClearTypedChars(0);
        mChatEntry.Clear();
    } else if (mChatEntry.GetLength() < kMaxChatEntry) {
        cTextModule::InsertChar(char16_t(typed), mChatEntry.GetLength(), &mChatEntry);
    }
}

bool cFrontEndServices::HandleKey(int32_t code) {
    if (code == kKeyChat) {
        cISimHost* host = GetHost();
        // With text entry already open the key is passed on instead of being consumed.
        if (!host || host->GetTextEntry()) return true;
        // Characters queued before the entry opened would otherwise turn up in the new line.
        host->ClearTypedChars(0);
        host->SetTextEntry(true);
        return false;
    }
    // Unlike the chat key, the toggle is not consumed: the method still answers true.
    if (code == kKeyAxisToggle) mKeyAxisOn = !mKeyAxisOn;
    return true;
}

// Hands out the live table, not a copy, so the caller sees later polls through the same pointer.
// Either argument may be null.
void cFrontEndServices::GetInputValues(int32_t* count, float** values) {
    if (count) *count = kInputCount;
    if (values) *values = mInputValues;
}

// The names lie in one flat block, 64 bytes each, so name 5 starts at byte 320.
void cFrontEndServices::GetInputNames(int32_t* count, int32_t* width, char** names) {
    if (count) *count = kInputCount;
    if (width) *width = kInputNameWidth;
    if (names) *names = mInputNames;
}

void cFrontEndServices::GetInputMap(int32_t* count, int32_t** map) {
    if (count) *count = kInputCount;
    if (map) *map = mInputMap;
}

// Text and time are always added and removed as a pair, since ExpireChatLines relies on equal
// positions. The eleventh line pushes out the oldest, and without a networker the time is 0.
void cFrontEndServices::AddChatLine(const cWideText& line) {
    cINetworker* networker = Networker();
    mChatLines.push_back(line);
    mChatTimes.push_back(networker ? uint32_t(networker->GetServerTime()) : 0u);
    if (int32_t(mChatLines.size()) > kMaxChatLines) {
        mChatLines.erase(mChatLines.begin());
        mChatTimes.erase(mChatTimes.begin());
    }
}

void cFrontEndServices::ExpireChatLines() {
    cINetworker* networker = Networker();
    if (!networker) return;
    const uint32_t now = uint32_t(networker->GetServerTime());
    // Lines are stored oldest first, so the loop can stop at the first one still young enough. A
    // line stamped 5000 stays at 35000 and goes at 35001.
    while (!mChatTimes.empty() && int32_t(now - mChatTimes.front()) > int32_t(kChatLineLifeMs)) {
        mChatLines.erase(mChatLines.begin());
        mChatTimes.erase(mChatTimes.begin());
    }
}

bool cFrontEndServices::GetAlarmSecondsLeft(int32_t alarm, int32_t* seconds) {
    if (seconds) *seconds = -1;
    if (!GetHost()) return false;
    cINetworker* networker = Networker();
    if (!networker) return false;
    const int32_t alarmTime = networker->GetAlarmTime(alarm);
    // An alarm time of 0 means none is set: the call succeeds and seconds keeps the -1 from above.
    if (alarmTime == 0) return true;
    const int32_t now = networker->GetServerTime();
    // Never 0 before the alarm has passed.
    const int64_t aheadMs = int64_t(alarmTime) - now;
    const int32_t left = aheadMs < 0 ? 0 : int32_t(std::max<int64_t>(aheadMs / 1000, 1));
    if (seconds) *seconds = left;
    return true;
}

void cFrontEndServices::NoteRunningGame() {
    cISimHost* host = GetHost();
    const void* game = host ? host->GetGame() : nullptr;
    // A game is recognised by its pointer, so the start time is taken once when the pointer
    // changes and goes to 0 when no game runs.
    if (game == mGameSeen) return;
    mGameSeen = game;
    cINetworker* networker = Networker();
    mGameStartMs = game && networker ? networker->GetServerTime() : 0;
}

bool cFrontEndServices::GetGameAlarmSecondsLeft(int32_t alarm, int32_t* seconds) {
    // Refreshes the start time first, so a game that has just appeared is not judged by the
    // previous one's start.
    NoteRunningGame();
    const bool result = GetAlarmSecondsLeft(alarm, seconds);
    cINetworker* networker = Networker();
    if (!result || !mGameSeen || !networker) return result;
    const int32_t alarmTime = networker->GetAlarmTime(alarm);
    // With a start at 90000, an alarm due at 60000 gives -30000 and reads as -1, though the call
    // still answers true. Subtracting unsigned keeps the comparison working across a wrap of the
    // server time.
    if (alarmTime != 0 && int32_t(uint32_t(alarmTime) - uint32_t(mGameStartMs)) < 0 && seconds)
        *seconds = -1;
    return result;
}

bool cFrontEndServices::SetNetworkAlarm(int32_t alarm, int32_t seconds) {
    if (!GetHost()) return false;
    cINetworker* networker = Networker();
    if (!networker) return false;
    // Callers count in seconds and the alarm is set in milliseconds: 5 becomes 5000.
    networker->SetAlarm(alarm, uint32_t(seconds) * 1000u);
    return true;
}

bool cFrontEndServices::UpdateSoundStage() {
    if (cISimHost* host = GetHost()) {
        host->StopAllSounds();
        host->UpdateSound();
    }
    return true;
}
