#pragma once
// The four requests the front end makes of the host's game flow (start the flight, end the
// game, prepare the network game, pass a request to the local user), and the questions the
// screens ask about the running game. The host reads the flags each frame, carries a request
// out and clears it; the flags do not count.
#include <cstdint>

#include "Plugins/FrontEnd/Kit/HostResource.h"
#include "Plugins/FrontEnd/Kit/Singleton.h"

// The start splashes by side: none (-1), Allied (0), Axis (1).
inline constexpr sDataFile kSideSplashFiles[] = {
    {"", "FlySplashNA.pcx", 640, 480},
    {"", "FlySplashAllied.pcx", 640, 480},
    {"", "FlySplashAxis.pcx", 640, 480},
};

class cModeFlags : public cSingleton<cModeFlags> {
  public:
    virtual ~cModeFlags() = default;

    bool SetStartRequest(bool on) { return Set(&mStart, on); }
    bool SetEndRequest(bool on) { return Set(&mEnd, on); }
    bool SetPrepareRequest(bool on) { return Set(&mPrepare, on); }
    bool SetUserRequest(bool on) { return Set(&mUser, on); }
    bool GetStartRequest(bool* on) const { return Get(mStart, on); }
    bool GetEndRequest(bool* on) const { return Get(mEnd, on); }
    bool GetPrepareRequest(bool* on) const { return Get(mPrepare, on); }
    bool GetUserRequest(bool* on) const { return Get(mUser, on); }

  private:
    friend class cSingleton<cModeFlags>;
    cModeFlags() = default;
    static bool Set(bool* flag, bool on) {
        *flag = on;
        return true;
    }
    static bool Get(bool flag, bool* on) {
        if (on) *on = flag;
        return true;
    }

    bool mStart = false;
    bool mEnd = false;
    bool mPrepare = false;
    bool mUser = false;
};

// The end request of one game as a page makes it: raised at most once, then waited for. Done once
// the host has carried it out; every later end of the same game is done at once.
class cEndHandshake {
  public:
    void Reset() { mRequested = mDone = false; }
    void Request();  // raises the end request unless it was raised (not without the flags)
    bool Done();     // raises it if need be; true once it was carried out
    bool IsRequested() const { return mRequested; }

  private:
    bool mRequested = false;
    bool mDone = false;
};

// The user request told for each finished game or return from a flight: raised once, then
// Done() is true once the host has carried it out, and the next report raises it anew (a host
// that is not told never clears its map-sent state, and its next game never starts).
class cUserHandshake {
  public:
    void Reset() { mRaised = false; }
    bool Done(cModeFlags* flags);

  private:
    bool mRaised = false;
};

bool HasRunningGame(bool* running);          // true
bool IsRunningGameStandard(bool* standard);  // false without a game; states 15 and 18 are not
bool GetRunningGameSide(int32_t* side);      // false (side -1) without a game
// The side's picture at (x, y) in both display buffers; any side but -1, 0 and 1 shows none.
bool ShowSideSplash(int32_t x, int32_t y, int32_t side);
// An image of the front end's folder in both display buffers; no name clears both to black.
bool DrawSplashImage(int32_t x, int32_t y, const char* imageName);
const char* SideSplashImage(int32_t side);  // null for a side without one
inline bool IsSplashDone() {
    return false;
}
