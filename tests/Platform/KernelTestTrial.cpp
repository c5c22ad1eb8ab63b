// KernelTestTrial [--remove-self] <sums file> <module>...: loads each module as the program
// does once the run tree's sums are named, and prints one line for each ("loaded" or
// "refused: <why>"), and a line for each note ("note: <file>: <what>"). Run by KernelTest as
// a program of its own: through the dynamic loader, or with its own file gone.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Kernel.h"

int main(int argc, char** argv) {
    int at = 1;
    if (at < argc && std::strcmp(argv[at], "--remove-self") == 0) {
        std::filesystem::remove(kernel_program_path());
        ++at;
    }
    if (at >= argc) return 2;
    const std::string problem = kernel_module_trust_sums(argv[at++]);
    if (!problem.empty()) std::printf("sums: %s\n", problem.c_str());
    for (; at < argc; ++at) {
        std::string error;
        std::vector<sKernelModuleNote> notes;
        sKernelModule* module = kernel_module_load(argv[at], &error, &notes);
        for (const sKernelModuleNote& note : notes)
            std::printf("note: %s: %s\n", note.file.c_str(), note.text.c_str());
        if (module)
            std::printf("loaded\n");
        else
            std::printf("refused: %s\n", error.c_str());
        std::fflush(stdout);
    }
    kernel_module_trials_end();
    return 0;
}
