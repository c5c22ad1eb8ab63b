// A program that gives its build's sanitizer one certain report and ends normally: a lost
// allocation for the leak checker, a mutex unlocked that nobody locked for the race checker.
#include <pthread.h>

#include <cstdlib>

namespace {
void* volatile held;
}

int main() {
#if defined(VANTOREL_TSAN)
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_unlock(&lock);
#else
    held = std::malloc(64);
    held = nullptr;
#endif
    return 0;
}
