#pragma once
// The one engine lock. The main thread holds it for each engine frame; host operations
// reached from another thread (the plug-in load thread) take it before they touch engine
// modules, which keep no locks of their own. Recursive: a modal query runs frames inside a
// frame.
#include <mutex>

inline std::recursive_mutex& engine_lock() {
    static std::recursive_mutex lock;
    return lock;
}

// Holds the engine lock for a scope.
using cEngineLock = std::scoped_lock<std::recursive_mutex>;
#define ENGINE_LOCKED() cEngineLock engine_lock_guard_(engine_lock())
