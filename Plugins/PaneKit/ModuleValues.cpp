/*
 * Keeps the module's host reference and a private copy of its folder path in two file-level
 * pointers. Unusable files are reported through the host, or on the standard error while no host
 * is set.
 */
#include "Plugins/PaneKit/ModuleValues.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Include/cISimHost.h"
#include "Platform/Paths.h"

namespace {
cISimHost* module_host = nullptr;
char* module_folder = nullptr;
}  // namespace

bool SetHost(cISimHost* host) {
    if (module_host) module_host->Release();
    module_host = host;
    if (module_host) module_host->AddRef();
    return true;
}

cISimHost* GetHost() {
    return module_host;
}

bool SetPluginDir(const char* folder) {
    if (!folder) return false;
    const size_t length = std::strlen(folder);
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) return false;
    std::memcpy(copy, folder, length + 1);
    // The old path is freed only once the copy is complete, so running out of memory keeps the
    // previous folder, and passing in the pointer from GetPluginDir works.
    delete[] module_folder;
    module_folder = copy;
    return true;
}

const char* GetPluginDir() {
    return module_folder;
}

void ReleaseModuleGlobals() {
    delete[] module_folder;
    module_folder = nullptr;
    // Sprites and surfaces give their textures back through GetHost, so they must be released
    // before this call.
    SetHost(nullptr);
}

bool ReportPluginFile(const std::string& name, const std::string& problem) {
    const std::string file = std::string(module_folder ? module_folder : ".") + "\\" + name;
    if (module_host) return module_host->ReportDataFile(file.c_str(), problem.c_str(), true);
    std::fprintf(stderr, "PaneKit: %s: %s\n", paths_display(file).c_str(), problem.c_str());
    return true;
}
