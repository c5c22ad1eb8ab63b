/*
 * Claims a randomly numbered folder under the system's temporary path, reads and writes files
 * below it in binary so bytes stay unchanged, and deletes the whole tree at the end.
 */
#include "tests/support/TempDir.h"

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

cTempDir::cTempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("vantorel-test-" + std::to_string(rd()));
        std::error_code ec;
        // False when the name already exists, so a folder is never shared; another number is
        // tried, up to 100 times.
        if (fs::create_directory(p, ec)) {
            mPath = p;
            return;
        }
    }
    ADD_FAILURE() << "could not make a temporary folder";
}

cTempDir::~cTempDir() {
    std::error_code ec;
    if (!mPath.empty()) fs::remove_all(mPath, ec);
}

fs::path cTempDir::Write(const std::string& relative, const std::string& bytes) const {
    fs::path p = mPath / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
}

std::string cTempDir::Read(const std::string& relative) const {
    std::ifstream in(mPath / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
