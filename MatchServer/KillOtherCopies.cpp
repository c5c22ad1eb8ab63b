/*
 * Picks the processes running the same program file under the same user from a list, then ends
 * them one by one, counting those that ended.
 */
#include "MatchServer/KillOtherCopies.h"

std::vector<int> OtherCopies(const std::vector<sKernelProcess>& running, int ownPid,
                             const std::filesystem::path& ownPath, uint32_t ownUserId) {
    std::vector<int> copies;
    // A relative or missing path of our own would match strangers.
    if (!ownPath.is_absolute()) return copies;
    for (const sKernelProcess& process : running) {
        // Widened to int64_t, our own id is never negative, so a negative userId matches nobody.
        if (process.pid == ownPid || process.userId != int64_t(ownUserId)) continue;
        // Compared as text: "/a/./b" does not match "/a/b".
        if (!process.exe.is_absolute() || process.exe.native() != ownPath.native()) continue;
        copies.push_back(process.pid);
    }
    return copies;
}

int KillOtherCopies() {
    std::filesystem::path own = kernel_program_path();
    if (own.empty()) return 0;
    int ended = 0;
    for (int pid : OtherCopies(kernel_process_list(own.filename().string()), kernel_process_id(),
                               own, kernel_user_id()))
        if (kernel_process_end(pid)) ++ended;
    return ended;
}
