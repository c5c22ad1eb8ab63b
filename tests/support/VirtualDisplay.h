#pragma once
// A private X display for tests that need a real window system: an Xvfb server of our own on a
// display number no other test process uses, ended when the object goes.
#include <string>

class cVirtualDisplay {
  public:
    cVirtualDisplay() = default;
    ~cVirtualDisplay();
    cVirtualDisplay(const cVirtualDisplay&) = delete;
    cVirtualDisplay& operator=(const cVirtualDisplay&) = delete;

    // False when there is no Xvfb on this machine or it did not come up.
    bool Start();
    const std::string& Name() const { return mName; }  // ":N", empty before Start succeeded

    static bool Available();

  private:
    int mServer = -1;
    std::string mName;
};

// The display a test in this process should use: the one the environment names, or else a
// virtual display started on first use and kept for the process; empty when neither exists.
// Sets DISPLAY for this process when it starts one.
const std::string& test_display();
