#pragma once
// Walks an argument format field by field (private to the library). Every letter is a field,
// empty ones included, because a mission script gives each letter a word.
#include <cstddef>
#include <cstdint>

struct sAIField {
    char letter;    // b w i l d s, or the empty field's own character
    int32_t bytes;  // 0 for an empty field
};

// Reads the N of "s(N)" starting at the 's'. The characters the notation takes are added to
// *used; a notation that cannot be read gives false (the 's' is then an empty field).
bool ReadAITextLength(const char* at, size_t left, int32_t* bytes, size_t* used);

template <class tVisit>
void ForEachAIField(const char* format, size_t maxChars, tVisit visit) {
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
