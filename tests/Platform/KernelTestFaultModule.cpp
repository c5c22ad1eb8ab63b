// Loaded by the kernel layer's tests as a module whose own start-up code faults, as a spoiled
// module's does: only a trial process may load it.
#include <signal.h>

namespace {
__attribute__((constructor)) void FaultOnLoad() {
    raise(SIGSEGV);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int kernel_test_fault_answer() {
    return 7;
}
