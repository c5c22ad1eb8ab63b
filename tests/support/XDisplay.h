#pragma once
// A virtual X display for whole-program runs: an Xvfb server started on a free display, the
// program's window found on it, and input synthesised through the XTEST extension, so the
// program receives it through its real window and input path as from a user. Also grabs what
// the window shows. Every wait is bounded.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PcxShot.h"

struct _XDisplay;

class cXDisplay {
  public:
    cXDisplay() = default;
    ~cXDisplay();
    cXDisplay(const cXDisplay&) = delete;
    cXDisplay& operator=(const cXDisplay&) = delete;

    // Starts the server (width x height, 24 bits) and connects; false with a reason.
    bool Start(int32_t width, int32_t height, std::string* error);
    const std::string& Name() const { return mName; }  // ":N", for DISPLAY

    // Waits for a mapped top-level window at least minW x minH, raises it and gives it the
    // keyboard focus (as a window manager would on a click); false when none came in time.
    bool FindWindow(int32_t minW, int32_t minH, uint32_t timeoutMs);
    // The window found is let go: the next FindWindow looks again (a program started anew).
    void ForgetWindow() { mWindow = 0; }
    int32_t WindowW() const { return mWinW; }
    int32_t WindowH() const { return mWinH; }

    // Where a mapped top-level window of that title lies on the screen (a message box, which
    // the window system sizes and places itself); false when none came in time.
    struct sPlace {
        int32_t x = 0, y = 0, w = 0, h = 0;
    };
    bool FindTitled(const std::string& title, uint32_t timeoutMs, sPlace* place);
    int32_t ScreenW() const;
    int32_t ScreenH() const;

    // Pointer and keys, in window coordinates; each call is flushed to the server.
    void MoveTo(int32_t x, int32_t y);
    void Button(int32_t button, bool down);
    // A named key ("Escape", "Return", ...), pressed or released.
    void Key(const char* keysym, bool down);

    // The window given another size, as the user's drag of its edge would.
    void Resize(int32_t width, int32_t height);

    // What the window shows now; empty when it cannot be read.
    sShotImage Grab();

    // The server killed outright, as its crash or the end of the session would.
    void Kill();
    int ServerPid() const { return mServerPid; }

  private:
    void Stop();

    int mServerPid = -1;
    std::string mName;
    _XDisplay* mDisplay = nullptr;
    unsigned long mWindow = 0;
    int32_t mWinX = 0, mWinY = 0, mWinW = 0, mWinH = 0;
    std::string mFdFile;
};

// Writes a grabbed image as a 24-bit PCX file; false when it cannot be written.
bool WriteShotPcx(const sShotImage& image, const std::string& file);
