#pragma once
// The base of every object that crosses a deliverable's boundary: plug-in objects, service
// objects, factories, occupants and the host itself. Slot order is fixed: callers in other
// modules reach the operations by position.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Include/Guid.h"
#include "Include/InterfaceIds.h"
#include "Platform/Random.h"

class cISimHost;

class cIPlugin {
  public:
    cIPlugin() { std::snprintf(mName, sizeof mName, "%d", PluginNameNumber()); }
    // Copies every field but the interface table, the count and the name included.
    cIPlugin(const cIPlugin& other) { CopyFields(other); }
    cIPlugin& operator=(const cIPlugin& other) {
        if (this != &other) CopyFields(other);
        return *this;
    }

    // 1 and the object for an id it answers; the base answers nothing and leaves *out alone.
    // Never adds a reference: a caller that keeps the pointer calls AddRef itself.
    virtual int32_t QueryInterface(const GUID& id, void** out) {
        (void)id;
        (void)out;
        return 0;
    }
    virtual uint32_t AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Never below 0; the object destroys itself when the count reaches 0 (then answers 0).
    virtual uint32_t Release() {
        uint32_t count = mRefCount.load(std::memory_order_relaxed);
        while (count > 0 &&
               !mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                                std::memory_order_relaxed)) {
        }
        if (count <= 1) {
            delete this;
            return 0;
        }
        return count - 1;
    }
    virtual GUID GetGUID() { return mGUID; }
    virtual float GetVersion() { return mVersion; }
    // false: message not handled.
    virtual bool WinProc(uint32_t message, uint32_t value, void* pointer) {
        (void)message;
        (void)value;
        (void)pointer;
        return false;
    }
    virtual ~cIPlugin() = default;

    GUID mGUID = kNullGuid;
    // Atomic: objects are made on the load thread and used and released on the main thread.
    std::atomic<uint32_t> mRefCount = 1;
    float mVersion = 0.0f;
    // The plug-in loader keeps the handle of the module that made the object here; a
    // module handle is pointer-sized on this platform.
    uintptr_t mModuleHandle = 0;
    char mName[16] = {};
    cISimHost* mOwner = nullptr;

  protected:
    // The answer every concrete class gives: itself for one of `ids` (its own ids first,
    // IID_Plugin last), else null and 0.
    int32_t Answer(const GUID& id, void** out, std::initializer_list<GUID> ids) {
        for (const GUID& own : ids) {
            if (own == id) {
                if (out) *out = this;
                return 1;
            }
        }
        if (out) *out = nullptr;
        return 0;
    }

  private:
    static int PluginNameNumber() { return random_rand(); }
    void CopyFields(const cIPlugin& other) {
        mGUID = other.mGUID;
        mRefCount.store(other.mRefCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        mVersion = other.mVersion;
        mModuleHandle = other.mModuleHandle;
        std::memcpy(mName, other.mName, sizeof mName);
        mOwner = other.mOwner;
    }
};

// The one export of every plug-in module: the module's plug-in object (the same one on every
// call), or null when the host is null or does not answer.
using tGetPlugin = cIPlugin* (*)(cISimHost* host, const char* pluginFolder);
#define VANTOREL_EXPORT extern "C" __attribute__((visibility("default")))

// The module-wide folder text every plug-in keeps (256 characters with the terminator).
inline constexpr int kPluginFolderChars = 256;
