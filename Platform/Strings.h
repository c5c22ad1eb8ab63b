#pragma once
// String tables kept in modules, in place of a module's string resources: a module publishes
// its table through one exported function, and a reader finds the loaded module by name and
// loads a text by id. A module that is not loaded has no texts.
#include <cstdint>
#include <string_view>

struct sKernelModule;

struct sStringResource {
    uint16_t id;
    const char* text;  // zero-terminated, 8-bit
};

struct sStringResourceTable {
    const sStringResource* entries;  // ascending ids, each id once
    uint32_t count;
};

// The function a module exports (extern "C", default visibility) to publish its table:
//   VANTOREL_EXPORT const sStringResourceTable* StringResources();
inline constexpr const char* kStringResourcesSymbol = "StringResources";
using tStringResources = const sStringResourceTable* (*)();

// The loaded module whose file name without extension is name (case ignored); null when none.
// Adds no reference: look it up again rather than keep it, since its loader may unload it.
sKernelModule* strings_find_module(std::string_view name);

// Copies the text of id into buffer, at most capacity - 1 characters and a zero, and returns
// the number of characters copied. 0, with buffer empty when capacity allows, when the module
// is null, publishes no table or has no text for id (ids are 16-bit: others have none).
int strings_load(sKernelModule* module, int64_t id, char* buffer, int capacity);
