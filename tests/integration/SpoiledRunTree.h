#pragma once
// A copy of the run tree to spoil: the bad-data runs start SimHost on it with one file missing
// or broken, never touching the build's own run tree.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new file in place of the copy's: removed first, so a copy that was a link to the build's
// tree is never written through.
inline void Replace(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary) << bytes;
}

inline void CutTo(const std::filesystem::path& file, size_t bytes) {
    Replace(file, ReadAll(file).substr(0, bytes));
}

inline void CutInHalf(const std::filesystem::path& file) {
    CutTo(file, std::filesystem::file_size(file) / 2);
}

// The bytes of a file from `from` on made zeros, its size kept: what an interrupted copy into
// reserved space leaves.
inline void ZerosFrom(const std::filesystem::path& file, size_t from) {
    const std::string bytes = ReadAll(file);
    Replace(file, bytes.substr(0, from) + std::string(bytes.size() - from, '\0'));
}

// The run tree's folders, colour files and module sums; the programs stay out.
inline void CopyRunTree(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path name = entry.path().filename();
        if (entry.is_directory()) {
            fs::copy(entry.path(), to / name, fs::copy_options::recursive);
        } else if (name == "MODULES.SUM") {
            fs::copy_file(entry.path(), to / name);
        } else if (name.string().rfind("COLS.", 0) == 0) {
            // Another run may be writing its inverse colour table: a copy that fails is made
            // again by the program.
            std::error_code ignored;
            fs::copy_file(entry.path(), to / name, ignored);
        }
    }
}
