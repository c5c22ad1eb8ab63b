// Ends every process named like itself; exits 0 when it was spared and found itself listed.
#include "Platform/Kernel.h"

#include <unistd.h>

int main() {
    std::string self = kernel_program_path().filename().string();
    bool listed = false;
    for (const sKernelProcess& p : kernel_process_list(self)) listed = listed || p.pid == getpid();
    if (!listed) return 1;
    if (kernel_process_end_by_name(self) != 0) return 2;
    return 0;
}
