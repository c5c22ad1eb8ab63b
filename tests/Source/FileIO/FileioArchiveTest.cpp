// Archive members read as files of their own, and damaged archives are refused without a
// read out of bounds (run under the address sanitizer to see the second).
#include <cstring>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "tests/Source/FileIO/FileioFixture.h"

namespace fs = std::filesystem;

namespace {

// Stores the lowest byte first, so 0x1234 becomes 34 12 00 00 whatever the machine's own byte
// order. Nothing is appended: all four bytes must already exist at that position.
void PutU32(std::string* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t GetU32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // The cast to unsigned char comes before the widening; a byte of 0x80 or more in a signed char
    // would otherwise set all the higher bits.
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// Two members whose bytes touch: a reader that runs past the first meets the second.
std::string TwoMembers() {
    cFastFileWriter writer;
    writer.Add("FIRST.TXT", "12");
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the 5 would become part of the escape.
    writer.Add("SECOND.TXT",
               "34\x1A"
               "5");
    return writer.Bytes();
}

// The tests change fields by position. In the header these are the header length at 8, flags at
// 12, the count of entries to pass over at 20 and the entry count at 24. Within an entry the name
// is at 0, the offset at 12 and the length at 16.
constexpr size_t kEntry0 = cFastFileWriter::kHeaderBytes;
constexpr size_t kEntry1 = kEntry0 + cFastFileWriter::kEntryBytes;

TEST_F(FileioTest, MemberReadsEndAtTheMembersEnd) {
    cFastFileWriter writer;
    writer.Add("A.BIN", "0123456789");
    writer.Add("B.BIN",
               "abc\x1A"
               "ef");
    writer.Add("N1.TXT", "12");
    writer.Add("N2.TXT", "34");
    mTemp.Write("Data/FASTFILE.DAT", writer.Bytes());
    sFolder* folder = Folder("Data");

    sFile* a = sfopen(folder, "A.BIN", "rb");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ReadAll(a), "0123456789");
    EXPECT_TRUE(sfeof(a));
    // Reading to the end must not be final: a seek makes the member readable again.
    ASSERT_TRUE(sfseek(a, 0, 0));
    char buffer[16] = {};
    EXPECT_FALSE(sfread(a, buffer, 1, 12));  // two bytes short: the next member is not read
    // The ten bytes that exist are delivered although the call reports failure. A read running on
    // into B.BIN would leave a and b in the last two places.
    EXPECT_EQ(std::string(buffer, 12), std::string("0123456789\0\0", 12));
    ASSERT_TRUE(sfseek(a, 0, 0));
    // Five times two is exactly the member's length, so a read that ends on the boundary counts as
    // complete.
    EXPECT_TRUE(sfread(a, buffer, 5, 2));
    sfclose(a);

    // Inside a member a byte 26 is an ordinary byte.
    sFile* b = sfopen(folder, "B.BIN", "rb");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ReadAll(b), std::string("abc\x1A"
                                      "ef"));
    sfclose(b);

    sFile* n1 = sfopen(folder, "N1.TXT", "rb");
    int32_t value = 0;
    // The digits of N2.TXT follow directly, so a scan that ignored the member's end would give
    // 1234.
    EXPECT_TRUE(sfscan_int(n1, &value));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(sfscan_int(n1, &value));
    sfclose(n1);
}

TEST_F(FileioTest, MemberSeeksAreRelativeToTheMember) {
    // The member under test sits between two others, so a seek before its start or past its end
    // would land on real bytes of a neighbour and not fail by luck.
    WriteArchive("Data", {{"A.BIN", "0123456789"}, {"B.BIN", "abcdef"}, {"C.BIN", "XYZ"}});
    sFolder* folder = Folder("Data");
    sFile* file = sfopen(folder, "B.BIN", "rb");
    ASSERT_NE(file, nullptr);
    // The rows form one sequence, each starting where the last sfgetc stopped. After the third row
    // reads d the position is 4; the refused seek to -1 leaves it there, so e comes next, and the
    // refused seek past the end then gives f. Position 6, just behind the last byte, is allowed
    // and reads as -1. Whence 0, 1 and 2 mean start, current position and end; 7 is refused.
    const struct {
        long offset;
        int whence;
        bool ok;
        int next;  // sfgetc after the seek
    } kSeeks[] = {
        {-4, 2, true, 'c'}, {0, 0, true, 'a'}, {2, 1, true, 'd'},  {-1, 0, false, 'e'},
        {1, 2, false, 'f'}, {6, 0, true, -1},  {-6, 2, true, 'a'}, {0, 7, false, 'b'},
    };
    for (const auto& s : kSeeks) {
        SCOPED_TRACE(testing::Message() << s.offset << " from " << s.whence);
        EXPECT_EQ(sfseek(file, s.offset, s.whence), s.ok);
        EXPECT_EQ(sfgetc(file), s.next);
    }
    sfclose(file);
}

