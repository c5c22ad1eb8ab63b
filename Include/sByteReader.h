#pragma once
// The one bounded little-endian reader for every file reader and message parser, engine and
// plug-ins alike, and the read position the host's event sink hands to the map in play for
// every map message. What is left is checked before every read; a read that does not fit
// reads nothing and sets a sticky failure flag, so a parser reads all the fields of a record
// and checks once, after the last. The reader never owns the bytes.
//
//   sByteReader r(bytes, size);
//   uint32_t count = r.U32();
//   std::span<const uint8_t> items = r.Bytes(count);
//   if (!r.Ok()) return false;   // short, or count past the end
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

struct sByteReader {
    const uint8_t* data = nullptr;
    size_t position = 0;  // next byte to read
    size_t length = 0;    // bytes in data
    bool bad = false;     // a read did not fit; sticky

    sByteReader() = default;
    sByteReader(const uint8_t* bytes, size_t size) : data(bytes), length(bytes ? size : 0) {}
    explicit sByteReader(std::span<const uint8_t> bytes)
        : sByteReader(bytes.data(), bytes.size()) {}

    // Each gives 0 (an empty view) once the input has run out.
    uint8_t U8() {
        const uint8_t* at;
        return Take(1, &at) ? at[0] : 0;
    }
    uint16_t U16() {
        const uint8_t* at;
        return Take(2, &at) ? uint16_t(at[0] | at[1] << 8) : 0;
    }
    uint32_t U32() {
        const uint8_t* at;
        if (!Take(4, &at)) return 0;
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
               uint32_t(at[3]) << 24;
    }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    // A view of the next n bytes, valid as long as the input is.
    std::span<const uint8_t> Bytes(size_t n) {
        const uint8_t* at;
        return Take(n, &at) ? std::span<const uint8_t>(at, n) : std::span<const uint8_t>();
    }
    // The next n bytes as characters, as they stand (zeros included).
    std::string_view Chars(size_t n) {
        std::span<const uint8_t> view = Bytes(n);
        return std::string_view(reinterpret_cast<const char*>(view.data()), view.size());
    }
    // Copies the next n bytes; out is left as it was when they are not there.
    void Copy(void* out, size_t n) {
        const uint8_t* at;
        if (Take(n, &at) && n) std::memcpy(out, at, n);
    }
    void Skip(size_t n) {
        const uint8_t* at;
        Take(n, &at);
    }
    // Moves to a position counted from the start; a position past the end fails.
    void Seek(size_t to) {
        if (bad || to > length) {
            bad = true;
            return;
        }
        position = to;
    }

    void Fail() { bad = true; }
    bool Ok() const { return !bad; }
    size_t Left() const { return !bad && position < length ? length - position : 0; }
    const uint8_t* Here() const { return data + (position < length ? position : length); }

  private:
    // Where the next n bytes are; false, with the flag set, when fewer are left.
    bool Take(size_t n, const uint8_t** at) {
        if (bad || n > Left()) {
            bad = true;
            return false;
        }
        *at = data + position;
        position += n;
        return true;
    }
};
