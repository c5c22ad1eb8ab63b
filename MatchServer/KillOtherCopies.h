#pragma once
// One server per program file: a new copy ends the copies already running from the same file.
// Only processes of the same user are touched, and only those whose program file is exactly
// ours (a copy elsewhere, or a program that merely shares the name, is left alone).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Platform/Kernel.h"

// The process ids among `running` that are other copies of the program at ownPath.
std::vector<int> OtherCopies(const std::vector<sKernelProcess>& running, int ownPid,
                             const std::filesystem::path& ownPath, uint32_t ownUserId);

// Ends every other copy of this program; how many were ended.
int KillOtherCopies();
