/*
 * Passes end-of-game and user requests to the host through the shared flags of cModeFlags, answers
 * questions about the running game, and draws splash pictures. A handshake raises its flag once
 * and is then polled through Done() until the flag is found cleared. The end handshake stays done
 * until Reset(), while the user handshake rearms itself for the next report.
 */
#include "Plugins/FrontEnd/Model/ModeFlags.h"

#include "Include/cIGame.h"
#include "Include/cISimHost.h"
#include "Plugins/FrontEnd/Kit/PageHelpers.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/Surface.h"

namespace {
constexpr int32_t kStateTraining = 15;
constexpr int32_t kStateNetworkGame = 18;
constexpr int32_t kStateAlliedWon = 2;
constexpr int32_t kStateAxisWon = 5;

cIGame* RunningGame() {
    cISimHost* host = GetHost();
    return host ? host->GetGame() : nullptr;
}
}  // namespace

void cEndHandshake::Request() {
    cModeFlags* flags = cModeFlags::Instance();
    if (mRequested || !flags) return;
    // Set only once the flags exist, so a call made before that can be repeated.
    mRequested = true;
    flags->SetEndRequest(true);
}

// The flags must not be null. The call that raises the request returns false, so a report takes at
// least two calls.
bool cUserHandshake::Done(cModeFlags* flags) {
    if (!mRaised) {
        flags->SetUserRequest(true);
        mRaised = true;
        return false;
    }
    bool pending = true;
    if (!flags->GetUserRequest(&pending) || pending) return false;
    mRaised = false;
    return true;
}

bool cEndHandshake::Done() {
    Request();
    cModeFlags* flags = cModeFlags::Instance();
    bool pending = true;
    if (mRequested && !mDone && flags && flags->GetEndRequest(&pending) && !pending) mDone = true;
    return mDone;
}

bool HasRunningGame(bool* running) {
    if (running) *running = RunningGame() != nullptr;
    return true;
}

bool IsRunningGameStandard(bool* standard) {
    if (standard) *standard = false;
    cIGame* game = RunningGame();
    if (!game) return false;
    const int32_t state = game->GetGameState();
    if (standard) *standard = state != kStateTraining && state != kStateNetworkGame;
    return true;
}

// Side -1 with a true result means a game in some other state; with a false result it means no
// game.
bool GetRunningGameSide(int32_t* side) {
    if (side) *side = -1;
    cIGame* game = RunningGame();
    if (!game) return false;
    const int32_t state = game->GetGameState();
    if (side) *side = state == kStateAlliedWon ? 0 : state == kStateAxisWon ? 1 : -1;
    return true;
}

const char* SideSplashImage(int32_t side) {
    // Sides start at -1 and rows at 0, so side 0 reads row 1, "FlySplashAllied.pcx".
    return side >= -1 && side <= 1 ? kSideSplashFiles[side + 1].name : nullptr;
}

bool ShowSideSplash(int32_t x, int32_t y, int32_t side) {
    DrawSplashImage(x, y, SideSplashImage(side));
    return true;
}

bool DrawSplashImage(int32_t x, int32_t y, const char* imageName) {
    cISimHost* host = GetHost();
    if (!host) return false;
    if (!imageName || !imageName[0]) {
        host->ClearScreenBuffers(sColour{});
        return true;
    }
    cSurface image;
    // Loading comes before the screen is touched, so a picture that fails to load leaves the
    // display as it was.
    if (!image.Load(kPageW, kPageH, imageName)) return false;
    cSurface screen;
    if (!screen.AttachToScreen()) return false;
    // Both display buffers get the picture, so a flip during the wait shows it too.
    screen.Blit(image, x, y);
    host->FlipScreen();
    screen.Blit(image, x, y);
    return true;
}
