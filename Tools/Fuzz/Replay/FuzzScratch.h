#pragma once
// A temporary folder of the fuzz process's own, for harnesses whose readers take a file by name:
// each input is written there and read back. Removed when the process ends normally.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

class cScratch {
  public:
    cScratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantorel-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        mPath = pattern;
    }
    ~cScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    cScratch(const cScratch&) = delete;
    cScratch& operator=(const cScratch&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    void Write(const std::string& name, const uint8_t* data, size_t size) const {
        std::ofstream out(mPath / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    // The same bytes in the coded text form: the marker 0, then each byte shifted by its
    // position in the file (the text's first byte stands at position 1).
    void WriteCoded(const std::string& name, const uint8_t* data, size_t size) const {
        std::string coded(size + 1, '\0');
        for (size_t i = 0; i < size; ++i) coded[i + 1] = char(uint8_t(data[i] + i + 1));
        Write(name, reinterpret_cast<const uint8_t*>(coded.data()), coded.size());
    }

  private:
    std::filesystem::path mPath;
};

inline void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace fuzz
