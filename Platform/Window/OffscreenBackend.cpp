// The backend without a window system: windows are records, frames stay in memory, and input
// comes only from the synthetic calls.
#include "Platform/Kernel.h"
#include "Platform/Window/WindowState.h"

namespace {

// Nothing here reaches a real window: most calls that would create, show, place or present one
// have empty bodies. The waiting is real, though: WaitEvents blocks on mWake for at most the given
// time, and Wake sets it, so an entry pushed to the queue can end the pump's sleep.
class cOffscreenBackend : public cWinBackend {
  public:
    eWin_backend Kind() const override { return WIN_BACKEND_OFFSCREEN; }
    bool Start() override { return true; }
    void Stop() override {}
    bool CreateNative(sWin_window*) override { return true; }
    void DestroyNative(sWin_window*) override {}
    void ApplyShow(sWin_window*) override {}
    void ApplyPlace(sWin_window*) override {}
    void ApplyFullscreen(sWin_window*) override {}
    void Raise(sWin_window*) override {}
    void Present(sWin_window*) override {}
    void Pump() override {}
    void WaitEvents(uint32_t timeoutMs) override { mWake.Wait(timeoutMs); }
    void Wake() override { mWake.Set(); }
    void DesktopSize(int32_t* width, int32_t* height) override {
        *width = 1024;
        *height = 768;
    }
    void ShowCursor(bool) override {}
    void WarpCursor(int32_t, int32_t) override {}
    // False says that the point was not written, so the caller must not read it.
    bool CursorPos(sWin_point*) override { return false; }
    void MessageBox(const char*, const char*, uint32_t) override {}

  private:
    cKernelEvent mWake{false};
};

}  // namespace

std::unique_ptr<cWinBackend> win_make_offscreen_backend() {
    return std::make_unique<cOffscreenBackend>();
}
