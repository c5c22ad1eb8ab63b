// A modder's module whose own start-up never ends: the module check has it on trial when a quit
// request comes.
#include <unistd.h>

namespace {
__attribute__((constructor)) void NeverComesBack() {
    for (;;) pause();
}
}  // namespace
