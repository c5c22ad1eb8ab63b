// The module-file check: the bytes become a module file beside a library folder of the same
// bytes, which its run path may lead to, and every reading runs over them: the headers, the
// libraries, the sum of the loaded part, and the same bytes read as a tree's sums file. Nothing
// is loaded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Kernel/ModuleFile.h"
#include "Platform/Kernel/ModuleTrust.h"

namespace {

void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::current_path(error) / "module";
    fs::create_directories(folder / "lib", error);
    WriteFile(folder / "Fuzz.DLL", data, size);
    // A library by the name the seeds need, so the walk goes on into it.
    WriteFile(folder / "lib" / "libX.so", data, size);
    std::vector<fs::path> files;
    kernel_module_file_problem(folder / "Fuzz.DLL", &files);
    kernel_module_missing_libraries(folder / "Fuzz.DLL");
    sKernelModuleSum sum;
    kernel_module_sum(folder / "Fuzz.DLL", &sum);
    tKernelModuleSums sums;
    std::string why;
    kernel_module_sums_parse(std::string_view(reinterpret_cast<const char*>(data), size), &sums,
                             &why);
    return 0;
}
