#pragma once
// A display driver for tests that logs every render-device slot call with its arguments, and
// its own set-up, config and tidy-up. It keeps a driver's bookkeeping (applied bits, filters,
// texture, render target) and has no pixels. Results of the slots that answer are settable.
//
// One object registers itself as the driver of a screen type; its entries take over the table
// at a successful set-up or config, or at Install(). Destroying it unregisters it and puts the
// null driver back when its entries are installed.
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Graph/gfx.h"
#include "tests/support/DriverEmulation.h"

struct sDevice_call {
    std::string slot;
    std::vector<int64_t> args;  // pointers as addresses, colours as 0xAARRGGBB words

    std::string Text() const;  // "slot(1,2,3)"
};

class cRecordingDevice {
  public:
    explicit cRecordingDevice(int32_t screenType = kScreenDirect3D);
    ~cRecordingDevice();
    cRecordingDevice(const cRecordingDevice&) = delete;
    cRecordingDevice& operator=(const cRecordingDevice&) = delete;

    void Install();  // its entries into the table, without a set-up

    // Every call since the last Clear, oldest first.
    const std::vector<sDevice_call>& Calls() const { return mCalls; }
    std::vector<std::string> Texts() const;
    std::vector<std::string> TextsOf(const std::string& slot) const;
    int Count(const std::string& slot) const;
    void Clear() { mCalls.clear(); }

    // Set-up and config results and what they report.
    int32_t setupResult = 1;
    int32_t configResult = 1;
    sDriver_profile profile;
    // Slot results.
    int32_t restoreResult = 1;
    int32_t createSurfaceResult = 1;
    int32_t flipResult = 0;

    void Log(const char* slot, std::vector<int64_t> args);  // used by the entries

  private:
    int32_t mType;
    std::vector<sDevice_call> mCalls;
};