// The 12-byte name field has no terminator when full; entries passed over are never found.
TEST_F(FileioTest, ArchiveDirectoryEdges) {
    cFastFileWriter writer;
    writer.Add("SKIPPED.TXT", "no");
    // Exactly twelve characters, so the name fills its field and no zero byte follows it.
    writer.Add("TWELVECHARS1", "full");
    std::string bytes = writer.Bytes();
    // One entry passed over plus one counted still makes two, so the directory keeps its size and
    // only the meaning of the first entry changes.
    PutU32(&bytes, 20, 1);  // the first entry becomes one to pass over
    PutU32(&bytes, 24, 1);
    mTemp.Write("Data/FASTFILE.DAT", bytes);
    sFolder* folder = Folder("Data");
    EXPECT_EQ(sfopen(folder, "SKIPPED.TXT", "rb"), nullptr);
    // Asked for in lower case although stored in capitals: the lookup ignores case.
    sFile* file = sfopen(folder, "twelvechars1", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), "full");
    sfclose(file);

    cFastFileWriter empty;
    mTemp.Write("Empty/FASTFILE.DAT", empty.Bytes());
    // An archive without members is valid: it opens with a count of 0 and is not refused like the
    // damaged ones.
    sFastfile* archive = sffopen_header((mTemp.Path() / "Empty/FASTFILE.DAT").string().c_str());
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->count, 0u);
}

TEST_F(FileioTest, DamagedArchivesAreRefused) {
    const std::string good = TwoMembers();
    // Returns a changed copy and leaves the good archive alone, so each case carries only its own
    // damage.
    auto with = [&](size_t at, uint32_t value) {
        std::string b = good;
        PutU32(&b, at, value);
        return b;
    };
    const struct {
        const char* why;
        std::string bytes;
    } kCases[] = {
        {"empty file", ""},
        {"magic only", good.substr(0, 8)},
        {"16 bytes", good.substr(0, 16)},
        {"fixed header cut", good.substr(0, 27)},
        {"directory cut", good.substr(0, kEntry1 + 10)},
        {"last member's bytes cut", good.substr(0, good.size() - 1)},
        {"wrong magic",
         [&] {
             std::string b = good;
             b[7] = '2';
             return b;
         }()},
        {"flags bit 0", with(12, 1)},
        {"header length past the end", with(8, static_cast<uint32_t>(good.size() + 1))},
        {"header length short of the directory", with(8, kEntry1 + 23)},
        {"header length below the fixed header", with(8, 20)},
        {"huge entry count", with(24, 0xFFFFFFFFu)},
        {"count one too many", with(24, 3)},
        {"huge skip count", with(20, 0x7FFFFFFFu)},
        {"skip and count wrap 32 bits",
         [&] {
             // 24 x 0xAAAAAAAB is 2 to the 36th plus 8, which leaves just 8 in 32 bits. A size
             // check done in 32 bits would find that this directory fits.
             std::string b = with(20, 0xAAAAAAABu);  // 24 x (S + N) wraps to a small number
             PutU32(&b, 24, 0);
             return b;
         }()},
        {"offset past the end", with(kEntry0 + 12, static_cast<uint32_t>(good.size() + 5))},
        {"length past the end", with(kEntry1 + 16, 100)},
        {"offset + length wraps 32 bits",
         [&] {
             // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which looks like an end well inside the file.
             // The bounds check has to add in a wider type or subtract.
             std::string b = with(kEntry1 + 12, 0xFFFFFFF0u);
             PutU32(&b, kEntry1 + 16, 0x20);
             return b;
         }()},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Each case gets a folder of its own because opened headers are cached by path text; a
        // reused path could answer with an earlier archive.
        std::string dir = "Bad" + std::to_string(n++);
        mTemp.Write(dir + "/FASTFILE.DAT", c.bytes);
        EXPECT_EQ(sffopen_header((mTemp.Path() / dir / "FASTFILE.DAT").string().c_str()), nullptr);
        sFolder* folder = Folder(dir.c_str());
        // The refusal must also hold through the ordinary open call: no member may be found in a
        // damaged archive, not even one whose own entry is intact.
        EXPECT_EQ(sfopen(folder, "FIRST.TXT", "rb"), nullptr);
        EXPECT_EQ(sfopen(folder, "SECOND.TXT", "rb"), nullptr);
    }
}

