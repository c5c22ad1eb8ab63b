// MakeModuleSums <run tree>: writes the tree's module sums (SimHost/RunTree.h's file), one
// line for every plug-in module and shared library in it, so that SimHost can tell a module the
// build made from a spoiled copy of it. Exit status 1 when the file cannot be written.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Kernel/ModuleFile.h"
#include "Platform/Kernel/ModuleTrust.h"
#include "Platform/NoCase.h"
#include "SimHost/RunTree.h"

namespace {

namespace fs = std::filesystem;

bool IsModule(const fs::path& file) {
    const std::string name = file.filename().string();
    return (name.size() > 4 && nocase_equal(name.substr(name.size() - 4), ".DLL")) ||
           name.ends_with(".so") || name.find(".so.") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeModuleSums <run tree>\n");
        return 1;
    }
    const fs::path tree = argv[1];
    std::vector<std::string> lines;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(tree, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error) || !IsModule(it->path())) continue;
        sKernelModuleSum sum;
        if (!kernel_module_sum(it->path(), &sum)) continue;
        lines.push_back(
            kernel_module_sums_line(it->path().lexically_relative(tree).generic_string(), sum));
    }
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.rfind(' ')) < b.substr(b.rfind(' '));
    });
    // Written aside and moved into place, so a run never reads half a file.
    const fs::path file = tree / kModuleSumsFile;
    const fs::path aside = tree / (std::string(kModuleSumsFile) + ".new");
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        // The file carries its own check, so its own spoiling is told from a module's.
        out << kernel_module_sums_text(lines);
        if (!out) {
            std::fprintf(stderr, "MakeModuleSums: %s cannot be written\n", aside.c_str());
            return 1;
        }
    }
    fs::rename(aside, file, error);
    if (error) {
        std::fprintf(stderr, "MakeModuleSums: %s: %s\n", file.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
