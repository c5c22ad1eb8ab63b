#pragma once
// The window manager: named windows built from three templates, opened and closed through
// queues applied at the next Update so that the load thread may ask, messages routed by name,
// and the cursor drawn last. One lock guards the queues and the set of open windows.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Include/cISimHost.h"
#include "Include/cIWindowManager.h"
#include "Plugins/PaneKit/DataFile.h"
#include "Plugins/PaneKit/Sprite.h"

// The mouse pointer.
inline constexpr sDataFile kPaneCursorFile = {"", "TrgtCursor.tga", 128, 32};

class cWindowManager : public cIWindowManager {
  public:
    explicit cWindowManager(cISimHost* host, const char* pluginFolder);

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool WinProc(uint32_t, uint32_t, void*) override { return true; }
    ~cWindowManager() override;

    bool HandleInput(int32_t key) override;
    bool CreateWindow(const char* type, cWindowContainer** out) override;
    bool OpenWindow(const char* type) override;
    bool CloseWindow(const char* name) override;
    bool SendWindowMessage(const char* name, uint32_t message, uint32_t value1,
                           void* value2) override;
    bool ShowMessageBox(int32_t a, int32_t b, int32_t c) override;
    bool AddWindow(cWindowContainer* window) override;
    bool RemoveWindow(cWindowContainer* window) override;
    bool Update() override;
    bool Draw() override;
    virtual bool DrawCursor();
    virtual bool FlipScreen();

  private:
    void DrawPlainPointer(int32_t x, int32_t y);  // when the cursor image did not load
    // The open set's operations with the lock already held.
    bool AddWindowLocked(cWindowContainer* window);
    bool RemoveWindowLocked(cWindowContainer* window);
    cWindowContainer* FindOpenLocked(const char* name);

    cISimHost* mHost;
    std::mutex mLock;
    // Ordered by object identity; each with its name as it was when added.
    std::map<cWindowContainer*, std::string> mOpen;
    cSprite mCursor;
    std::vector<cWindowContainer*> mPendingRemovals;
    std::vector<cWindowContainer*> mPendingAdditions;
    bool mPending = false;
};

// The plug-in object of the module: makes window managers.
class cWindowManagerPlugin : public cIWindowManagerFactory {
  public:
    explicit cWindowManagerPlugin(cISimHost* host);
    ~cWindowManagerPlugin() override;
    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Create(cIWindowManager** out) override;
};

inline constexpr GUID CLSID_WindowManagerPlugin = {
    0xE1234567, 0xD861, 0x11D1, {0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A}};
