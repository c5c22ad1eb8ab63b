#pragma once
// Whether a module file may be mapped into this process: the headers' check (ModuleFile.h)
// sees only sizes, and a module of the right size whose loaded part is zeros or random bytes
// (an interrupted copy into reserved space) ends the process inside the system loader or at the
// first call into it. So each module, and each library it needs from its own run path, is
// compared with the sums the build wrote into the run tree. One the build made (same build id)
// whose code or data differ is refused; one whose linking headers alone differ (a packager's
// run path) is tried first. A module the sums do not know (a modder's, or any when the sums are
// missing or spoiled) is first loaded by a trial process: one that ends that process is refused
// by name, and so is each when no trial process can be had.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Kernel.h"
#include "Platform/Kernel/ModuleFile.h"

// The run tree's sums, one line a module: "<digest, 16 hexadecimal digits> <body digest, or ->
// <build id, or -> <path from the sums file's folder, '/' between folders>", and last the file's
// own check: "check <16 hexadecimal digits>", the sum of every byte before that line. Lines
// that are not of the module form are passed over; at most kKernelMaxSums lines are taken.
inline constexpr size_t kKernelMaxSums = 4096;
inline constexpr uint64_t kKernelMaxSumsBytes = 1 << 20;
using tKernelModuleSums = std::map<std::string, sKernelModuleSum>;  // by path
// False, with why in words, when the text is not as the build wrote it: empty, without its
// check, or with a check that does not match what it holds (a changed digit, noise).
bool kernel_module_sums_parse(std::string_view text, tKernelModuleSums* sums, std::string* why);
std::string kernel_module_sums_line(const std::string& path, const sKernelModuleSum& sum);
// The whole file: the lines, each ended by a line break, then the check.
std::string kernel_module_sums_text(const std::vector<std::string>& lines);

// "<whole path>: <why>" for the first of a module's files (kernel_module_file_problem's list:
// its libraries, then itself) that may not be mapped; empty when each is as built, or came
// through its trial. Nothing is checked until kernel_module_trust_sums has named the sums file.
// What is worth saying of files that may be mapped all the same goes into notes.
std::string kernel_module_trust_problem(const std::vector<std::filesystem::path>& files,
                                        std::vector<sKernelModuleNote>* notes);

// Run in the trial process before anything else of the program: says it is ready, then loads
// the modules it is sent and says after each that it came back. Returns at once in any other
// process.
void kernel_module_trial_serve();
