// One source, three test modules; the definition TEST_PLUGIN_ANSWER, TEST_PLUGIN_NO_ENTRY or
// TEST_PLUGIN_REFUSE says which.
#include <cstdio>

#include "Include/cISimHost.h"
#include "tests/support/plugins/TestPluginApi.h"

#if defined(TEST_PLUGIN_ANSWER)

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// A window manager that accepts every call and does nothing, enough for a test to see that calls
// reach an object made inside the module. CreateWindow also answers true but leaves out as it was
// given.
class cTestWindowManager : public cIWindowManager {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_WindowManager});
    }
    bool HandleInput(int32_t key) override { return true; }
    bool CreateWindow(const char* type, cWindowContainer** out) override { return true; }
    bool OpenWindow(const char* type) override { return true; }
    bool CloseWindow(const char* name) override { return true; }
    bool SendWindowMessage(const char* name, uint32_t message, uint32_t value1,
                           void* value2) override {
        return true;
    }
    bool ShowMessageBox(int32_t a, int32_t b, int32_t c) override { return true; }
    bool AddWindow(cWindowContainer* window) override { return true; }
    bool RemoveWindow(cWindowContainer* window) override { return true; }
    bool Update() override { return true; }
    bool Draw() override { return true; }
};
#pragma GCC diagnostic pop

// Remembers what GetPlugin was given, so a test can read back through cITestPlugin what the loader
// passed in.
class cTestPlugin : public cITestPlugin {
  public:
    cTestPlugin(cISimHost* host, const char* folder) : mHost(host) {
        // The text is copied, so it outlives the caller's buffer. It is cut at 255 characters, and
        // a null folder becomes an empty text.
        std::snprintf(mFolder, sizeof mFolder, "%s", folder ? folder : "");
    }

    int32_t QueryInterface(const GUID& id, void** out) override {
        // The plug-in's own interface, the factory and the plain plug-in are all offered by this
        // one object.
        return Answer(id, out, {IID_TestPlugin, IID_WindowManagerFactory, IID_Plugin});
    }
    // Each call makes a new manager, which the plug-in does not keep; a null out is refused before
    // anything is made.
    bool Create(cIWindowManager** out) override {
        if (!out) return false;
        *out = new cTestWindowManager;
        return true;
    }
    const char* GivenFolder() override { return mFolder; }
    cISimHost* GivenHost() override { return mHost; }

  private:
    cISimHost* mHost;
    char mFolder[256] = {};
};

}  // namespace

// One plug-in object per module, made on the first call, as every plug-in does.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* folder) {
    // Only the first call's host and folder are kept; later calls get the same object whatever
    // they pass.
    static cTestPlugin* plugin = new cTestPlugin(host, folder);
    return plugin;
}

#elif defined(TEST_PLUGIN_REFUSE)

// The entry point exists and can be called, so this differs from a module without one: the refusal
// shows only in the null result.
VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost*, const char*) {
    return nullptr;
}

#elif defined(TEST_PLUGIN_NO_ENTRY)

// A module, but not a plug-in: something else is exported.
VANTOREL_EXPORT int NotAPlugin() {
    return 1;
}

#endif