// Generated damage: whatever opens must stay inside the archive's bytes.
TEST_F(FileioTest, FuzzedArchivesNeverReadOutOfBounds) {
    const std::string good = TwoMembers();
    const size_t directoryEnd = kEntry1 + cFastFileWriter::kEntryBytes;
    // The fixed seed repeats the same damage on each run of a build, so a reported case number can
    // be run again.
    std::mt19937 random(20240611u);
    for (int k = 0; k < 48; ++k) {
        std::string bytes = good;
        switch (k % 4) {
            case 0:  // truncation anywhere
                // The new size is between 0 and one less than the original, so at least one byte
                // is lost.
                bytes.resize(random() % good.size());
                break;
            case 1:  // a few random bytes in the header and directory
                for (int i = 0; i < 1 + k % 3; ++i)
                    bytes[random() % directoryEnd] = static_cast<char>(random());
                break;
            case 2: {  // one number field set to an extreme or random value
                const size_t fields[] = {
                    8, 20, 24, kEntry0 + 12, kEntry0 + 16, kEntry1 + 12, kEntry1 + 16};
                const uint32_t values[] = {0,
                                           1,
                                           0x7FFFFFFFu,
                                           0xFFFFFFFFu,
                                           static_cast<uint32_t>(good.size()),
                                           static_cast<uint32_t>(random())};
                PutU32(&bytes, fields[random() % std::size(fields)],
                       values[random() % std::size(values)]);
                break;
            }
            case 3:  // names filled to the last byte with no terminator, plus a random field
                // Twelve bytes fill the name field exactly and stop short of the offset field
                // behind it.
                memset(&bytes[kEntry0], 'A', 12);
                memset(&bytes[kEntry1], 'B', 12);
                // A length from 0 to 63 may fit or may pass the end of the file, so both an opened
                // and a refused archive are possible here.
                PutU32(&bytes, kEntry0 + 16, static_cast<uint32_t>(random() % 64));
                break;
        }
        SCOPED_TRACE(testing::Message() << "case " << k);
        std::string dir = "Fuzz" + std::to_string(k);
        mTemp.Write(dir + "/FASTFILE.DAT", bytes);
        sFastfile* archive = sffopen_header((mTemp.Path() / dir / "FASTFILE.DAT").string().c_str());
        // Refusal is a good outcome too, and some damage is harmless; only an archive that opens
        // has bounds to check.
        if (archive) {
            for (uint32_t i = 0; i < archive->count; ++i) {
                const sFastfile_entry& e = archive->entries[i];
                // Added in 64 bits, so that an offset and length that wrap in 32 cannot pass this
                // check.
                EXPECT_LE(uint64_t(e.offset) + e.length, bytes.size());
                // The name in memory needs a terminator of its own, since the field in the file
                // may have none.
                EXPECT_LE(strlen(e.name), 12u);
            }
        }
        sFolder* folder = Folder(dir.c_str());
        for (const char* name : {"FIRST.TXT", "SECOND.TXT", "AAAAAAAAAAAA", "BBBBBBBBBBBB"}) {
            sFile* file = sfopen(folder, name, "rb");
            if (!file) continue;
            ASSERT_NE(file->entry, nullptr);
            size_t length = file->entry->length;
            // The limit lets a reader that never ends return one byte more than the whole archive,
            // which is over the member's length and fails.
            EXPECT_LE(ReadAll(file, bytes.size()).size(), length);
            ASSERT_TRUE(sfseek(file, 0, 0));
            // Larger than the whole archive, so the read below asks for more than any member can
            // hold. Its result is ignored; what matters is that it stops in time.
            std::string buffer(bytes.size() + 8, '\0');
            sfread(file, buffer.data(), 1, buffer.size());
            ASSERT_TRUE(sfseek(file, 0, 0));
            // Not initialised, and shorter than the twelve-byte runs of letters: the scan has to
            // cut a long word to seven characters and to terminate the buffer even when the member
            // is empty.
            char word[8];
            sfscan_word(file, word, sizeof word);
            EXPECT_LT(strlen(word), sizeof word);
            EXPECT_TRUE(sfclose(file));
        }
    }
}

TEST_F(FileioTest, ArchiveHeaderIsCachedByPathText) {
    WriteArchive("Data", {{"A.TXT", "a"}});
    std::string path = (mTemp.Path() / "Data/FASTFILE.DAT").string();
    sFastfile* first = sffopen_header(path.c_str());
    ASSERT_NE(first, nullptr);
    // The same pointer, not just equal contents: the second call returns the header already held.
    EXPECT_EQ(sffopen_header(path.c_str()), first);
    EXPECT_STREQ(first->path, path.c_str());
    EXPECT_EQ(first->count, 1u);
    EXPECT_EQ(GetU32(mTemp.Read("Data/FASTFILE.DAT"), 8), first->header_length);
}

}  // namespace
