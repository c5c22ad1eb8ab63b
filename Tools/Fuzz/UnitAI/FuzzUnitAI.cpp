// libFuzzer harness over the AI library's readers of outside bytes (see UnitAIFuzzBody.h).
#include "Tools/Fuzz/UnitAI/UnitAIFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unitai_fuzz::RunInput(data, size);
    return 0;
}
