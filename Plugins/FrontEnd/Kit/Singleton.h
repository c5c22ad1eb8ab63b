#pragma once
// The front end's process-wide managers: made once by the front-end service, reached only
// through Instance / GetInstance, and destroyed by it. Every caller fetches the instance anew
// and treats its absence as a failure.
#include <new>

template <class tManager>
class cSingleton {
  public:
    static bool CreateInstance() {  // false when the instance exists already
        if (sInstance) return false;
        sInstance = new (std::nothrow) tManager();
        return sInstance != nullptr;
    }
    static void DestroyInstance() {
        delete sInstance;
        sInstance = nullptr;
    }
    static tManager* Instance() { return sInstance; }  // null when none
    static bool GetInstance(tManager** out) {
        if (out) *out = sInstance;
        return sInstance != nullptr;
    }

  protected:
    cSingleton() = default;
    ~cSingleton() = default;

  private:
    static inline tManager* sInstance = nullptr;
};
