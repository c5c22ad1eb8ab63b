#pragma once
// Shown text of the front end: one 16-bit string with value semantics.
#include <cstdint>
#include <string>

class cWideText {
  public:
    cWideText() = default;
    explicit cWideText(std::u16string text) : mText(std::move(text)) {}
    cWideText(const cWideText&) = default;
    cWideText& operator=(const cWideText&) = default;
    virtual ~cWideText() = default;

    void Assign(const cWideText& other) { mText = other.mText; }
    int32_t GetLength() const { return int32_t(mText.size()); }
    char16_t GetChar(int32_t index) const;  // 0 outside the text
    void Set(const char16_t* text);         // null empties it
    void Set(const std::u16string& text) { mText = text; }
    // Copies what fits, always terminated, into a buffer of `sizeBytes`; *writtenBytes is the
    // copied text with its terminator. A buffer without room for a terminator gets nothing.
    bool CopyOut(char16_t* buffer, int32_t sizeBytes, int32_t* writtenBytes) const;
    void Clear() { mText.clear(); }

    const std::u16string& Text() const { return mText; }
    std::u16string& Text() { return mText; }

  private:
    std::u16string mText;
};
