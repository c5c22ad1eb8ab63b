#pragma once
// Zero bytes in a text data file. No text file of ours holds one: an interrupted copy into
// reserved space leaves them, the rest of the file zeros, and a reader that stops at the first
// would take the file as ending there. Such a file is refused whole and said with where the
// zeros begin. Binary files (records, images, sounds, modules) hold zeros by right: only
// readers of text ask this.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The line (from 1) that holds the first zero byte of a text file's bytes; 0 when there is
// none. A file whose first byte is 0 is in the coded form of the coded text-file service (byte
// k stored as the plain byte + k): there a 0 that reads as 0 counts, and so does a run of
// stored zeros, which is what a copy leaves where it did not reach; a lone stored 0 is a letter
// that happens to meet its position (only text whose bytes fall one by one could make a run).
inline constexpr size_t kTextCodedZeroRun = 4;
inline size_t TextZerosLine(std::string_view bytes) {
    const bool coded = !bytes.empty() && bytes[0] == '\0';
    size_t line = 1;
    size_t run = 0;      // stored zeros in a row, in a coded file
    size_t runLine = 0;  // the line the run began on
    for (size_t k = coded ? 1 : 0; k < bytes.size(); ++k) {
        const uint8_t stored = uint8_t(bytes[k]);
        const uint8_t plain = coded ? uint8_t(stored - uint8_t(k)) : stored;
        if (plain == 0) return line;
        if (coded && stored == 0) {
            if (run++ == 0) runLine = line;
            if (run == kTextCodedZeroRun) return runLine;
        } else {
            run = 0;
        }
        if (plain == '\n') ++line;
    }
    return 0;
}

// The words for such a file, after "<file>: ".
inline std::string TextZerosProblem(size_t line) {
    return "zeros from line " + std::to_string(line) + ": an interrupted copy?";
}

// Cuts a plain text to the whole lines before the one its zeros begin on, all of it that is the
// file's own; that line, or 0 (nothing cut) when it holds none.
inline size_t TextCutAtZeros(std::string* text) {
    const size_t line = TextZerosLine(*text);
    if (line == 0) return 0;
    size_t end = 0;
    for (size_t n = 1; n < line; ++n) end = text->find('\n', end) + 1;
    text->resize(end);
    return line;
}
