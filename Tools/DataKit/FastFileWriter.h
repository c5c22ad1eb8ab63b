#pragma once
// Builds "FASTFILE.DAT" archives as the engine's file layer reads them: the "FASTF101"
// header, one 24-byte directory entry per member, then the members' bytes in the order added.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class cFastFileWriter {
  public:
    // False when the name is empty, longer than 12 characters, or added already (names are
    // stored upper-cased, so "a.txt" and "A.TXT" are the same member).
    bool Add(const std::string& name, const std::string& bytes);

    // The whole archive; empty when it would not fit the format's 32-bit offsets.
    std::string Bytes() const;
    // Writes folder/FASTFILE.DAT; false when it could not be written.
    bool WriteTo(const std::filesystem::path& folder) const;

    static constexpr const char* kFileName = "FASTFILE.DAT";
    static constexpr size_t kHeaderBytes = 28;
    static constexpr size_t kEntryBytes = 24;

  private:
    struct sMember {
        std::string name;
        std::string bytes;
    };
    std::vector<sMember> mMembers;
};
