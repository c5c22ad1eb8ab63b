// libFuzzer harness over the networker's message dispatch and its handlers.
#include <cstddef>
#include <cstdint>

#include "Tools/Fuzz/NetDispatch/NetDispatchFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetDispatchFuzzOne(data, size);
    return 0;
}
