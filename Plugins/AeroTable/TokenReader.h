#pragma once
// Reads the table model's text files token by token. Tokens are separated by white space and
// hold at most 79 characters; a longer one marks the reader bad rather than being cut, so the
// fields after it cannot shift. Values and words skip comments: a token containing "(" is a
// comment, alone when it also contains ")", else up to and including the next ")" in the text.
// Raw numbers (the plain tables) skip nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kMaxTokenChars = 79;

class cTokenReader {
  public:
    explicit cTokenReader(std::string_view text) : mText(text) {}

    // A number after any comments; 0 past the end (then Ended() is true). A token that is not
    // wholly a finite number ("0,75", "nan", "1e39") reads as the number its start spells, or
    // 0, and is kept as the word that stands where a figure belongs.
    float Value();
    // A number truncated toward zero, saturating at the int range.
    int32_t Int();
    // A word after any comments, copied into out (size bytes, always terminated). False past
    // the end, or when the word does not fit: it is refused, not cut.
    bool Word(char* out, size_t size);
    // The next plain number, no comment skipping. False past the end or on a token that is not
    // a number.
    bool Raw(float* out);

    bool Ended() const { return mEnded; }
    bool Bad() const { return mBad; }
    // The first token Value() or Int() met that spells no number; "" when none.
    const std::string& WordForFigure() const { return mWordForFigure; }
    // The line (from 1) of the token Value() read last, and of the word for a figure.
    int32_t Line() const { return LineAt(mTokenAt); }
    int32_t WordForFigureLine() const { return LineAt(mWordAt); }
    // What is wrong with the text as far as it was read, for a message: "" when nothing.
    std::string Fault() const;

  private:
    bool NextToken(std::string_view* token);
    bool NextNonComment(std::string_view* token);
    int32_t LineAt(size_t at) const;

    std::string_view mText;
    size_t mAt = 0;
    size_t mTokenAt = 0;  // where the last token began
    size_t mWordAt = 0;   // where the word for a figure began
    bool mEnded = false;
    bool mBad = false;
    std::string mWordForFigure;
};
