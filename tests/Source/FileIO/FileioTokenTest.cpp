// Token readers, binary readers, text writers and path texts.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/Source/FileIO/FileioFixture.h"

namespace {

// Checks the text and binary readers, the text writers and the splitting and joining of paths. For
// a reader, the input bytes go into a loose file, Open hands back a stream on it, RunReader calls
// one reader, and ReadAll then shows what the stream still holds, so a test sees the value and
// also how far the reader went. The writers go the other way: their file is closed and its raw
// bytes are compared, or it is scanned again. The path tests work on text alone and need no
// fixture.
class FileioTokenTest : public FileioTest {
  protected:
    // Opens a loose file holding `bytes`.
    sFile* Open(const std::string& bytes) {
        // Each call overwrites the same file, so a test closes its stream before it opens the next
        // text.
        mTemp.Write("Text/t.txt", bytes);
        // The folder is looked up only after the first write, because a folder that does not exist
        // yet is refused. Later calls reuse the handle.
        if (!mFolder) mFolder = Folder("Text");
        return sfopen(mFolder, "t.txt", "rb");
    }
    sFolder* mFolder = nullptr;
};

enum eReader { kInt, kHex, kString, kWord, kVector, kSkip };

// Calls the chosen reader and returns its result as text, so that one table can hold numbers,
// strings and vectors. The size goes to the string and word readers only and may not exceed the 64
// bytes of the buffer.
std::string RunReader(eReader reader, sFile* file, size_t size, bool* ok) {
    char buffer[64];
    // Filled with a letter so that a zero found within the first size bytes must have been put
    // there by the reader.
    memset(buffer, 'Z', sizeof buffer);
    switch (reader) {
        case kInt: {
            // Starts at 99 because the failing cases expect 0: a reader that finds no digit still
            // has to store a value.
            int32_t v = 99;
            *ok = sfscan_int(file, &v);
            return std::to_string(v);
        }
        case kHex: {
            uint32_t v = 99;
            *ok = sfscan_hex(file, &v);
            return std::to_string(v);
        }
        case kString:
            *ok = sfscan_string(file, buffer, size);
            EXPECT_NE(memchr(buffer, '\0', size), nullptr) << "buffer left unterminated";
            return buffer;
        case kWord:
            *ok = sfscan_word(file, buffer, size);
            EXPECT_NE(memchr(buffer, '\0', size), nullptr) << "buffer left unterminated";
            return buffer;
        case kVector: {
            int32_t x = 0, y = 0, z = 0;
            *ok = sfscan_vector(file, &x, &y, &z);
            return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
        }
        case kSkip:
            // This reader reports nothing, so its case is decided by the rest of the stream alone.
            sfskip_space(file);
            *ok = true;
            return "";
    }
    return "";
}

// The rest matters as much as the value, since the next reader starts there. "--5" takes one sign,
// fails and leaves "-5". "0x1F" reads the 0 and stops at the x. 4294967297 is 2^32 + 1 and wraps
// to 1 without failing.
TEST_F(FileioTokenTest, TokenReaders) {
    const struct {
        const char* why;
        eReader reader;
        std::string input;
        bool ok;
        std::string value;
        std::string rest;  // what the stream still holds
        // The buffer size, including the terminator, so 4 leaves room for three characters. The
        // string reader then fails on "abcdef" and has already consumed the d, leaving ef and the
        // quote. The word reader succeeds with "abc" and leaves "def" for the next call.
        size_t size = 32;
    } kCases[] = {
        {"blanks, comment, -42x", kInt, "  \t\n# a comment\n-42x", true, "-42", "x"},
        {"plus then blank", kInt, "+ 5", false, "0", " 5"},
        {"sign only once", kInt, "--5", false, "0", "-5"},
        {"no digit", kInt, "abc", false, "0", "abc"},
        {"comment at the end", kInt, "# nothing else", false, "0", ""},
        {"CR after a comment's LF", kInt, "#c\n\r7 ", true, "7", " "},
        {"comments and blanks alternate", kInt, "# a\n  # b\n\t+8,", true, "8", ","},
        {"32-bit wrap, no fault", kInt, "4294967297", true, "1", ""},
        {"hex either case", kHex, " fF10 z", true, "65296", " z"},
        {"hex has no prefix", kHex, "0x1F", true, "0", "x1F"},
        {"hex without digit", kHex, "g", false, "0", "g"},
        {"string with escaped quote", kString, "\"x\\\"y\"", true, "x\"y", ""},
        {"string with escaped backslash", kString, " \"a\\\\b\" c", true, "a\\b", " c"},
        {"string must begin with a quote", kString, "abc", false, "", "abc"},
        {"string without its closing quote", kString, "\"abc", false, "abc", ""},
        {"string too long stays terminated", kString, "\"abcdef\"", false, "abc", "ef\"", 4},
        {"quoted word", kWord, "\"a b\" c", true, "a b", " c"},
        {"empty quoted word", kWord, "\"\" c", false, "", " c"},
        {"plain word", kWord, "\n\tplain word", true, "plain", " word"},
        {"run of backslashes is one", kWord, "\"a\\\\\\\\b\"", true, "a\\b", ""},
        {"quote after a backslash", kWord, "\"a\\\"b\" c", true, "a\"b", " c"},
        {"backslash in a plain word", kWord, "a\\b c", true, "a\\b", " c"},
        {"control character ends a word", kWord,
         "ab\x01"
         "cd",
         true, "ab",
         "\x01"
         "cd"},
        {"NUL ends a word and is consumed", kWord, std::string("ab\0cd", 5), true, "ab", "cd"},
        {"line break ends a quoted word", kWord, "\"ab\ncd\"", true, "ab", "\ncd\""},
        {"full buffer leaves the rest", kWord, "abcdef", true, "abc", "def", 4},
        {"word at the end of file", kWord, "   ", false, "", ""},
        {"bytes above 127 belong to a word", kWord, "\xC4\xE9 x", true, "\xC4\xE9", " x"},
        {"vector", kVector, "# v\n1 -2 +3 4", true, "1,-2,3", " 4"},
        {"vector one short", kVector, "1 2", false, "1,2,0", ""},
        {"skip blanks and comments", kSkip, " # a\n\t#b\n\r\v\fx", true, "", "x"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sFile* file = Open(c.input);
        ASSERT_NE(file, nullptr);
        bool ok = false;
        std::string value = RunReader(c.reader, file, c.size, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ReadAll(file), c.rest);
        sfclose(file);
    }
}

TEST_F(FileioTokenTest, BinaryReadersAreLittleEndian) {
    // The ten bytes split into 01, then 34 12, then 78 56 34 12, then FF FF, and FE is left over.
    // The low byte comes first, so 34 12 reads as 0x1234, and FF FF in a signed 16-bit variable is
    // -1.
    sFile* file = Open(std::string("\x01\x34\x12\x78\x56\x34\x12\xFF\xFF\xFE", 10));
    ASSERT_NE(file, nullptr);
    uint8_t b = 0;
    uint16_t s = 0;
    uint32_t l = 0;
    int16_t negative = 0;
    EXPECT_TRUE(sfread_byte(file, &b));
    EXPECT_TRUE(sfread_short(file, &s));
    EXPECT_TRUE(sfread_long(file, &l));
    EXPECT_TRUE(sfread_short(file, &negative));
    EXPECT_EQ(b, 0x01);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(l, 0x12345678u);
    EXPECT_EQ(negative, -1);
    // A short needs two bytes and only one is left, so the call fails and the variable keeps its
    // 7. The byte read that follows fails too, which shows that the failed short used up the last
    // byte.
    int16_t kept = 7;
    EXPECT_FALSE(sfread_short(file, &kept));  // one byte left
    EXPECT_EQ(kept, 7);
    EXPECT_FALSE(sfread_byte(file, &b));
    sfclose(file);
}

TEST_F(FileioTokenTest, WritersAndLineEnds) {
    // Written only so that the folder exists when Folder asks for it.
    mTemp.Write("Out/keep", "");
    sFolder* folder = Folder("Out");
    const struct {
        const char* mode;
        const char* eol;
    } kModes[] = {{"wb", "\r\n"}, {"w", "\r\n"}, {"wt", "\n"}, {"wT", "\n"}, {"wB", "\r\n"}};
    // A t in the mode, in either case, ends lines with a bare line feed. The modes without one
    // write a carriage return before it, even plain "w".
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.mode);
        sFile* file = sfopen(folder, "out.txt", m.mode);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(sfprint_int(file, -5));
        EXPECT_TRUE(sfprint_uint(file, 4000000000u));
        EXPECT_TRUE(sfprint_real(file, 1.5f));
        EXPECT_TRUE(sfprint_vector(file, 1, -2, 3));
        EXPECT_TRUE(sfprint_word(file, "ab", 5));
        // The quote and the backslash inside the text each get a backslash before them. No blank
        // follows the closing quote, so the 7 printed next stands right against it, while a number
        // does put a blank before what comes after.
        EXPECT_TRUE(sfprint_string(file, "q\"\\z", 64));
        EXPECT_TRUE(sfprint_int(file, 7));
        // The limit of 4 counts as a buffer size does, so three characters are written and the
        // closing quote is still added.
        EXPECT_TRUE(sfprint_string(file, "abcdef", 4));
        EXPECT_TRUE(sfprint_eol(file));
        std::string expect =
            std::string("-5 4000000000 1.500000 1 -2 3   ab \"q\\\"\\\\z\"7 \"abc\"") + m.eol;
        // After the line end, the start of the new line is the number of bytes written so far,
        // with both bytes of a two-byte line end counted. It is read from the handle and so has to
        // be checked before the close.
        EXPECT_EQ(file->line_start, static_cast<long>(expect.size()));
        EXPECT_TRUE(sfclose(file));
        EXPECT_EQ(mTemp.Read("Out/out.txt"), expect);
    }
}

