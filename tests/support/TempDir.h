#pragma once
// A fresh temporary folder per test, removed afterwards. Tests give paths relative to it
// explicitly: nothing changes the process's working folder.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class cTempDir {
  public:
    cTempDir();
    ~cTempDir();
    cTempDir(const cTempDir&) = delete;
    cTempDir& operator=(const cTempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // Writes a file (creating its folders) below the temporary folder; returns its full path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;

  private:
    std::filesystem::path mPath;
};

// Fixture form: each test gets its own folder in mTemp.
class TempDirTest : public ::testing::Test {
  protected:
    cTempDir mTemp;
};
