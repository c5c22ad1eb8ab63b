#include "Platform/Kernel.h"
#include "Platform/Kernel/ModuleFile.h"
#include "Platform/Kernel/ModuleTrust.h"

#include "tests/support/SanitizerLogs.h"
#include "tests/support/TempDir.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

namespace {

#if defined(__x86_64__)
constexpr uint16_t kThisMachineForTests = EM_X86_64;
#else
constexpr uint16_t kThisMachineForTests = EM_AARCH64;
#endif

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

// The test module's bytes with its code segment (what the loader maps to run) overwritten.
std::string WithCodeSpoiled(const std::string& bytes, bool random) {
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::string spoiled = bytes;
    std::mt19937 noise(5);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        for (uint64_t at = segment.p_offset; at < segment.p_offset + segment.p_filesz; ++at)
            spoiled[at] = random ? char(noise()) : '\0';
    }
    EXPECT_NE(spoiled, bytes) << "no code segment";
    return spoiled;
}

// Modules checked against the sums of a tree: a module as built loads, also stripped (its
// section table moved); one whose code is zeros or noise is refused by name, never mapped; one
// the sums do not know is tried in a trial process first, and refused when it ends that process.
class KernelModuleTrust : public TempDirTest {
  protected:
    ~KernelModuleTrust() override {
        kernel_module_trials_end();
        kernel_module_trust_sums({});
    }
    std::string ModuleBytes() const {
        std::ifstream in(KERNEL_TEST_MODULE, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The sums of a tree holding the test module as Good.DLL.
    void SumsOfGood() {
        const std::filesystem::path good = mTemp.Write("Good.DLL", ModuleBytes());
        sKernelModuleSum sum;
        ASSERT_TRUE(kernel_module_sum(good, &sum));
        mTemp.Write("MODULES.SUM",
                    "# the tree's modules\n" + kernel_module_sums_line("Good.DLL", sum) + "\n");
        kernel_module_trust_sums(mTemp.Path() / "MODULES.SUM");
    }
};

TEST_F(KernelModuleTrust, AModuleAsBuiltLoadsAndASpoiledOneIsRefusedByName) {
    ASSERT_NO_FATAL_FAILURE(SumsOfGood());
    const std::string bytes = ModuleBytes();
    std::string stripped = bytes;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    header.e_shoff = 0;
    header.e_shnum = header.e_shstrndx = 0;
    std::memcpy(stripped.data(), &header, sizeof header);
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
    } kCases[] = {
        {"as built", bytes, true},
        {"stripped", stripped, true},
        {"code of zeros", WithCodeSpoiled(bytes, false), false},
        {"code of random bytes", WithCodeSpoiled(bytes, true), false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mTemp.Path() / "Good.DLL");  // a new file: no mapping reused
        const std::filesystem::path file = mTemp.Write("Good.DLL", c.bytes);
        std::string error;
        sKernelModule* module = kernel_module_load(file, &error);
        EXPECT_EQ(module != nullptr, c.loads) << error;
        if (!c.loads) {
            EXPECT_NE(error.find(file.string() + ": spoiled (what is loaded of it differs from "
                                                 "the module this tree was built with"),
                      std::string::npos)
                << error;
        }
        kernel_module_unload(module);
    }
}

TEST_F(KernelModuleTrust, AModuleTheSumsDoNotKnowIsTriedApartFirst) {
    ASSERT_NO_FATAL_FAILURE(SumsOfGood());
    std::string error;
    sKernelModule* other = kernel_module_load(KERNEL_TEST_MODULE, &error);
    EXPECT_NE(other, nullptr) << "a modder's module that loads: " << error;
    kernel_module_unload(other);
    error.clear();
    EXPECT_EQ(kernel_module_load(KERNEL_TEST_FAULT_MODULE, &error), nullptr);
    EXPECT_NE(error.find(std::string(KERNEL_TEST_FAULT_MODULE) +
                         ": loading it on trial ended in a segmentation fault"),
              std::string::npos)
        << error;
    // Without sums nothing is tried: the module the sums knew loads as ever.
    kernel_module_trust_sums({});
    error.clear();
    sKernelModule* good = kernel_module_load(mTemp.Path() / "Good.DLL", &error);
    EXPECT_NE(good, nullptr) << error;
    kernel_module_unload(good);
}

// A module built for another machine, and a library its run path names that is a loop of
// links, are said as what they are, where the loader says "No such file" or "missing".
TEST_F(KernelModuleFiles, WhatIsWrongWithTheFileLookedAtIsSaid) {
    std::ifstream in(KERNEL_TEST_MODULE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    header.e_machine = EM_AARCH64 + EM_X86_64 - kThisMachineForTests;
    std::memcpy(bytes.data(), &header, sizeof header);
    const std::filesystem::path foreign = mTemp.Write("Foreign.DLL", bytes);
    std::string error;
    EXPECT_EQ(kernel_module_load(foreign, &error), nullptr);
    EXPECT_NE(error.find(foreign.string() + ": built for another kind of machine ("),
              std::string::npos)
        << error;

    const std::filesystem::path loop = mTemp.Path() / "Loop.DLL";
    std::filesystem::create_symlink("Loop.DLL", loop);
    error.clear();
    EXPECT_EQ(kernel_module_load(loop, &error), nullptr);
    EXPECT_NE(error.find("its name is a loop of symbolic links"), std::string::npos) << error;
}

TEST(KernelModule, BareNameIsNotLookedUpInTheLibraryPath) {
    // libc is on every library path; as a bare name it must be taken as a file here.
    std::string error;
    EXPECT_EQ(kernel_module_load("libc.so.6", &error), nullptr);
}

}  // namespace
