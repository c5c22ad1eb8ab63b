#pragma once
// What can be told of a module file before the system loader maps it (Module.cpp).
#include <filesystem>
#include <string>

// Why the file, or a library it needs from its own run path, cannot be mapped safely:
// "<whole path>: <why>"; empty when nothing is wrong as far as its headers show.
std::string kernel_module_file_problem(const std::filesystem::path& file);
// Every library the file needs, directly or through the libraries of its run path, that is
// found neither there nor among the system's: "<names> are missing (looked for in <folders>)",
// clauses joined by "; "; empty when none is missing.
std::string kernel_module_missing_libraries(const std::filesystem::path& file);
