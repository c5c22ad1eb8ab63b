#pragma once
// What the containers' finds and walks answer when they find nothing. Null cannot serve: it is a
// legal stored value.
#include <cstdint>

inline constexpr uint32_t kContainerEndKey = 0xE0FE0FE0u;

inline void* ContainerEnd() {
    return reinterpret_cast<void*>(uintptr_t{kContainerEndKey});
}
inline const char* ContainerEndText() {
    return static_cast<const char*>(ContainerEnd());
}
