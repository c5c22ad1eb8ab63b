// libFuzzer harness over the table flight model's description readers.
#include <cstddef>
#include <cstdint>

#include "Tools/Fuzz/AeroTable/AeroTableFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AeroTableFuzzOne(data, size);
    return 0;
}
