// Positioning and binary reading. A member's reads end at its own end, so a reader that runs
// on never sees the next member's bytes.
#include <cstring>

#include "Source/FileIO/fileio_state.h"

namespace {

// open_loose sets the entry to null, which makes this the test between a whole file and a slice of
// an archive's stream.
bool is_member(const sFile* file) {
    return file->entry != nullptr;
}

// Bytes left in a member from the stream position; 0 when the position cannot be told.
long member_left(const sFile* file) {
    long at = ftell(file->stream);
    // Standing exactly on the end counts as nothing left: with the end at 150, position 120 gives
    // 30 and position 150 gives 0.
    if (at < 0 || at >= file->end) return 0;
    return file->end - at;
}

// Builds the value from the lowest byte up, so the host's byte order does not matter: bytes 34 12
// (hex) give 0x1234. The final cast restores the sign, so FF read as int8_t is -1.
template <class T>
bool read_little_endian(sFile* file, T* out) {
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        int c = sfgetc(file);
        // The output stays untouched on a short read, but the bytes already taken are not put
        // back.
        if (c < 0) return false;
        value |= uint32_t(c) << (8 * i);
    }
    *out = static_cast<T>(value);
    return true;
}

}  // namespace

// Offsets in a member count from its own bounds. With first 100 and end 150, SEEK_SET 10 goes to
// 110 and SEEK_END -10 to 140, while SEEK_SET 60 would reach 160 and is refused without moving.
bool sfseek(sFile* file, long offset, int whence) {
    if (!file) return false;
    if (!is_member(file)) return fseek(file->stream, offset, whence) == 0;
    long from;
    switch (whence) {
        case SEEK_SET:
            from = file->first;
            break;
        case SEEK_CUR:
            from = ftell(file->stream);
            break;
        case SEEK_END:
            from = file->end;
            break;
        default:
            return false;
    }
    long target;
    // A negative start is a failed ftell, and the checked addition keeps a huge offset from
    // wrapping back into the range.
    if (from < 0 || __builtin_add_overflow(from, offset, &target)) return false;
    // Outside the member lie other members' bytes.
    if (target < file->first || target > file->end) return false;
    return fseek(file->stream, target, SEEK_SET) == 0;
}

// A loose file reports its end after a read has run into it, a member as soon as its last byte is
// taken. A null file counts as ended, so read loops stop.
bool sfeof(sFile* file) {
    if (!file) return true;
    if (!is_member(file)) return feof(file->stream) != 0;
    return member_left(file) == 0;
}

int sfgetc(sFile* file) {
    if (!file) return -1;
    if (is_member(file) && member_left(file) == 0) return -1;
    int c = getc(file->stream);
    return c == EOF ? -1 : c;
}

bool sfread_byte(sFile* file, uint8_t* out) {
    return read_little_endian(file, out);
}
bool sfread_byte(sFile* file, int8_t* out) {
    return read_little_endian(file, out);
}
bool sfread_short(sFile* file, uint16_t* out) {
    return read_little_endian(file, out);
}
bool sfread_short(sFile* file, int16_t* out) {
    return read_little_endian(file, out);
}
bool sfread_long(sFile* file, uint32_t* out) {
    return read_little_endian(file, out);
}
bool sfread_long(sFile* file, int32_t* out) {
    return read_little_endian(file, out);
}

bool sfread(sFile* file, void* destination, size_t size, size_t count) {
    // A null destination is accepted when the request comes to zero bytes.
    if (!file || (!destination && size && count)) return false;
    size_t total;
    if (__builtin_mul_overflow(size, count, &total)) return false;
    if (!is_member(file)) {
        fread(destination, 1, total, file->stream);
        // Success is judged by the stream's flags: a read that stops exactly at the last byte does
        // not set the end flag and succeeds.
        return !feof(file->stream) && !ferror(file->stream);
    }
    size_t left = static_cast<size_t>(member_left(file));
    // With 30 bytes left, a request for 100 still delivers those 30 and then returns false.
    size_t want = total < left ? total : left;
    size_t got = want ? fread(destination, 1, want, file->stream) : 0;
    return got == total && !ferror(file->stream);
}

bool sfwrite(sFile* file, const void* source, size_t size, size_t count) {
    if (!file || (!source && size && count)) return false;
    size_t written = fwrite(source, size, count, file->stream);
    return written == count && !ferror(file->stream);
}
