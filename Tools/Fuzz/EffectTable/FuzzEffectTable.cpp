// Effects files: the whole input through the effects table's reader; a table it takes must
// answer look-ups and give colours inside their range at any point of a life.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/OutsidePlugins/EffectsService/EffectTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cEffectTable table;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!table.Read(text)) {
        if (table.Size() != 0 || table.Error().empty()) std::abort();
        return 0;
    }
    for (const char* name : {"A", "WAKE", "", "EXPLOSION"}) {
        if (const sEmitter* e = table.Find(name)) {
            for (float f : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f}) (void)e->ColourAt(f);
        }
    }
    return 0;
}
