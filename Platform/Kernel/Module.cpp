#include "Platform/Kernel.h"
#include "Platform/Kernel/ModuleFile.h"
#include "Platform/Kernel/ModuleTrust.h"
#include "Platform/NoCase.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

#if defined(VANTOREL_ASAN) || defined(VANTOREL_TSAN)
// The sanitizers report leaks at process exit and name only the frames of modules still mapped
// then. So an unload is put off until the next load, which still finds a fresh module (its
// statics made anew), and the unloads made last before exit leave their modules mapped.
constexpr bool kDeferUnload = true;
#else
constexpr bool kDeferUnload = false;
#endif

struct sDeferredUnloads {
    std::mutex lock;
    std::vector<void*> pending;   // unloaded by their callers, still mapped
    std::map<void*, int> loaded;  // the loads of each handle not yet unloaded by their callers
};

sDeferredUnloads& Deferred() {
    static auto* deferred = new sDeferredUnloads;  // never destroyed: still asked at exit
    return *deferred;
}

void CloseDeferred() {
    sDeferredUnloads& d = Deferred();
    std::lock_guard hold(d.lock);
    for (void* handle : d.pending) {
        dlclose(handle);
        auto it = d.loaded.find(handle);
        if (it != d.loaded.end() && it->second == 0) d.loaded.erase(it);
    }
    d.pending.clear();
}

void SetError(std::string* error, const char* fallback) {
    if (!error) return;
    const char* text = dlerror();
    *error = text ? text : fallback;
}

}  // namespace

sKernelModule* kernel_module_load(const std::filesystem::path& file, std::string* error,
                                  std::vector<sKernelModuleNote>* notes) {
    if (file.empty()) {
        if (error) *error = "no module file named";
        return nullptr;
    }
    // A name without '/' would send dlopen through the library search path instead.
    std::string path = file.string();
    if (path.find('/') == std::string::npos) path = "./" + path;
    if (!kernel_module_file_id(path, nullptr)) {
        const std::string link = kernel_module_link_problem(path);
        if (error) *error = link.empty() ? "not a regular file" : link;
        return nullptr;
    }
    // A file cut inside what the loader maps would end the process at the first touch.
    std::vector<std::filesystem::path> files;
    if (std::string problem = kernel_module_file_problem(path, &files); !problem.empty()) {
        if (error) *error = problem;
        return nullptr;
    }
    // Of the right size, its loaded part may still be zeros or noise, which end the process.
    if (std::string problem = kernel_module_trust_problem(files, notes); !problem.empty()) {
        if (error) *error = problem;
        return nullptr;
    }
    if (kDeferUnload) CloseDeferred();
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetError(error, "module could not be loaded");
        // The loader's words name only the first library it did not find.
        if (std::string missing = kernel_module_missing_libraries(path); !missing.empty() && error)
            *error = missing;
    }
    if (handle && kDeferUnload) {
        std::lock_guard hold(Deferred().lock);
        ++Deferred().loaded[handle];
    }
    return static_cast<sKernelModule*>(handle);
}

bool kernel_module_file_id(const std::filesystem::path& file, sKernelFileId* id) {
    struct stat info {};
    if (file.empty() || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (id) *id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

void* kernel_module_symbol(sKernelModule* module, const char* name, std::string* error) {
    if (!module || !name) {
        if (error) *error = "no module or no symbol named";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol) SetError(error, "symbol not found");
    return symbol;
}

void kernel_module_unload(sKernelModule* module) {
    if (!module) return;
    if (!kDeferUnload) {
        dlclose(module);
        return;
    }
    sDeferredUnloads& d = Deferred();
    std::lock_guard hold(d.lock);
    --d.loaded[module];
    d.pending.push_back(module);
}

sKernelModule* kernel_module_find_loaded(std::string_view name) {
    struct sSearch {
        std::string_view name;
        std::string path;
    } search{name, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<sSearch*>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            std::string_view path(info->dlpi_name);
            std::string_view file = path.substr(path.find_last_of('/') + 1);
            size_t dot = file.find_last_of('.');
            if (dot != std::string_view::npos) file = file.substr(0, dot);
            if (!nocase_equal(file, s->name)) return 0;
            s->path = path;
            return 1;
        },
        &search);
    if (search.path.empty()) return nullptr;
    // RTLD_NOLOAD only hands back the module already there; the reference it adds is given
    // back at once, so the original loader still decides when the module goes.
    void* handle = dlopen(search.path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    if (handle && kDeferUnload) {
        // Still mapped only because its unload was put off: gone for its callers.
        sDeferredUnloads& d = Deferred();
        std::lock_guard hold(d.lock);
        auto it = d.loaded.find(handle);
        if (it != d.loaded.end() && it->second == 0) return nullptr;
    }
    return static_cast<sKernelModule*>(handle);
}
