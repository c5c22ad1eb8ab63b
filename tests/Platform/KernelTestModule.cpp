// Loaded by the kernel layer's tests: one exported function with a known answer.
extern "C" __attribute__((visibility("default"))) int kernel_test_answer() {
    return 42;
}
