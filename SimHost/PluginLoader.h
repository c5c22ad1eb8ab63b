#pragma once
// Loads every plug-in module of a folder tree and keeps the plug-in objects in load order and
// by name. The host makes one loader for "System" and one for "Plugins"; plug-ins find each
// other through the second.
//
// A module is a file whose name ends in ".DLL" in any case; its export GetPlugin gets the host
// and the module's folder text (for example "Plugins\FrontEnd"). Folders are read in the path
// layer's order (case-insensitive names), so the load order is the same on every run. A module
// that does not load, or whose GetPlugin refuses, ends the scan of its folder; a module without
// GetPlugin is skipped. Each module that cannot be used is named once, with its path in the run
// tree and the reason, on the standard error, in the crash log and among the notices.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Include/cIPluginLoader.h"
#include "Platform/Kernel.h"

class cISimHost;
class cIWindowManager;

// The window the loader reports its progress in, when the host has a window manager.
inline constexpr const char* kProgressWindow = "progress meter";

class cPluginLoader : public cIPluginLoader {
  public:
    // Loads the tree at once. `base` is the folder relative names are taken below (empty: the
    // working folder); the folder text given to the plug-ins stays as written. Once *stop is
    // set (the program quits while it loads) no further module is loaded.
    cPluginLoader(const char* folder, cISimHost* host, const std::filesystem::path& base = {},
                  const std::atomic<bool>* stop = nullptr);
    ~cPluginLoader() override;  // releases every plug-in, then unloads its module

    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_PluginLoader, IID_Plugin});
    }

    bool LoadDir(const char* folder) override;
    cIPlugin** GetList(int32_t* count) override;
    // Releases exactly the entries of the array as GetList handed it out.
    void FreeList(cIPlugin** list) override;
    cIPlugin* FindByName(const char* name) override;

    // Each module that could not be used, "<path in the run tree>: <why>", in the order met.
    std::vector<std::string> Failures();

  private:
    void Failed(const std::string& modulePath, const std::string& why);
    bool LoadModule(const char* folder, const std::string& fileName);
    void Progress(uint32_t message, uint32_t value, void* text);
    bool Stopping() const { return mStop && mStop->load(std::memory_order_acquire); }

    // The progress meter, a plug-in calling LoadDir and the main thread reading the list may
    // meet; recursive because GetPlugin may call LoadDir itself.
    std::recursive_mutex mLock;
    std::vector<cIPlugin*> mList;
    std::map<std::string, cIPlugin*> mNames;   // the first plug-in of each name
    std::map<cIPlugin**, int32_t> mHandedOut;  // arrays from GetList and their lengths
    // A module is loaded once per loader, however many names or links reach its file.
    std::set<sKernelFileId> mLoadedFiles;
    std::vector<std::string> mFailures;
    std::filesystem::path mBase;
    cISimHost* mHost;
    cIWindowManager* mWindowManager = nullptr;
    const std::atomic<bool>* mStop;
    int32_t mDepth = 0;  // folders being scanned, one inside the other
    // The meter may keep the label's address: it stays valid for the loader's life.
    char mLabel[512] = {};
};
