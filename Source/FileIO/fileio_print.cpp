// Text writers. Line ends follow the file's binary flag: CR LF in binary files, LF in text.
#include "Source/FileIO/fileio_state.h"

// The space after the number ends the field, so values printed one after another stay apart and
// sfscan_int can read them back.
bool sfprint_int(sFile* file, int32_t value) {
    return file && fprintf(file->stream, "%d ", static_cast<int>(value)) >= 0;
}

bool sfprint_uint(sFile* file, uint32_t value) {
    return file && fprintf(file->stream, "%u ", static_cast<unsigned>(value)) >= 0;
}

bool sfprint_real(sFile* file, float value) {
    // %f writes six decimals: 1.5 becomes "1.500000 ", and digits beyond those are lost.
    return file && fprintf(file->stream, "%f ", static_cast<double>(value)) >= 0;
}

bool sfprint_vector(sFile* file, int32_t x, int32_t y, int32_t z) {
    return file && fprintf(file->stream, "%d %d %d ", static_cast<int>(x), static_cast<int>(y),
                           static_cast<int>(z)) >= 0;
}

bool sfprint_word(sFile* file, const char* word, int length) {
    // A negative field width would turn into left alignment.
    int width = length > 1 ? length - 1 : 0;
    // The width pads on the left and never cuts: length 8 gives width 7, so "abc" gets four spaces
    // before it.
    return file && fprintf(file->stream, "%*s ", width, word ? word : "") >= 0;
}

bool sfprint_string(sFile* file, const char* text, size_t size) {
    if (!file) return false;
    putc('"', file->stream);
    // The size counts the terminator, so size 4 writes at most three characters. A null text
    // leaves an empty pair of quotes.
    for (size_t i = 0; text && i + 1 < size && text[i]; ++i) {
        // sfscan_string drops this backslash again, so a quote inside the text does not end it.
        if (text[i] == '"' || text[i] == '\\') putc('\\', file->stream);
        putc(text[i], file->stream);
    }
    putc('"', file->stream);
    // The putc results go unchecked because the stream's error flag stays set once one of them
    // fails.
    return !ferror(file->stream);
}

bool sfprint_eol(sFile* file) {
    if (!file) return false;
    if (fputs(file->binary ? "\r\n" : "\n", file->stream) < 0) return false;
    long at = ftell(file->stream);
    if (at >= 0) file->line_start = at;
    return true;
}
