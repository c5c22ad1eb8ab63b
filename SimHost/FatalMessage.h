#pragma once
// The pending fatal message: a pair of text ids (title, body) that ends the program after the
// next complete frame has shown it. The load thread, the network sink and the game flow post
// it; only the first pair counts until the frame has shown it.
#include <cstdint>
#include <mutex>
#include <string>

// The fatal pair posted when the networker cannot start: the title and its general failure text.
inline constexpr int32_t kNetworkFailedTitle = 1001;
inline constexpr int32_t kNetworkFailedText = 1002;
// Loading that cannot go on is said in SimHost's own words, not the text table's: the table's
// module may be the one that did not load, and its network texts would send the player looking
// for a server.
inline constexpr const char* kLoadStoppedTitle = "Vantorel Start-up Error";
inline constexpr const char* kLoadStoppedText =
    "Vantorel could not load all the parts it needs, and cannot start.";

class cFatalMessage {
  public:
    void Post(int32_t titleTextId, int32_t bodyTextId) {
        std::lock_guard hold(mLock);
        if (mPending) return;
        mPending = true;
        mTitle = titleTextId;
        mBody = bodyTextId;
    }
    // False when none is pending.
    bool Pending(int32_t* titleTextId = nullptr, int32_t* bodyTextId = nullptr) const {
        std::lock_guard hold(mLock);
        if (titleTextId) *titleTextId = mPending ? mTitle : 0;
        if (bodyTextId) *bodyTextId = mPending ? mBody : 0;
        return mPending;
    }
    void Clear() {
        std::lock_guard hold(mLock);
        mPending = false;
        mLoadStopped = false;
    }
    // Why loading stopped, in words for the message box shown when no front end exists to
    // show the pair; the first reason is kept.
    void NoteLoadFailure(const std::string& why) {
        std::lock_guard hold(mLock);
        if (mLoadFailure.empty()) mLoadFailure = why;
    }
    std::string LoadFailure() const {
        std::lock_guard hold(mLock);
        return mLoadFailure;
    }
    // Loading stopped: pending like a pair (when none is), said in the host's own words
    // (kLoadStoppedTitle, kLoadStoppedText) with why.
    void PostLoadStopped(const std::string& why) {
        std::lock_guard hold(mLock);
        if (mLoadFailure.empty()) mLoadFailure = why;
        if (mPending) return;
        mPending = true;
        mLoadStopped = true;
        mTitle = mBody = 0;
    }
    bool LoadStopped() const {
        std::lock_guard hold(mLock);
        return mPending && mLoadStopped;
    }

  private:
    mutable std::mutex mLock;
    bool mPending = false;
    bool mLoadStopped = false;
    int32_t mTitle = 0;
    int32_t mBody = 0;
    std::string mLoadFailure;
};
