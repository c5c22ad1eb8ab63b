#include "Platform/Kernel.h"
#include "Platform/Kernel/ModuleFile.h"
#include "Platform/Kernel/ModuleTrust.h"

#include "tests/support/SanitizerLogs.h"
#include "tests/support/TempDir.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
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
                    kernel_module_sums_text(
                        {"# the tree's modules", kernel_module_sums_line("Good.DLL", sum)}));
        ASSERT_EQ(kernel_module_trust_sums(mTemp.Path() / "MODULES.SUM"), "");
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
            EXPECT_NE(error.find(file.string() +
                                 ": changed since the build, or spoiled: its code or data differ "
                                 "from the module this tree was built with, so it is not loaded"),
                      std::string::npos)
                << error;
        }
        kernel_module_unload(module);
    }
}

// The sums file carries its own check: its own spoiling is named as its own, not blamed on a
// module, and the modules are then tried as when it is missing, so a sound one loads.
TEST_F(KernelModuleTrust, ASpoiledSumsFileIsNamedAndTheModulesAreTriedAsWithoutIt) {
    ASSERT_NO_FATAL_FAILURE(SumsOfGood());
    const std::filesystem::path sums = mTemp.Path() / "MODULES.SUM";
    std::ifstream in(sums, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::string digit = written;
    const size_t line = digit.find("Good.DLL") - 1;        // the space before the path
    digit[line - 1] = digit[line - 1] == '0' ? '1' : '0';  // the build id's last digit
    std::string first = written;
    first[0] = first[0] == '0' ? '1' : '0';  // the sum's first digit
    std::mt19937 random(11);
    std::string noise(written.size(), '\0');
    for (char& c : noise) c = char(random());
    const struct {
        const char* why;
        std::optional<std::string> bytes;  // none: deleted
        const char* said;
    } kCases[] = {
        {"as written", written, ""},
        {"a digit of a module's line changed", digit, "spoiled (its own check does not match"},
        {"a sum's first digit changed", first, "spoiled (its own check does not match"},
        {"its check cut off", written.substr(0, written.rfind("check")),
         "spoiled (its own check, the last line, is not there)"},
        {"emptied", std::string(), "empty"},
        {"noise", noise, "spoiled ("},
        {"deleted", std::nullopt, "missing"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove(sums);
        if (c.bytes) mTemp.Write("MODULES.SUM", *c.bytes);
        const std::string problem = kernel_module_trust_sums(sums);
        if (!*c.said) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind(c.said, 0), 0u) << problem;
            EXPECT_NE(problem.find("every module is tried in a trial run"), std::string::npos)
                << problem;
        }
        std::string error;
        sKernelModule* good = kernel_module_load(mTemp.Path() / "Good.DLL", &error);
        EXPECT_NE(good, nullptr) << error;
        kernel_module_unload(good);
        error.clear();
        EXPECT_EQ(kernel_module_load(KERNEL_TEST_FAULT_MODULE, &error), nullptr);
        EXPECT_NE(error.find("loading it on trial ended in a segmentation fault"),
                  std::string::npos)
            << error;
        kernel_module_trials_end();
    }
}

// A packager's new run path rewrites only what the system loader links by: the module the
// build made is tried, loads, and is named as changed; one whose code differs is still refused
// (the case above).
TEST_F(KernelModuleTrust, AModuleWithANewRunPathLoadsAndIsNamedAsChanged) {
    ASSERT_NO_FATAL_FAILURE(SumsOfGood());
    const std::filesystem::path good = mTemp.Path() / "Good.DLL";
    for (const char* runPath : {"$ORIGIN/../lib/a/folder/far/longer/than/the/one/it/had", "/x"}) {
        SCOPED_TRACE(runPath);
        std::filesystem::remove(good);
        mTemp.Write("Good.DLL", ModuleBytes());
        const std::string command =
            std::string("patchelf --set-rpath '") + runPath + "' '" + good.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        sKernelModuleSum sum;
        ASSERT_TRUE(kernel_module_sum(good, &sum));
        std::string error;
        std::vector<sKernelModuleNote> notes;
        sKernelModule* module = kernel_module_load(good, &error, &notes);
        EXPECT_NE(module, nullptr) << error;
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].file, good);
        EXPECT_EQ(notes[0].text.rfind("changed since the build, or spoiled (", 0), 0u)
            << notes[0].text;
        kernel_module_unload(module);
        kernel_module_trials_end();
    }
}

// KernelTestTrial's lines, run with these words before it (the dynamic loader, or nothing).
std::vector<std::string> TrialLines(const std::vector<std::string>& words, int* exitCode,
                                    const std::filesystem::path& out) {
    sKernelStartOptions options;
    options.outputFile = out;
    std::string error;
    const int pid = kernel_process_start(words, options, &error);
    EXPECT_GT(pid, 0) << error;
    *exitCode = -1;
    EXPECT_TRUE(kernel_process_wait(pid, 60000, exitCode));
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The dynamic loader this system runs programs through (the test's own interpreter).
std::string DynamicLoader() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_INTERP) return std::string(bytes.c_str() + segment.p_offset);
    }
    return "";
}

// Started through the dynamic loader, the program's image is the loader: the trial is still the
// program, so a module that faults is refused by its fault every time, never mapped into the
// program itself, and a sound one loads.
TEST_F(KernelModuleFiles, TheTrialIsTheProgramWhenItRunsThroughTheDynamicLoader) {
    const std::string loader = DynamicLoader();
    ASSERT_FALSE(loader.empty());
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        int code = -1;
        const std::vector<std::string> lines =
            TrialLines({loader, KERNEL_TEST_TRIAL, (mTemp.Path() / "MODULES.SUM").string(),
                        KERNEL_TEST_FAULT_MODULE, KERNEL_TEST_MODULE},
                       &code, mTemp.Path() / "out.txt");
        EXPECT_EQ(code, 0) << "the program itself ended by the module";
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].rfind("sums: missing", 0), 0u) << lines[0];
        EXPECT_NE(lines[1].find("loading it on trial ended in a segmentation fault"),
                  std::string::npos)
            << lines[1];
        EXPECT_EQ(lines[2], "loaded");
    }
}

// With no trial to be had (here the program's file is gone), that is said once, and no module
// the sums do not vouch for is mapped: the one that faults never reaches the program.
TEST_F(KernelModuleFiles, WithNoTrialToBeHadThatIsSaidOnceAndTheModulesAreRefused) {
    const std::filesystem::path copy = mTemp.Path() / "KernelTestTrialCopy";
    std::filesystem::copy_file(KERNEL_TEST_TRIAL, copy);
    int code = -1;
    const std::vector<std::string> lines =
        TrialLines({copy.string(), "--remove-self", (mTemp.Path() / "MODULES.SUM").string(),
                    KERNEL_TEST_FAULT_MODULE, KERNEL_TEST_MODULE},
                   &code, mTemp.Path() / "out.txt");
    EXPECT_EQ(code, 0) << "the program itself ended by the module";
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find(": no trial run can be had ("), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(std::string(KERNEL_TEST_FAULT_MODULE) +
                            ": not loaded: it could not be tried first in a trial run"),
              std::string::npos)
        << lines[2];
    EXPECT_NE(
        lines[3].find(std::string(KERNEL_TEST_MODULE) + ": not loaded: it could not be tried"),
        std::string::npos)
        << lines[3];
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
