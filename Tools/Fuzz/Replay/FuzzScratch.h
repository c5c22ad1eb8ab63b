#pragma once
// A temporary folder of the fuzz process's own, for harnesses whose readers take a file by name:
// each input is written there and read back. Removed when the process ends normally.
#include <sys/stat.h>
#include <unistd.h>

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
        if (PlaceOdd(name, data, size)) return;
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
    // The check of the run tree's readers asks, through VANTOREL_FUZZ_PLACE="<kind>:<name>",
    // for something other than a file of these bytes where the harness writes `name`: "folder",
    // "fifo" (a named pipe), or "sparse" (the bytes, then a hole to a gigabyte).
    bool PlaceOdd(const std::string& name, const uint8_t* data, size_t size) const {
        const char* place = std::getenv("VANTOREL_FUZZ_PLACE");
        if (!place) return false;
        const std::string text = place;
        const size_t colon = text.find(':');
        if (colon == std::string::npos || text.substr(colon + 1) != name) return false;
        const std::string kind = text.substr(0, colon);
        const std::filesystem::path file = mPath / name;
        std::error_code ignored;
        std::filesystem::remove_all(file, ignored);
        std::filesystem::create_directories(file.parent_path(), ignored);
        if (kind == "folder") return std::filesystem::create_directory(file, ignored);
        if (kind == "fifo") return ::mkfifo(file.c_str(), 0600) == 0;
        if (kind != "sparse") return false;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }
        return ::truncate(file.c_str(), off_t(1) << 30) == 0;
    }

    std::filesystem::path mPath;
};

inline void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace fuzz
