#pragma once
// What can be told of a module file before the system loader maps it (Module.cpp).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Why the file, or a library it needs from its own run path, cannot be mapped safely:
// "<whole path>: <why>"; empty when nothing is wrong as far as its headers show. With files,
// also the module and every library it needs from its own run path that the process has not
// mapped yet, libraries first (deepest first); none when there is a problem.
std::string kernel_module_file_problem(const std::filesystem::path& file,
                                       std::vector<std::filesystem::path>* files = nullptr);
// Every library the file needs, directly or through the libraries of its run path, that is
// found neither there nor among the system's: "<names> are missing (looked for in <folders>)",
// clauses joined by "; "; empty when none is missing.
std::string kernel_module_missing_libraries(const std::filesystem::path& file);
// A name that stands in its folder but leads to no file: "its name is a loop of symbolic
// links", or a link to a name that is not there. Empty when the name is not there at all, or
// leads to a file.
std::string kernel_module_link_problem(const std::filesystem::path& file);

// What the loader maps of a module file (its loadable segments, its first header without the
// section table's place, which stripping changes), summed, and the build id its linker gave it
// (hexadecimal; empty when it has none). The body is the sum of what it runs: the mapped
// sections without those the system loader links by (run path, needed names, symbols, notes),
// which a packager's tools rewrite; none when its section table cannot be read. False when the
// file is no module whose headers can be read.
struct sKernelModuleSum {
    uint64_t digest = 0;
    std::string buildId;
    uint64_t body = 0;
    bool hasBody = false;
};
bool kernel_module_sum(const std::filesystem::path& file, sKernelModuleSum* out);
// The same mixing over a run of bytes (the sums file's own check).
uint64_t kernel_sum_bytes(std::string_view bytes);
