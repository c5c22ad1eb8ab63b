// The host's coded text-file service reading a file of outside bytes (coded or plain): lines
// into a buffer whose length the first byte sets, formatted fields and raw reads in turn, until
// the end is reported. Traps when a file that holds no zeros is refused, a line is not
// terminated inside its buffer, a line comes back without a byte read for it, or the reader
// never reaches the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Include/TextZeros.h"
#include "SimHost/CodedTextFile.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

namespace {

cCodedTextFile files;

// A line that comes back is terminated inside the buffer and was read from the file: a reader
// looping on the result would otherwise take the same line again.
void ReadLine(FILE* in, char* line, int length) {
    const long before = files.Tell(in);
    if (!files.Gets(line, length, in)) return;
    fuzz::Require(std::memchr(line, 0, size_t(length)) != nullptr);
    fuzz::Require(files.Tell(in) > before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::cScratch scratch;
    if (size == 0) return 0;
    // Two at least: a one-character buffer holds only the terminator, so a plain file's line
    // reader (the C library's) can never move on with it.
    const int length = 2 + data[0];
    scratch.Write("TEXT.TXT", data + 1, size - 1);
    FILE* in = files.Open((scratch.Path() / "TEXT.TXT").string().c_str(), "r");
    // Only a file holding zeros is refused: it is taken for an interrupted copy.
    if (!in) {
        fuzz::Require(TextZerosLine(std::string_view(reinterpret_cast<const char*>(data) + 1,
                                                     size - 1)) != 0);
        return 0;
    }
    std::vector<char> line(size_t(length) + 1, '\x7F');
    int steps = 0;
    while (!files.Eof(in)) {
        fuzz::Require(++steps <= 3 * int(size) + 8);  // every round of three reads a byte
        switch (steps % 3) {
            case 0: {
                ReadLine(in, line.data(), length);
                fuzz::Require(line[size_t(length)] == '\x7F');
                break;
            }
            case 1: {
                int number = 0;
                char word[32];
                files.Scanf(in, "%d %31s", &number, word);
                break;
            }
            default: {
                char raw[7];
                if (files.Read(raw, 1, sizeof raw, in) == 0) ReadLine(in, line.data(), length);
                break;
            }
        }
        files.Tell(in);
    }
    files.Close(in);
    return 0;
}
