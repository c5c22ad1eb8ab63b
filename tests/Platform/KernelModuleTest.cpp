#include "Platform/Kernel.h"

#include "tests/support/SanitizerLogs.h"
#include "tests/support/TempDir.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

using tAnswer = int (*)();

TEST(KernelModule, LoadsCallsAndFindsByName) {
    std::string error;
    sKernelModule* module = kernel_module_load(KERNEL_TEST_MODULE, &error);
    ASSERT_NE(module, nullptr) << error;
    auto answer =
        reinterpret_cast<tAnswer>(kernel_module_symbol(module, "kernel_test_answer", &error));
    ASSERT_NE(answer, nullptr) << error;
    EXPECT_EQ(answer(), 42);

    EXPECT_EQ(kernel_module_find_loaded("kerneltestmodule"), module) << "by file name, any case";
    EXPECT_EQ(kernel_module_find_loaded("KernelTestModule.DLL"), nullptr) << "without extension";

    error.clear();
    EXPECT_EQ(kernel_module_symbol(module, "GetPlugin", &error), nullptr);
    EXPECT_NE(error.find("GetPlugin"), std::string::npos) << error;

    kernel_module_unload(module);
    EXPECT_EQ(kernel_module_find_loaded("KernelTestModule"), nullptr) << "gone once unloaded";
    kernel_module_unload(nullptr);
}

TEST(KernelModule, UnloadedModulesLoadAgainFreshAndStayMappedOnlyInSanitizerBuilds) {
    // A sanitizer's report at exit names the frames of a module only while it is mapped.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        sKernelModule* module = kernel_module_load(KERNEL_TEST_MODULE, &error);
        ASSERT_NE(module, nullptr) << error;
        auto count =
            reinterpret_cast<tAnswer>(kernel_module_symbol(module, "kernel_test_count", &error));
        ASSERT_NE(count, nullptr) << error;
        EXPECT_EQ(count(), 1) << "a load after an unload starts with fresh statics";
        EXPECT_EQ(count(), 2);
        kernel_module_unload(module);
        EXPECT_EQ(kernel_module_find_loaded("KernelTestModule"), nullptr);
        Dl_info info{};
        EXPECT_EQ(dladdr(reinterpret_cast<void*>(count), &info) != 0, kSanitizedRun);
    }
}

class KernelModuleFiles : public TempDirTest {};

TEST_F(KernelModuleFiles, FailuresCarryTheReason) {
    const struct {
        const char* why;
        std::filesystem::path file;
    } kCases[] = {
        {"missing file", mTemp.Path() / "Missing.DLL"},
        {"not a library", mTemp.Write("Notes.DLL", "plain text, not a module\n")},
        {"no file named", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::string error;
        EXPECT_EQ(kernel_module_load(c.file, &error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(kernel_module_load(c.file, nullptr), nullptr) << "the reason is optional";
    }
}

// An interrupted copy: the loader would map the file all the same, and the first touch of the
// part that is not there would end the process. It is refused by name instead, wherever the cut
// falls: inside what is mapped, or only in the tables at the file's end.
TEST_F(KernelModuleFiles, AModuleCutShortIsRefusedByNameBeforeItIsMapped) {
    std::ifstream in(KERNEL_TEST_MODULE, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4096u);
    for (size_t keep : {bytes.size() / 2, bytes.size() - 1, size_t(100)}) {
        SCOPED_TRACE(keep);
        const std::filesystem::path cut = mTemp.Write("Cut.DLL", bytes.substr(0, keep));
        std::string error;
        EXPECT_EQ(kernel_module_load(cut, &error), nullptr);
        EXPECT_NE(error.find(cut.string() + ": cut short (" + std::to_string(keep) + " bytes of"),
                  std::string::npos)
            << error;
    }
}

TEST(KernelModule, BareNameIsNotLookedUpInTheLibraryPath) {
    // libc is on every library path; as a bare name it must be taken as a file here.
    std::string error;
    EXPECT_EQ(kernel_module_load("libc.so.6", &error), nullptr);
}

}  // namespace
