/*
 * Looks up a text by id in the table that a loaded module publishes through an exported function.
 * The table is fetched anew on each load, so nothing of the module is kept between calls.
 */
#include "Platform/Strings.h"

#include <algorithm>
#include <cstring>

#include "Platform/Kernel.h"

sKernelModule* strings_find_module(std::string_view name) {
    return kernel_module_find_loaded(name);
}

int strings_load(sKernelModule* module, int64_t id, char* buffer, int capacity) {
    if (buffer && capacity > 0) buffer[0] = '\0';
    if (!module || !buffer || capacity <= 0 || id < 0 || id > 0xFFFF) return 0;
    auto publish = reinterpret_cast<tStringResources>(
        kernel_module_symbol(module, kStringResourcesSymbol, nullptr));
    if (!publish) return 0;
    const sStringResourceTable* table = publish();
    if (!table || !table->entries) return 0;
    const sStringResource* end = table->entries + table->count;
    // The binary search relies on ascending ids. With ids 3, 7 and 9, key 8 lands on 9, hence the
    // equality check below.
    const sStringResource* found =
        std::lower_bound(table->entries, end, id,
                         [](const sStringResource& entry, int64_t key) { return entry.id < key; });
    if (found == end || found->id != id || !found->text) return 0;
    // Capacity 5 and "Hello!" give 4 characters plus the zero.
    size_t length = std::min(std::strlen(found->text), size_t(capacity - 1));
    std::memcpy(buffer, found->text, length);
    buffer[length] = '\0';
    return int(length);
}
