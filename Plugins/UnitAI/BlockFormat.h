#pragma once
// Argument formats field by field (private to the library): the walk the mission-script reader
// and the block lengths share, and the named fields of a command row, whose offsets follow from
// the row's format when the library is compiled.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Plugins/UnitAI/CommandTable.h"

struct sAIField {
    char letter;    // b w i l d s, or the empty field's own character
    int32_t bytes;  // 0 for an empty field
};

// Reads the N of "s(N)" starting at the 's'. The characters the notation takes are added to
// *used; a notation that cannot be read gives false (the 's' is then an empty field).
constexpr bool ReadAITextLength(const char* at, size_t left, int32_t* bytes, size_t* used) {
    // "s(" then at least one digit, then ")".
    if (left < 4 || at[0] != 's' || at[1] != '(') return false;
    int32_t value = 0;
    size_t i = 2;
    for (; i < left && at[i] >= '0' && at[i] <= '9'; ++i) {
        value = value * 10 + (at[i] - '0');
        // No text field may be longer than a parsed block.
        if (value > kAIParseBlockBytes) return false;
    }
    if (i == 2 || i >= left || at[i] != ')') return false;
    *bytes = value;
    *used = i + 1;
    return true;
}

// Every letter is a field, empty ones included, because a mission script gives each letter a
// word.
template <class tVisit>
constexpr void ForEachAIField(const char* format, size_t maxChars, tVisit visit) {
    if (!format) return;
    for (size_t i = 0; i < maxChars && format[i] != '\0'; ++i) {
        const char c = format[i];
        sAIField field{c, 0};
        switch (c) {
            case 'b':
                field.bytes = 1;
                break;
            case 'w':
                field.bytes = 2;
                break;
            case 'i':
            case 'l':
                field.bytes = 4;
                break;
            case 'd':
                field.bytes = 8;
                break;
            case 's': {
                int32_t bytes = 0;
                size_t used = 0;
                if (ReadAITextLength(format + i, maxChars - i, &bytes, &used)) {
                    field.bytes = bytes;
                    i += used - 1;
                }
                break;
            }
            default:
                break;
        }
        visit(field);
    }
}

// One field of a block: where it lies and what it holds.
template <class T>
struct tAIField {
    int32_t offset;
};
struct sAITextField {
    int32_t offset;
    int32_t bytes;
};

// Blocks are unaligned bytes: fields are copied in and out. A missing block reads as zeros and
// takes no writes; the stack pads every block of a known code to its row's length.
template <class T>
T ReadField(const uint8_t* block, tAIField<T> field) {
    T value{};
    if (block) std::memcpy(&value, block + field.offset, sizeof value);
    return value;
}
template <class T>
void WriteField(uint8_t* block, tAIField<T> field, std::type_identity_t<T> value) {
    if (block) std::memcpy(block + field.offset, &value, sizeof value);
}
// A text field as a terminated name; the last byte of the field is never taken.
template <size_t N>
void ReadText(const uint8_t* block, sAITextField field, char (&out)[N]) {
    static_assert(N > 0);
    std::memset(out, 0, N);
    const size_t take = size_t(field.bytes) < N ? size_t(field.bytes) : N;
    if (block && take > 0) std::memcpy(out, block + field.offset, take - 1);
}

// A row's format, asked for its fields by position. Asking for a field the format does not
// have, or with the wrong type, does not compile.
class cAIRowFormat {
  public:
    consteval explicit cAIRowFormat(const char* format) : mFormat(format) {}

    consteval tAIField<uint8_t> Byte(int index) const { return {Find(index, "b").offset}; }
    consteval tAIField<int32_t> Long(int index) const { return {Find(index, "il").offset}; }
    consteval tAIField<double> Real(int index) const { return {Find(index, "d").offset}; }
    consteval sAITextField Text(int index) const {
        const sFound found = Find(index, "s");
        return {found.offset, found.bytes};
    }
    consteval int32_t Length() const {
        int32_t length = 0;
        ForEachAIField(mFormat, kAICommandFormatChars,
                       [&](const sAIField& field) { length += field.bytes; });
        return length;
    }
    constexpr const char* Format() const { return mFormat; }

  private:
    struct sFound {
        int32_t offset;
        int32_t bytes;
    };
    consteval sFound Find(int index, const char* letters) const {
        int32_t offset = 0;
        int position = 0;
        sFound found{-1, 0};
        ForEachAIField(mFormat, kAICommandFormatChars, [&](const sAIField& field) {
            if (position++ == index) {
                for (const char* l = letters; *l; ++l)
                    if (*l == field.letter && field.bytes > 0) found = {offset, field.bytes};
            }
            offset += field.bytes;
        });
        if (found.offset < 0) throw "the row's format has no such field";
        return found;
    }

    const char* mFormat;
};

// A block of one row built in place (for the commands a controller pushes or flies itself).
template <class tRow>
struct tAIBlock {
    static constexpr int32_t kLength = tRow::kFormat.Length();
    uint8_t bytes[kLength] = {};
    template <class T>
    tAIBlock& Set(tAIField<T> field, std::type_identity_t<T> value) {
        WriteField(bytes, field, value);
        return *this;
    }
};
