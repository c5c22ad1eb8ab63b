// Loaded by the kernel layer's tests: one exported function with a known answer, and one that
// counts its calls in the module's own static (made anew by every fresh load).
extern "C" __attribute__((visibility("default"))) int kernel_test_answer() {
    return 42;
}

extern "C" __attribute__((visibility("default"))) int kernel_test_count() {
    static int calls = 0;
    return ++calls;
}
