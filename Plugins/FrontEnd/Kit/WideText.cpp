/*
 * Bounds-checked reading and terminated copying for the front end's 16-bit strings.
 */
#include "Plugins/FrontEnd/Kit/WideText.h"

#include <algorithm>

char16_t cWideText::GetChar(int32_t index) const {
    if (index < 0 || index >= GetLength()) return 0;
    return mText[size_t(index)];
}

void cWideText::Set(const char16_t* text) {
    if (!text) {
        mText.clear();
        return;
    }
    mText = text;
}

bool cWideText::CopyOut(char16_t* buffer, int32_t sizeBytes, int32_t* writtenBytes) const {
    if (writtenBytes) *writtenBytes = 0;
    // Below two bytes there is no 16-bit slot for the terminator.
    if (!buffer || sizeBytes < 2) return true;
    // Whole 16-bit slots less one for the terminator: 7 bytes give 3 slots and room for 2
    // characters, so a text of 5 is cut to 2 and *writtenBytes becomes 6.
    const int32_t room = sizeBytes / 2 - 1;
    const int32_t copied = std::min(room, GetLength());
    std::copy_n(mText.data(), size_t(copied), buffer);
    buffer[copied] = 0;
    buffer[sizeBytes / 2 - 1] = 0;
    if (writtenBytes) *writtenBytes = (copied + 1) * 2;
    return true;
}