// What sfprint_string escapes, sfscan_string has to undo, also when a backslash is the last
// character before the closing quote. The empty text must scan successfully here, whereas the word
// reader reports an empty quoted word as a failure.
TEST_F(FileioTokenTest, QuotedStringRoundTrip) {
    mTemp.Write("Out/keep", "");
    sFolder* folder = Folder("Out");
    const char* texts[] = {"", "plain", "with \"quotes\"", "back\\slash\\", "\\\"\\\""};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        sFile* out = sfopen(folder, "s.txt", "wb");
        sfprint_string(out, text, 64);
        sfclose(out);
        sFile* in = sfopen(folder, "s.txt", "rb");
        char buffer[64];
        EXPECT_TRUE(sfscan_string(in, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, text);
        sfclose(in);
    }
}

// The last dot after the last separator starts the extension: "file.name.ext" gives "file.name"
// and ".ext", but the dot in "dir.d\noext" belongs to the folder. A single leading backslash does
// not make a path absolute, while a leading slash does. Joining the parts must give back the exact
// text, so each part keeps its own colon, separator or dot.
TEST(FileioNames, PathTexts) {
    const struct {
        const char* path;
        bool absolute;
        const char* drive;
        const char* folder;
        const char* name;
        const char* extension;
    } kCases[] = {
        {"C:\\dir\\sub\\file.name.ext", true, "C:", "\\dir\\sub\\", "file.name", ".ext"},
        {"file", false, "", "", "file", ""},
        {"/tmp/b.c", true, "", "/tmp/", "b", ".c"},
        {"\\\\server\\share\\x.y", true, "", "\\\\server\\share\\", "x", ".y"},
        {"//server/x", true, "", "//server/", "x", ""},
        {"\\root.txt", false, "", "\\", "root", ".txt"},
        {"Plugins\\FrontEnd\\", false, "", "Plugins\\FrontEnd\\", "", ""},
        {"dir.d\\noext", false, "", "dir.d\\", "noext", ""},
        {"", false, "", "", "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileio_is_absolute(c.path), c.absolute);
        char drive[kFileioPathChars], folder[kFileioPathChars], name[kFileioPathChars],
            extension[kFileioPathChars];
        fileio_splitpath(c.path, drive, folder, name, extension);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(folder, c.folder);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(extension, c.extension);
        char joined[kFileioPathChars];
        EXPECT_TRUE(fileio_makepath(joined, drive, folder, name, extension));
        EXPECT_STREQ(joined, c.path);
    }
    char buffer[kFileioPathChars];
    // Parts that come bare get the missing colon, backslash and dot, whereas the parts joined in
    // the loop had theirs and gained no second one.
    EXPECT_TRUE(fileio_makepath(buffer, "D", "dir", "file", "ext"));
    EXPECT_STREQ(buffer, "D:dir\\file.ext");
    // The extension comes back in capitals and without its dot. A name with no dot is not an
    // error: "ab" gives "AB".
    EXPECT_STREQ(fileio_extension("shape.fsd", buffer), "FSD");
    EXPECT_STREQ(fileio_extension("ab", buffer), "AB");
    EXPECT_STREQ(fileio_fullpath(buffer, "C:\\x", sizeof buffer), "C:\\x");
    // A relative path gets the working folder and a slash put before it, and the backslash inside
    // the caller's own text is left as it is.
    std::string relative = std::filesystem::current_path().string() + "/Plugins\\a";
    EXPECT_STREQ(fileio_fullpath(buffer, "Plugins\\a", sizeof buffer), relative.c_str());
}

}  // namespace
