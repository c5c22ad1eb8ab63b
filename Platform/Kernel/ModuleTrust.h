#pragma once
// Whether a module file may be mapped into this process: the headers' check (ModuleFile.h)
// sees only sizes, and a module of the right size whose loaded part is zeros or random bytes
// (an interrupted copy into reserved space) ends the process inside the system loader or at the
// first call into it. So each module, and each library it needs from its own run path, is
// compared with the sums the build wrote into the run tree; one the build made (same build id)
// that differs is spoiled. A module the sums do not know (a modder's, or any when the sums are
// missing) is first loaded by a trial process: one that ends that process is refused by name.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Kernel/ModuleFile.h"

// The run tree's sums, one line a module: "<digest, 16 hexadecimal digits> <build id, or ->
// <path from the sums file's folder, '/' between folders>". Lines that are not of that form
// are passed over; at most kKernelMaxSums lines are taken.
inline constexpr size_t kKernelMaxSums = 4096;
inline constexpr uint64_t kKernelMaxSumsBytes = 1 << 20;
using tKernelModuleSums = std::map<std::string, sKernelModuleSum>;  // by path
tKernelModuleSums kernel_module_sums_parse(std::string_view text);
std::string kernel_module_sums_line(const std::string& path, const sKernelModuleSum& sum);

// "<whole path>: <why>" for the first of a module's files (kernel_module_file_problem's list:
// its libraries, then itself) that may not be mapped; empty when each is as built, or came
// through its trial. Nothing is checked until kernel_module_trust_sums has named the sums file.
std::string kernel_module_trust_problem(const std::vector<std::filesystem::path>& files);

// Run in the trial process before anything else of the program: loads the modules it is sent
// and says after each that it came back. Returns at once in any other process.
void kernel_module_trial_serve();
