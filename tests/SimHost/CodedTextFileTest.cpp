// The coded text-file service: the coded form on disk, line reading with its end-of-file
// rules, and plain files read through the same service.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/DataFileLines.h"
#include "SimHost/CodedTextFile.h"
#include "tests/support/TempDir.h"

namespace {

class CodedTextFileTest : public TempDirTest {
  protected:
    std::string PathOf(const std::string& name) { return (mTemp.Path() / name).string(); }

    // Every line a reader gets: open, read, then read on while no end is reported.
    std::vector<std::string> ReadLines(const std::string& name, int length = 256) {
        std::vector<std::string> lines;
        FILE* in = mFiles.Open(PathOf(name).c_str(), "r");
        if (!in) return lines;
        std::vector<char> buffer(size_t(length), '\0');
        mFiles.Gets(buffer.data(), length, in);
        while (!mFiles.Eof(in)) {
            lines.emplace_back(buffer.data());
            mFiles.Gets(buffer.data(), length, in);
        }
        mFiles.Close(in);
        return lines;
    }

    cCodedTextFile mFiles;
};

TEST_F(CodedTextFileTest, WritesTheMarkerAndShiftsEachByteByItsPosition) {
    FILE* out = mFiles.Open(PathOf("a.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(mFiles.Puts("abc", out), 3);
    mFiles.Close(out);
    EXPECT_EQ(mTemp.Read("a.txt"), std::string("\x00\x62\x64\x66", 4));

    FILE* in = mFiles.Open(PathOf("a.txt").c_str(), "R");
    char bytes[4] = {1, 1, 1, 1};
    EXPECT_EQ(mFiles.Read(bytes, 1, 4, in), 4u);
    EXPECT_EQ(std::string(bytes, 4), std::string("\0abc", 4));
    EXPECT_EQ(mFiles.Read(bytes, 1, 4, in), 0u);
    mFiles.Close(in);
}

TEST_F(CodedTextFileTest, ReadsBackWhatWasWrittenLineByLine) {
    FILE* out = mFiles.Open(PathOf("lines.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(mFiles.Printf(out, "%d,%s\n", 42, "x"), 5);
    mFiles.Puts("two\r\n", out);
    mFiles.Puts("last", out);  // no line end
    mFiles.Close(out);

    // The marker reads as an empty first line; a carriage return and line feed give a line and
    // an empty line; a last line without a line end still comes back.
    EXPECT_EQ(ReadLines("lines.txt"), (std::vector<std::string>{"", "42,x", "two", "", "last"}));
}

TEST_F(CodedTextFileTest, TheEndIsSeenOneReadAfterTheLastLine) {
    FILE* out = mFiles.Open(PathOf("end.txt").c_str(), "w");
    mFiles.Puts("end", out);
    mFiles.Close(out);

    FILE* in = mFiles.Open(PathOf("end.txt").c_str(), "r");
    char buffer[32];
    ASSERT_EQ(mFiles.Gets(buffer, sizeof buffer, in), buffer);  // the marker's empty line
    ASSERT_EQ(mFiles.Gets(buffer, sizeof buffer, in), buffer);
    EXPECT_STREQ(buffer, "end");
    EXPECT_EQ(mFiles.Eof(in), 0);
    // Nothing is left: no line comes back, the buffer stays as it was, and now the end is
    // reported.
    EXPECT_EQ(mFiles.Gets(buffer, sizeof buffer, in), nullptr);
    EXPECT_STREQ(buffer, "end");
    EXPECT_NE(mFiles.Eof(in), 0);
    EXPECT_EQ(mFiles.Gets(buffer, sizeof buffer, in), nullptr);
    EXPECT_STREQ(buffer, "");
    mFiles.Close(in);
}

TEST_F(CodedTextFileTest, AReaderLoopingOnTheResultTakesEveryLineOnce) {
    FILE* out = mFiles.Open(PathOf("loop.txt").c_str(), "w");
    mFiles.Puts("one\ntwo\n", out);  // the last line ends on the last byte
    mFiles.Close(out);

    // Where the stream stands at the end without the end-of-file indicator set yet.
    const struct {
        const char* why;
        void (*toTheEnd)(cCodedTextFile& files, FILE* in);
        std::vector<std::string> lines;
    } kCases[] = {
        {"lines read to the last byte", [](cCodedTextFile&, FILE*) {}, {"", "one", "two"}},
        {"a block read that stops exactly at the end",
         [](cCodedTextFile& files, FILE* in) {
             char bytes[9];
             ASSERT_EQ(files.Read(bytes, 1, sizeof bytes, in), sizeof bytes);
         },
         {}},
        {"a seek to the end",
         [](cCodedTextFile& files, FILE* in) { ASSERT_EQ(files.Seek(in, 0, SEEK_END), 0); },
         {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        FILE* in = mFiles.Open(PathOf("loop.txt").c_str(), "r");
        ASSERT_NE(in, nullptr);
        c.toTheEnd(mFiles, in);
        std::vector<std::string> lines;
        char buffer[32];
        while (lines.size() < 10 && mFiles.Gets(buffer, sizeof buffer, in))
            lines.emplace_back(buffer);
        EXPECT_EQ(lines, c.lines);
        EXPECT_NE(mFiles.Eof(in), 0);
        mFiles.Close(in);
    }
}

TEST_F(CodedTextFileTest, ALongLineComesBackInPiecesThatFitTheBuffer) {
    FILE* out = mFiles.Open(PathOf("long.txt").c_str(), "w");
    std::string line(300, 'x');
    line += '\n';
    mFiles.Puts(line.c_str(), out);
    mFiles.Close(out);

    std::vector<std::string> lines = ReadLines("long.txt", 100);
    std::vector<size_t> lengths;
    for (const std::string& piece : lines) lengths.push_back(piece.size());
    EXPECT_EQ(lengths, (std::vector<size_t>{0, 99, 99, 99, 3}));
}

TEST_F(CodedTextFileTest, AppendedTextReadsBack) {
    FILE* out = mFiles.Open(PathOf("log.txt").c_str(), "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(mFiles.Puts("first\n", out), 6);
    mFiles.Close(out);
    // The marker check leaves the position at the start; the bytes still land at the end.
    FILE* more = mFiles.Open(PathOf("log.txt").c_str(), "a+");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(mFiles.Printf(more, "%s\n", "second"), 7);
    mFiles.Seek(more, 0, SEEK_SET);
    EXPECT_EQ(mFiles.Puts("third\n", more), 6);
    mFiles.Close(more);
    EXPECT_EQ(ReadLines("log.txt"), (std::vector<std::string>{"", "first", "second", "third"}));
}

TEST_F(CodedTextFileTest, TextLongerThanOnePieceIsWrittenWhole) {
    std::string text(3000, 'q');
    text[2999] = 'z';
    FILE* out = mFiles.Open(PathOf("big.txt").c_str(), "w");
    EXPECT_EQ(mFiles.Puts(text.c_str(), out), 3000);
    EXPECT_EQ(mFiles.Printf(out, "\n%s\n", text.c_str()), 3002);
    mFiles.Close(out);
    EXPECT_EQ(ReadLines("big.txt", 4000), (std::vector<std::string>{"", text, text}));
}

TEST_F(CodedTextFileTest, ScansADecodedLine) {
    FILE* out = mFiles.Open(PathOf("scan.txt").c_str(), "w");
    mFiles.Puts("12 34\n", out);
    mFiles.Close(out);

    FILE* in = mFiles.Open(PathOf("scan.txt").c_str(), "r");
    int a = 0, b = 0;
    EXPECT_EQ(mFiles.Scanf(in, "%d %d", &a, &b), 0);  // the marker's empty line
    EXPECT_EQ(mFiles.Scanf(in, "%d %d", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    mFiles.Close(in);
}

TEST_F(CodedTextFileTest, PlainAndEmptyFilesAreNotCoded) {
    mTemp.Write("plain.txt", "hello\nworld\n");
    mTemp.Write("empty.txt", "");

    FILE* plain = mFiles.Open(PathOf("plain.txt").c_str(), "r");
    char buffer[32];
    EXPECT_EQ(mFiles.Read(buffer, 1, 4, plain), 0u);
    int n = 0;
    EXPECT_EQ(mFiles.Scanf(plain, "%d", &n), 0);
    ASSERT_EQ(mFiles.Gets(buffer, sizeof buffer, plain), buffer);
    EXPECT_STREQ(buffer, "hello\n");  // the plain line read keeps the line end
    mFiles.Close(plain);

    FILE* empty = mFiles.Open(PathOf("empty.txt").c_str(), "r+");
    EXPECT_EQ(mFiles.Read(buffer, 1, 4, empty), 0u);
    EXPECT_EQ(mFiles.Puts("abc", empty), 0);
    EXPECT_EQ(mFiles.Gets(buffer, sizeof buffer, empty), nullptr);
    mFiles.Close(empty);
    EXPECT_EQ(mTemp.Read("empty.txt"), "");
}

TEST_F(CodedTextFileTest, AFileThatCannotBeOpenedGivesNull) {
    EXPECT_EQ(mFiles.Open(PathOf("missing.txt").c_str(), "r"), nullptr);
    EXPECT_EQ(mFiles.Open(PathOf("no/such/folder/x.txt").c_str(), "w"), nullptr);
}

// The plug-ins' line reader judges a file cut short by its last line: the coded service drops
// the line break it stops at, so the reader must tell an ended line by what was read, coded or
// plain alike, or every coded file would read as cut.
TEST_F(CodedTextFileTest, TheLineReaderSeesWhereALineEndedCodedOrPlain) {
    const struct {
        const char* name;
        bool coded;
        const char* text;
        bool lastEnded;
    } kCases[] = {
        {"whole.map", true, "NAME: A\nTYPE: B\n", true},
        {"cut.map", true, "NAME: A\nTYPE: B", false},
        {"crlf.map", true, "NAME: A\r\nTYPE: B\r\n", true},
        {"plainwhole.map", false, "NAME: A\nTYPE: B\n", true},
        {"plaincut.map", false, "NAME: A\nTYP", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.coded) {
            FILE* out = mFiles.Open(PathOf(c.name).c_str(), "w");
            ASSERT_NE(out, nullptr);
            mFiles.Puts(c.text, out);
            mFiles.Close(out);
        } else {
            mTemp.Write(c.name, c.text);
        }
        cDataLineReader reader(&mFiles, PathOf(c.name));
        ASSERT_TRUE(reader.IsOpen());
        char line[64];
        int lines = 0;
        bool ended = true;
        while (reader.Next(line, sizeof line)) {
            ++lines;
            ended = reader.LineEnded();
            // Every line before the last ended in the file.
            if (std::string(line).find("NAME") != std::string::npos) {
                EXPECT_TRUE(ended);
            }
        }
        EXPECT_GE(lines, 2);
        EXPECT_EQ(ended, c.lastEnded);
    }
}

}  // namespace

namespace {

// Bytes this process has had read for it so far.
uint64_t BytesRead() {
    FILE* io = std::fopen("/proc/self/io", "r");
    if (!io) return 0;
    char line[128];
    uint64_t bytes = 0;
    while (std::fgets(line, sizeof line, io)) {
        if (std::sscanf(line, "rchar: %llu", reinterpret_cast<unsigned long long*>(&bytes)) == 1)
            break;
    }
    std::fclose(io);
    return bytes;
}

}  // namespace

// A coded file of many short lines is read once, however the lines fall: not a line's worth of
// look-ahead again at every line.
TEST_F(CodedTextFileTest, AFileOfShortLinesIsReadOnce) {
    constexpr size_t kBytes = 1 << 18;
    {
        FILE* out = mFiles.Open(PathOf("lines.map").c_str(), "w");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(mFiles.Puts(std::string(kBytes, '\n').c_str(), out), int(kBytes));
        mFiles.Close(out);
    }
    const uint64_t before = BytesRead();
    ASSERT_NE(before, 0u) << "no reading count for this process";
    size_t lines = 0;
    {
        cDataLineReader reader(&mFiles, PathOf("lines.map"));
        ASSERT_TRUE(reader.IsOpen());
        char line[kDataLineChars + 1];
        while (reader.Next(line, sizeof line)) ++lines;
    }
    EXPECT_GT(lines, kBytes / 2);
    EXPECT_LT(BytesRead() - before, 2 * kBytes);
}

TEST_F(CodedTextFileTest, WhatIsNoFileOrFarTooLargeIsRefusedAndSaidOnce) {
    std::vector<std::string> said;
    mFiles.SetRefusedReport([&said](const std::string& name, const std::string& why) {
        said.push_back(name + ": " + why);
    });
    std::filesystem::create_directory(mTemp.Path() / "P51D.OCC");
    ASSERT_EQ(::mkfifo(PathOf("FF01.MAP").c_str(), 0600), 0);
    mTemp.Write("BIG.MAP", "");
    ASSERT_EQ(::truncate(PathOf("BIG.MAP").c_str(), off_t(kCodedTextMaxBytes) + 1), 0);
    for (const char* name : {"P51D.OCC", "FF01.MAP", "BIG.MAP", "missing.MAP"})
        EXPECT_EQ(mFiles.Open(PathOf(name).c_str(), "r"), nullptr) << name;
    ASSERT_EQ(said.size(), 3u);
    EXPECT_NE(said[0].find("P51D.OCC: it is a folder"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("FF01.MAP: it is a named pipe"), std::string::npos) << said[1];
    EXPECT_NE(said[2].find("BIG.MAP: it is 16 MiB, far more"), std::string::npos) << said[2];
}

// A text file whose rest is zeros (an interrupted copy into reserved space) is refused whole
// and named with the line its zeros begin on, coded or plain; a coded file whose stored bytes
// hold a 0 that reads as a letter is whole, and is read.
TEST_F(CodedTextFileTest, AFileHoldingZerosIsRefusedWithTheLineTheyBeginOn) {
    std::vector<std::string> said;
    mFiles.SetRefusedReport([&said](const std::string& name, const std::string& why) {
        said.push_back(name + ": " + why);
    });
    auto coded = [this](const char* name, const std::string& text) {
        FILE* out = mFiles.Open(PathOf(name).c_str(), "w");
        ASSERT_NE(out, nullptr);
        mFiles.Puts(text.c_str(), out);
        // What the copy did not reach.
        std::fwrite(std::string(40, '\0').data(), 1, 40, out);
        mFiles.Close(out);
    };
    mTemp.Write("P51D.OCC", std::string("NAME: P51D\r\nTYPE: PLAYER\r\nLOADOUT: GUNS.LO\r\n", 36) +
                                std::string(40, '\0'));
    mTemp.Write("MG12.WPN", std::string("NAME: MG12\nRO\0\0\0\0", 18));
    ASSERT_NO_FATAL_FAILURE(coded("FF01.MAP", "NAME: A\nTYPE: B\n"));
    // Byte 191 of a coded file holds 'A' + 191 = 256: a stored 0.
    ASSERT_NO_FATAL_FAILURE(coded("WHOLE.MAP", std::string(190, '\n') + "A\n"));
    ASSERT_EQ(::truncate(PathOf("WHOLE.MAP").c_str(), 193), 0);
    for (const char* name : {"P51D.OCC", "MG12.WPN", "FF01.MAP"})
        EXPECT_EQ(mFiles.Open(PathOf(name).c_str(), "r"), nullptr) << name;
    ASSERT_EQ(said.size(), 3u);
    EXPECT_NE(said[0].find("P51D.OCC: zeros from line 3: an interrupted copy?"), std::string::npos)
        << said[0];
    EXPECT_NE(said[1].find("MG12.WPN: zeros from line 2: "), std::string::npos) << said[1];
    EXPECT_NE(said[2].find("FF01.MAP: zeros from line 3: "), std::string::npos) << said[2];

    std::vector<std::string> lines = ReadLines("WHOLE.MAP");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "A");
    EXPECT_EQ(said.size(), 3u);
}
