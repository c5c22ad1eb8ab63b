#include "Plugins/AeroTable/TokenReader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Include/Units.h"

namespace {

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The number a token spells, as the C library reads it. False unless the whole token is one
// finite number: "0,75" written with a decimal comma would otherwise pass as 0, "nan" poison
// every sum it enters.
bool ParseNumber(std::string_view token, float* out) {
    char buffer[kMaxTokenChars + 1];
    const size_t n = token.size() < kMaxTokenChars ? token.size() : kMaxTokenChars;
    std::memcpy(buffer, token.data(), n);
    buffer[n] = '\0';
    char* end = nullptr;
    const float value = std::strtof(buffer, &end);
    if (end == buffer) return false;
    // The start it spells is kept, as the C library reads it; the token is still no number.
    *out = std::isfinite(value) ? value : 0.0f;
    return *end == '\0' && std::isfinite(value);
}

}  // namespace

bool cTokenReader::NextToken(std::string_view* token) {
    while (mAt < mText.size() && IsSpace(mText[mAt])) ++mAt;
    if (mAt >= mText.size()) {
        mEnded = true;
        return false;
    }
    const size_t start = mAt;
    while (mAt < mText.size() && !IsSpace(mText[mAt])) ++mAt;
    *token = mText.substr(start, mAt - start);
    mTokenAt = start;
    return true;
}

int32_t cTokenReader::LineAt(size_t at) const {
    const std::string_view before = mText.substr(0, at < mText.size() ? at : mText.size());
    int32_t line = 1;
    for (const char c : before) line += c == '\n' ? 1 : 0;
    return line;
}

bool cTokenReader::NextNonComment(std::string_view* token) {
    while (NextToken(token)) {
        if (token->find('(') == std::string_view::npos) {
            if (token->size() > kMaxTokenChars) {
                mBad = true;
                return false;
            }
            return true;
        }
        if (token->find(')') != std::string_view::npos) continue;
        const size_t close = mText.find(')', mAt);
        mAt = close == std::string_view::npos ? mText.size() : close + 1;
    }
    return false;
}

float cTokenReader::Value() {
    std::string_view token;
    float value = 0.0f;
    if (NextNonComment(&token) && !ParseNumber(token, &value) && mWordForFigure.empty()) {
        // Shown to the player: a spoiled file's bytes are shown as '?'.
        for (const char c : token.substr(0, 24)) mWordForFigure += c > ' ' && c < 127 ? c : '?';
        mWordAt = mTokenAt;
    }
    return value;
}

std::string cTokenReader::Fault() const {
    if (mText.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos)
        return "the file is empty";
    if (!mWordForFigure.empty())
        return "a word, \"" + mWordForFigure + "\", stands where a figure belongs";
    if (mBad) return "it holds a word where a figure belongs, or a word over 79 characters";
    if (mEnded) return "it ends before all its figures (cut short?)";
    return "";
}

int32_t cTokenReader::Int() {
    return ToWholeUnits(Value());
}

bool cTokenReader::Word(char* out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    std::string_view token;
    if (!NextNonComment(&token)) return false;
    if (token.size() >= size) {
        mBad = true;
        return false;
    }
    std::memcpy(out, token.data(), token.size());
    out[token.size()] = '\0';
    return true;
}

bool cTokenReader::Raw(float* out) {
    std::string_view token;
    if (!NextToken(&token)) return false;
    if (token.size() > kMaxTokenChars || !ParseNumber(token, out)) {
        mBad = true;
        return false;
    }
    return true;
}
