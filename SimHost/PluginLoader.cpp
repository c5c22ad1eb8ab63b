// The plug-in loader.
#include "SimHost/PluginLoader.h"

#include <cstdio>

#include "Include/cISimHost.h"
#include "Include/cIWindowManager.h"
#include "Platform/Kernel.h"
#include "Platform/Paths.h"
#include "Include/PluginAnswer.h"
#include "Platform/NoCase.h"
#include "SimHost/BadData.h"
#include "SimHost/CrashLog.h"

namespace {

constexpr int kMaxFolderDepth = 32;  // a folder link that leads back into the tree stops here

bool IsModuleName(const std::string& name) {
    return name.size() > 3 && nocase_equal(name.c_str() + name.size() - 4, ".DLL");
}

// The system loader's words give whole paths, some through a run path ("../../lib"): each is
// put in the one form every message uses, relative to the run tree with forward slashes.
std::string ReadablePaths(const std::string& text) {
    std::string shown;
    size_t at = 0;
    while (at < text.size()) {
        const bool starts =
            text[at] == '/' && (at == 0 || text[at - 1] == ' ' || text[at - 1] == '(');
        if (!starts) {
            shown += text[at++];
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != ')' &&
               text[end] != ';' &&
               !(text[end] == ':' && (end + 1 == text.size() || text[end + 1] == ' ')))
            ++end;
        shown += paths_display(
            std::filesystem::path(text.substr(at, end - at)).lexically_normal().string());
        at = end;
    }
    return shown;
}

}  // namespace

cPluginLoader::cPluginLoader(const char* folder, cISimHost* host, const std::filesystem::path& base,
                             const std::atomic<bool>* stop)
    : mBase(base), mHost(host), mStop(stop) {
    mWindowManager = AnswerOf<cIWindowManager>(mHost, IID_WindowManager);
    if (mWindowManager) mWindowManager->OpenWindow(kProgressWindow);
    LoadDir(folder);
    if (mWindowManager) {
        Progress(WINMSG_SETPROGRESS, 100, nullptr);
        mWindowManager->CloseWindow(kProgressWindow);
    }
}

cPluginLoader::~cPluginLoader() {
    std::vector<cIPlugin*> list;
    {
        std::lock_guard hold(mLock);
        list.swap(mList);
        mNames.clear();
    }
    for (cIPlugin* plugin : list) {
        // The handle is read first: the release may destroy the object that holds it.
        auto* module = reinterpret_cast<sKernelModule*>(plugin->mModuleHandle);
        plugin->Release();
        if (module) kernel_module_unload(module);
    }
    for (auto& [array, count] : mHandedOut) delete[] array;
}

void cPluginLoader::Progress(uint32_t message, uint32_t value, void* text) {
    if (mWindowManager) mWindowManager->SendWindowMessage(kProgressWindow, message, value, text);
}

bool cPluginLoader::LoadDir(const char* folder) {
    if (!folder || mDepth >= kMaxFolderDepth) return true;
    std::filesystem::path found = paths_resolve(folder, mBase);
    std::vector<sPathsEntry> entries;
    if (found.empty() || !paths_is_directory(found) || !paths_list(found, &entries)) return true;

    ++mDepth;
    bool result = true;
    for (const sPathsEntry& entry : entries) {
        if (Stopping()) break;
        if (entry.isDirectory) {
            if (entry.name.empty() || entry.name[0] == '.') continue;
            std::string inner = std::string(folder) + "\\" + entry.name;
            LoadDir(inner.c_str());  // through the interface, so that an override is used
        } else if (IsModuleName(entry.name) && !LoadModule(folder, entry.name)) {
            result = false;
            break;
        }
    }
    --mDepth;
    // A run of loads is over: the trial process, if one was needed, goes with it.
    if (mDepth == 0) kernel_module_trials_end();
    return result;
}

