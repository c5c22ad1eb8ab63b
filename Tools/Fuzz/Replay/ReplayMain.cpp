// Runs every file of a fuzz corpus folder through the harness's entry point, as libFuzzer would,
// with the ordinary compiler. A crash, a trap or a sanitizer report fails the test; the file being
// run is printed first so the failing input is named.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    if (error || files.empty()) {
        std::fprintf(stderr, "no corpus in %s\n", argv[1]);
        return 1;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::printf("%s\n", file.filename().c_str());
        std::fflush(stdout);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // A heap copy of exactly the input's size, so a read past its end is caught by ASan.
        std::vector<uint8_t> copy(bytes);
        static const uint8_t kNone = 0;
        LLVMFuzzerTestOneInput(copy.empty() ? &kNone : copy.data(), copy.size());
    }
    std::printf("%zu inputs\n", files.size());
    return 0;
}
