#pragma once
// The pending fatal message: a pair of text ids (title, body) that ends the program after the
// next complete frame has shown it. The load thread, the network sink and the game flow post
// it; only the first pair counts until the frame has shown it.
#include <cstdint>
#include <mutex>
#include <string>

// The fatal pair posted when loading cannot go on: the title and the general failure text.
inline constexpr int32_t kLoadFailedTitle = 1001;
inline constexpr int32_t kLoadFailedText = 1002;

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

  private:
    mutable std::mutex mLock;
    bool mPending = false;
    int32_t mTitle = 0;
    int32_t mBody = 0;
    std::string mLoadFailure;
};
