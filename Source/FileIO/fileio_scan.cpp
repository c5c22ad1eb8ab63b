// The text tokenizer: white space, '#' comments, integers, hexadecimal numbers, quoted
// strings and words. Every reader stops at the file's (or member's) end.
#include "Source/FileIO/fileio_state.h"

namespace {

// A negative value is the end, not a character, so nothing goes back. The readers here look one
// character ahead, and one is what ungetc guarantees to hold.
void unget(sFile* file, int c) {
    if (c >= 0) ungetc(c, file->stream);
}

bool is_space(int c) {
    return c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f' || c == ' ';
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits with an optional sign, no skipping; wraps like a 32-bit register on overflow.
bool read_decimal(sFile* file, int32_t* out) {
    int c = sfgetc(file);
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = sfgetc(file);
    }
    // Unsigned arithmetic makes the wrap well defined: 4294967295 comes out as -1.
    uint32_t value = 0;
    int digits = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10u + uint32_t(c - '0');
        ++digits;
        c = sfgetc(file);
    }
    // The character after the digits goes back for the next reader. A sign without digits is not
    // restored: "-x" fails with 0 and leaves "x".
    unget(file, c);
    *out = digits ? static_cast<int32_t>(negative ? 0u - value : value) : 0;
    return digits > 0;
}

// Unlike sfskip_space this does not treat '#' as a comment; sfscan_vector uses it between the
// numbers.
void skip_blanks(sFile* file) {
    int c;
    do c = sfgetc(file);
    while (is_space(c));
    unget(file, c);
}

}  // namespace

void sfskip_space(sFile* file) {
    if (!file) return;
    // Blanks and comments may alternate, so the loop goes on until something else turns up: "# a",
    // a newline, "# b", a newline and "5" leave the 5 as the next character.
    for (;;) {
        int c = sfgetc(file);
        if (is_space(c)) continue;
        if (c == '#') {
            // The test for the end matters when a comment on the last line has no newline.
            do c = sfgetc(file);
            while (c >= 0 && c != '\n');
            if (c == '\n') {
                int next = sfgetc(file);
                if (next != '\r') unget(file, next);
            }
            continue;
        }
        unget(file, c);
        return;
    }
}

// The output is set to 0 on failure, and a null output just skips the value.
bool sfscan_int(sFile* file, int32_t* out) {
    int32_t value = 0;
    bool ok = false;
    if (file) {
        sfskip_space(file);
        ok = read_decimal(file, &value);
    }
    if (out) *out = value;
    return ok;
}

// No "0x" prefix is understood: "0x1F" reads as 0 and stops at the x. Past eight digits the older
// ones shift out of the top.
bool sfscan_hex(sFile* file, uint32_t* out) {
    uint32_t value = 0;
    int digits = 0;
    if (file) {
        sfskip_space(file);
        int c = sfgetc(file);
        for (int d; (d = hex_digit(c)) >= 0; c = sfgetc(file)) {
            // For "1F" the value is 1, then 1 * 16 + 15 = 31.
            value = value << 4 | uint32_t(d);
            ++digits;
        }
        unget(file, c);
    }
    if (out) *out = value;
    return digits > 0;
}

bool sfscan_string(sFile* file, char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    if (!file) return false;
    sfskip_space(file);
    int c = sfgetc(file);
    // The character goes back when no quote opens here, so the caller can try another reader at
    // the same place.
    if (c != '"') {
        unget(file, c);
        return false;
    }
    size_t n = 0;
    for (;;) {
        c = sfgetc(file);
        if (c < 0) break;
        if (c == '"') {
            buffer[n] = '\0';
            return true;
        }
        if (c == '\\') {
            // The character after a backslash is taken as it stands, so \" gives a quote and \n
            // gives the letter n.
            c = sfgetc(file);
            if (c < 0) break;
        }
        // The closing quote is tested before the room, so three characters and their quote still
        // fit in a buffer of size 4.
        if (n == size - 1) break;  // does not fit: what was stored stays terminated
        buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = '\0';
    return false;
}

bool sfscan_word(sFile* file, char* buffer, size_t size) {
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    if (!file) return false;
    sfskip_space(file);
    int c;
    do c = sfgetc(file);
    while (c == '\t' || c == '\n' || c == '\r' || c == ' ');
    if (c < 0) return false;
    size_t n = 0;
    const size_t room = size - 1;
    if (c != '"') {
        // The first character goes back so that the loop below applies its end and length tests to
        // it as well.
        unget(file, c);
        // A word longer than the room is cut, not refused: the rest stays in the stream for the
        // next read and the result is still true.
        while (n < room) {
            c = sfgetc(file);
            if (c <= 0) break;  // the end, or a NUL, which is consumed
            if (c <= 32) {
                unget(file, c);
                break;
            }
            buffer[n++] = static_cast<char>(c);
        }
    } else {
        bool after_backslash = false;
        while (n < room) {
            c = sfgetc(file);
            if (c <= 0) break;
            // Spaces belong to a quoted word, but a control character such as a newline ends it
            // even without a closing quote.
            if (c < 32) {
                unget(file, c);
                break;
            }
            if (c == '"') {
                if (!after_backslash) break;  // the closing quote, consumed
                // For a\"b the buffer holds a and the backslash, n is 2, the quote overwrites
                // index 1 and b follows, giving a"b.
                buffer[n - 1] = '"';          // \" is a quote in the backslash's place
                after_backslash = false;
                continue;
            }
            if (c == '\\') {
                if (after_backslash) continue;  // a run of backslashes is one
                buffer[n++] = '\\';
                after_backslash = true;
                continue;
            }
            buffer[n++] = static_cast<char>(c);
            after_backslash = false;
        }
    }
    buffer[n] = '\0';
    // An empty pair of quotes is consumed but returns false, just as finding no word does.
    return n > 0;
}

// Outputs are written as they are read, so a failure leaves the earlier ones changed: "1 2 x"
// stores 1, 2 and 0 and returns false.
bool sfscan_vector(sFile* file, int32_t* x, int32_t* y, int32_t* z) {
    if (!file || !x || !y || !z) return false;
    sfskip_space(file);
    if (!read_decimal(file, x)) return false;
    skip_blanks(file);
    if (!read_decimal(file, y)) return false;
    skip_blanks(file);
    return read_decimal(file, z);
}
