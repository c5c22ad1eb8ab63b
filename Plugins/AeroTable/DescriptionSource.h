#pragma once
// Where the table model's files come from: the aircraft's folder on disk, or memory for tests
// and the fuzz harness. Names come from data files, so a name that would leave the folder is
// not found; names are matched without regard to case.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "Platform/Paths.h"

// Files bigger than this are not description files; refusing them bounds the memory a bad
// folder can take.
inline constexpr size_t kMaxDescriptionFileBytes = 4u << 20;

class cDescriptionSource {
  public:
    virtual ~cDescriptionSource() = default;
    // The whole file; false when it does not exist or cannot be read.
    virtual bool Read(std::string_view name, std::string* out) = 0;
    // Creates or replaces a file; false when it cannot be written whole.
    virtual bool Write(std::string_view name, const void* bytes, size_t size) = 0;
    // The file as a message names it.
    virtual std::string Where(std::string_view name) const { return std::string(name); }
    // Why a file that stands in the folder in some form (a folder, a named pipe, a link that
    // leads nowhere or in a loop, a file that cannot be opened) cannot be read; "" when there
    // is no such entry or it reads.
    virtual std::string Unreadable(std::string_view name) {
        (void)name;
        return "";
    }
};

class cFolderSource : public cDescriptionSource {
  public:
    explicit cFolderSource(std::filesystem::path folder) : mFolder(std::move(folder)) {}
    bool Read(std::string_view name, std::string* out) override;
    bool Write(std::string_view name, const void* bytes, size_t size) override;
    std::string Where(std::string_view name) const override {
        return paths_display((mFolder / std::string(name)).string());
    }
    std::string Unreadable(std::string_view name) override;

  private:
    std::filesystem::path mFolder;
};

class cMemorySource : public cDescriptionSource {
  public:
    void Put(std::string_view name, std::string bytes);
    bool Read(std::string_view name, std::string* out) override;
    bool Write(std::string_view name, const void* bytes, size_t size) override;
    bool Has(std::string_view name) const;
    void Remove(std::string_view name);
    // The name stands there but cannot be read, for the reason given.
    void PutUnreadable(std::string_view name, std::string why);
    std::string Unreadable(std::string_view name) override;
    bool mFailWrites = false;

  private:
    static std::string Key(std::string_view name);
    std::map<std::string, std::string> mFiles;
    std::map<std::string, std::string> mUnreadable;
};