bool cPluginLoader::LoadModule(const char* folder, const std::string& fileName) {
    const std::string modulePath = std::string(folder) + "\\" + fileName;
    if (mWindowManager) {
        std::snprintf(mLabel, sizeof mLabel, "Loading %s...\n", paths_display(modulePath).c_str());
        Progress(WINMSG_SETLABEL, 0, mLabel);
        Progress(WINMSG_STEPPROGRESS, 4, nullptr);
        kernel_sleep_ms(0);  // lets the main thread draw the meter
    }

    std::filesystem::path file = paths_resolve(modulePath, mBase);
    if (file.empty()) {
        // Listed, yet not found: a link that leads nowhere, or in a loop. What stands there is
        // said, not that a module is missing.
        const std::filesystem::path folderFound = paths_resolve(folder, mBase);
        const std::string why =
            folderFound.empty() ? std::string() : paths_file_problem(folderFound / fileName);
        Failed(modulePath, why.empty() ? "the module cannot be found" : why);
        return false;
    }
    sKernelFileId id;
    if (!kernel_module_file_id(file, &id)) {
        // A FIFO or device is no module; opening it to load would wait for ever.
        Failed(modulePath, "the module is not a regular file");
        return true;
    }
    {
        std::lock_guard hold(mLock);
        // A second load of the same file would put its one plug-in object in the list twice.
        if (mLoadedFiles.count(id)) return true;
    }
    std::string why;
    std::vector<sKernelModuleNote> notes;
    sKernelModule* module = kernel_module_load(file, &why, &notes);
    for (const sKernelModuleNote& note : notes) {
        const std::string path = note.file.string();
        if (bad_data_report(path, note.text, false))
            crash_log_print("%s: %s\n", paths_display(path).c_str(), note.text.c_str());
    }
    if (!module) {
        // A trial cut short by a quit request says nothing of the module.
        if (Stopping() || kernel_module_trials_cancelled()) return false;
        Failed(modulePath, "the plug-in could not be loaded: " + ReadablePaths(why));
        return false;
    }
    auto getPlugin =
        reinterpret_cast<tGetPlugin>(kernel_module_symbol(module, "GetPlugin", nullptr));
    if (!getPlugin) {
        kernel_module_unload(module);
        Failed(modulePath, "the module is no plug-in (it has no GetPlugin)");
        return true;
    }
    // No lock is held here: the plug-in may call back into the host and the loader.
    cIPlugin* plugin = getPlugin(mHost, folder);
    if (!plugin) {
        kernel_module_unload(module);
        Failed(modulePath, "the plug-in refused to start");
        return false;
    }

    const std::string name = fileName.substr(0, fileName.size() - 4);
    std::snprintf(plugin->mName, sizeof plugin->mName, "%.15s", name.c_str());
    plugin->mModuleHandle = reinterpret_cast<uintptr_t>(module);
    std::lock_guard hold(mLock);
    mLoadedFiles.insert(id);
    mList.push_back(plugin);
    mNames.emplace(plugin->mName, plugin);
    return true;
}

void cPluginLoader::Failed(const std::string& modulePath, const std::string& why) {
    // The path as the player finds it in the run tree; the loader's own words say what is
    // missing (a library, a symbol).
    const std::string path = paths_display(modulePath);
    {
        std::lock_guard hold(mLock);
        mFailures.push_back(path + ": " + why);
    }
    if (bad_data_report(path, why, true)) crash_log_print("%s: %s\n", path.c_str(), why.c_str());
}

std::vector<std::string> cPluginLoader::Failures() {
    std::lock_guard hold(mLock);
    return mFailures;
}

cIPlugin** cPluginLoader::GetList(int32_t* count) {
    std::lock_guard hold(mLock);
    const int32_t n = int32_t(mList.size());
    if (count) *count = n;
    if (n == 0) return nullptr;
    auto** array = new cIPlugin*[size_t(n)];
    for (int32_t i = 0; i < n; ++i) {
        array[i] = mList[size_t(i)];
        array[i]->AddRef();
    }
    mHandedOut.emplace(array, n);
    return array;
}

void cPluginLoader::FreeList(cIPlugin** list) {
    if (!list) return;
    int32_t n = 0;
    {
        std::lock_guard hold(mLock);
        auto handed = mHandedOut.find(list);
        if (handed == mHandedOut.end()) return;  // not ours: nothing to release or free
        n = handed->second;
        mHandedOut.erase(handed);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (list[i]) list[i]->Release();
    }
    delete[] list;
}

cIPlugin* cPluginLoader::FindByName(const char* name) {
    if (!name) return nullptr;
    std::lock_guard hold(mLock);
    auto found = mNames.find(name);
    return found == mNames.end() ? nullptr : found->second;
}
