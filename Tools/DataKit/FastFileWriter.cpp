/*
 * Collects named byte strings and lays them out as one archive in memory, then on disk. Add checks
 * and stores the members, Bytes computes the offsets and joins everything, and WriteTo saves what
 * Bytes returns. Both leave the members as they are, so more can be added and the archive built
 * again.
 */
#include "Tools/DataKit/FastFileWriter.h"

#include <fstream>

namespace {

constexpr size_t kNameBytes = 12;

// Stores the lowest byte first whatever the host's byte order: 76 becomes 4C 00 00 00. The four
// bytes must already exist in the string.
void PutU32(std::string* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Upper(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

bool cFastFileWriter::Add(const std::string& name, const std::string& bytes) {
    // A NUL is refused because unused name bytes are zero, so the name would seem to end there.
    if (name.empty() || name.size() > kNameBytes || name.find('\0') != std::string::npos)
        return false;
    std::string upper = Upper(name);
    for (const sMember& m : mMembers) {
        if (m.name == upper) return false;
    }
    mMembers.push_back({upper, bytes});
    return true;
}

std::string cFastFileWriter::Bytes() const {
    // Summed in 64 bits so that the size test below sees the true total and not a wrapped one.
    uint64_t headerLength = kHeaderBytes + kEntryBytes * uint64_t(mMembers.size());
    uint64_t total = headerLength;
    for (const sMember& m : mMembers) total += m.bytes.size();
    if (total > UINT32_MAX) return {};

    std::string out(static_cast<size_t>(headerLength), '\0');
    out.replace(0, 8, "FASTF101");
    PutU32(&out, 8, static_cast<uint32_t>(headerLength));
    PutU32(&out, 12, 0);  // flags: bit 0 would make the reader refuse the archive
    PutU32(&out, 20, 0);  // no directory entries to pass over
    PutU32(&out, 24, static_cast<uint32_t>(mMembers.size()));
    // Offsets count from the start of the archive. Two members of 10 and 5 bytes give a header of
    // 28 + 2 * 24 = 76, offsets 76 and 86, and 91 bytes in all.
    uint32_t offset = static_cast<uint32_t>(headerLength);
    for (size_t i = 0; i < mMembers.size(); ++i) {
        size_t at = kHeaderBytes + kEntryBytes * i;
        out.replace(at, mMembers[i].name.size(), mMembers[i].name);
        PutU32(&out, at + 12, offset);
        PutU32(&out, at + 16, static_cast<uint32_t>(mMembers[i].bytes.size()));
        offset += static_cast<uint32_t>(mMembers[i].bytes.size());
    }
    for (const sMember& m : mMembers) out += m.bytes;
    return out;
}

bool cFastFileWriter::WriteTo(const std::filesystem::path& folder) const {
    std::string bytes = Bytes();
    // Even an archive without members has its 28-byte header, so empty can only mean too large.
    if (bytes.empty()) return false;
    std::ofstream file(folder / kFileName, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
