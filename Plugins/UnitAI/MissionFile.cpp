#include "Plugins/UnitAI/MissionFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Include/TextZeros.h"
#include "Plugins/UnitAI/AIFiles.h"
#include "Plugins/UnitAI/BlockFormat.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The words of a line, split at ' ' and '\n' only; runs of separators make no empty words.
class cWords {
  public:
    explicit cWords(std::string_view line) : mLine(line) {}
    // False when the line has no more words.
    bool Next(std::string_view* word) {
        while (mAt < mLine.size() && IsSeparator(mLine[mAt])) ++mAt;
        if (mAt >= mLine.size()) return false;
        const size_t start = mAt;
        while (mAt < mLine.size() && !IsSeparator(mLine[mAt])) ++mAt;
        *word = mLine.substr(start, mAt - start);
        return true;
    }

  private:
    static bool IsSeparator(char c) { return c == ' ' || c == '\n'; }
    std::string_view mLine;
    size_t mAt = 0;
};

// As the C runtime reads a number: leading blanks skipped, an optional sign, then as much as
// forms a number; nothing usable gives 0.
std::string_view NumberStart(std::string_view word, bool* negative) {
    size_t i = 0;
    while (i < word.size() && IsBlank(word[i])) ++i;
    *negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        *negative = word[i] == '-';
        ++i;
    }
    return word.substr(i);
}

// Saturated to 32 bits: a script's out-of-range number must not be undefined behaviour.
int32_t WordToInt(std::string_view word) {
    bool negative = false;
    const std::string_view digits = NumberStart(word, &negative);
    uint64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::invalid_argument) return 0;
    const uint64_t limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (result.ec == std::errc::result_out_of_range || value > limit) value = limit;
    return negative ? int32_t(-int64_t(value)) : int32_t(value);
}

// Infinities and NaN become 0 like any other malformed number: the controllers would carry
// them into positions.
double WordToReal(std::string_view word) {
    bool negative = false;
    const std::string_view digits = NumberStart(word, &negative);
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0;
    return negative ? -value : value;
}

template <class T>
void Put(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

void ParseLine(std::string_view line, tAICommandCallback callback, void* context,
               const sAICommandDef* table, int32_t rowCount) {
    // A NUL ends the line, as it ends the C runtime's string.
    line = line.substr(0, std::min(line.size(), line.find('\0')));
    if (line.size() >= 2 && line[0] == '/' && line[1] == '/') return;
    cWords words(line);
    std::string_view keyword;
    if (!words.Next(&keyword)) return;
    const sAICommandDef* row = nullptr;
    for (int32_t i = 0; i < rowCount && !row; ++i) {
        const char* name = table[i].name;
        if (keyword.size() < kAICommandNameChars &&
            std::strncmp(name, keyword.data(), keyword.size()) == 0 && name[keyword.size()] == '\0')
            row = &table[i];
    }
    if (!row) return;

    uint8_t block[kAIParseBlockBytes] = {};
    int32_t at = 0;
    bool full = false;
    ForEachAIField(row->format, kAICommandFormatChars, [&](const sAIField& field) {
        std::string_view word;
        const bool taken = words.Next(&word);
        // A format longer than the block stops where the block ends.
        if (full || field.bytes > kAIParseBlockBytes - at) {
            full = true;
            return;
        }
        if (taken) {
            switch (field.letter) {
                case 'b':
                    Put(block + at, uint8_t(WordToInt(word)));
                    break;
                case 'w':
                    Put(block + at, uint16_t(WordToInt(word)));
                    break;
                case 'i':
                case 'l':
                    Put(block + at, WordToInt(word));
                    break;
                case 'd':
                    Put(block + at, WordToReal(word));
                    break;
                case 's':
                    if (field.bytes > 0) {
                        const size_t n = std::min(word.size(), size_t(field.bytes - 1));
                        std::memcpy(block + at, word.data(), n);
                    }
                    break;
                default:
                    break;
            }
        }
        at += field.bytes;
    });
    callback(row->code, block, at, context);
}

}  // namespace

void ParseMissionText(const char* text, size_t size, tAICommandCallback callback, void* context,
                      const sAICommandDef* table, int32_t rowCount) {
    if (!text || !callback || !table || rowCount <= 0) return;
    // Lines as the C runtime hands them to a text-mode reader: CR LF becomes LF, and at most
    // 255 characters at a time, the line break counted.
    std::string line;
    line.reserve(kAIMissionLineChars);
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') continue;
        line += c;
        if (c == '\n' || line.size() == kAIMissionLineChars) {
            ParseLine(line, callback, context, table, rowCount);
            line.clear();
        }
    }
    if (!line.empty()) ParseLine(line, callback, context, table, rowCount);
}

bool ParseMissionFile(const char* path, tAICommandCallback callback, void* context,
                      const sAICommandDef* table, int32_t rowCount, std::string* why) {
    std::string text;
    bool tooLarge = false;
    if (!ReadAIFile(path, kAIMaxMissionFileBytes, &text, &tooLarge) || tooLarge) return false;
    // Zeros are what an interrupted copy leaves: the orders would read as ending at them.
    if (const size_t line = TextZerosLine(text)) {
        if (why) *why = TextZerosProblem(line);
        return false;
    }
    ParseMissionText(text.data(), text.size(), callback, context, table, rowCount);
    return true;
}
