#pragma once
// The key/value text files of the plug-ins (".OCC", ".LO", input-state descriptions, map and
// tile files): read one line at a time through the host's coded text-file service, normalised
// (a..z upper-cased, the line cut at its first control byte), split into bounded words, and
// numbers read in the C locale whatever locale the process runs in.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "Include/TextZeros.h"
#include "Include/Units.h"
#include "Include/cICodedTextFile.h"
#include "Platform/NoCase.h"
#include "Platform/Paths.h"

inline constexpr int kDataLineChars = 1000;  // longest line the key/value readers take
inline constexpr int kDataWordChars = 63;    // longest word; the rest of a longer one is dropped
inline constexpr int kDataMaxWords = 24;     // words kept per line; later ones are dropped

// a..z to A..Z; the line ends at the first byte whose value as a signed 8-bit number is below
// 20: tab, line ends and every other control character, and every byte from 128 up.
inline void DataLineNormalise(char* line) {
    for (char* at = line; *at; ++at) {
        if (static_cast<int8_t>(*at) < 20) {
            *at = '\0';
            return;
        }
        if (*at >= 'a' && *at <= 'z') *at = static_cast<char>(*at - 'a' + 'A');
    }
}

inline char DataUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool DataLineHasKey(const char* line, const char* key) {
    return std::strncmp(line, key, std::strlen(key)) == 0;
}

// A last line that lacks its line break and spells only the start of one of the keys ("WEAP"
// for "WEAPON: ") is what a file cut short leaves: the key's line was lost with the rest.
inline bool DataLineIsCutKey(const char* line, bool lineEnded,
                             std::initializer_list<const char*> keys) {
    const size_t length = std::strlen(line);
    if (lineEnded || length == 0) return false;
    for (const char* key : keys) {
        if (length < std::strlen(key) && std::strncmp(line, key, length) == 0) return true;
    }
    return false;
}

// The blanks of the "%s" conversion.
inline bool DataIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Copies text into a field of `capacity` bytes, cut to capacity - 1 and always terminated.
inline void DataCopyText(char* field, size_t capacity, const char* text) {
    if (capacity == 0) return;
    size_t length = text ? std::strlen(text) : 0;
    if (length > capacity - 1) length = capacity - 1;
    if (length) std::memcpy(field, text, length);
    field[length] = '\0';
}
template <size_t N>
void DataCopyText(char (&field)[N], const char* text) {
    DataCopyText(field, N, text);
}

// value held to the 32-bit range rather than wrapping.
inline int32_t DataClamped(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The whole number at the start of text as atoi reads it (leading blanks, a sign, decimal
// digits; nothing else), held to the 32-bit range rather than overflowing.
inline int32_t DataWhole(const char* text) {
    while (DataIsBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value <= int64_t(1) << 32) value = value * 10 + (*text - '0');
    }
    return DataClamped(negative ? -value : value);
}

// The number at the start of text as atof reads it in the C locale (leading blanks, a sign,
// digits with a '.' fraction and an exponent); 0 when there is none.
inline double DataNumber(const char* text) {
    while (DataIsBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (*text == '-') return 0.0;  // one sign only
    double value = 0.0;
    const char* end = text + std::strlen(text);
    std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too small rounds to 0, too large to infinity, as atof gives them.
        const char* e = text;
        while (e < result.ptr && *e != 'e' && *e != 'E') ++e;
        bool tiny = e + 1 < result.ptr && e[1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

inline bool DataFlag(const char* text) {
    return DataWhole(text) != 0;
}

// value x factor + 0.5, cut toward zero, held to the 32-bit range (0 for not-a-number).
inline int32_t DataScaled(double value, double factor) {
    return ToWholeUnits(value * factor + 0.5);
}

// A file's metres become world units and its degrees angle units with a half added before the
// cut (so -1.5 m gives -1535, not -1536).
inline int32_t DataMetresToWu(double metres) {
    return DataScaled(metres, kWuPerMetre);
}
inline int32_t DataDegreesToAu(double degrees) {
    return DataScaled(degrees, kAuPerDegree);
}

// The words of a text, split at blanks as repeated "%s" conversions would split it; at most
// kDataMaxWords words of at most kDataWordChars characters each. A missing word is "".
class cDataWords {
  public:
    explicit cDataWords(const char* text) {
        while (text && *text && mCount < kDataMaxWords) {
            while (DataIsBlank(*text)) ++text;
            if (!*text) break;
            size_t length = 0;
            while (text[length] && !DataIsBlank(text[length])) ++length;
            size_t kept = length < size_t(kDataWordChars) ? length : size_t(kDataWordChars);
            std::memcpy(mWords[mCount], text, kept);
            mWords[mCount][kept] = '\0';
            ++mCount;
            text += length;
        }
    }
    int Count() const { return mCount; }
    const char* operator[](int index) const {
        return index >= 0 && index < mCount ? mWords[index] : "";
    }
    bool Has(int index) const { return index >= 0 && index < mCount; }

  private:
    char mWords[kDataMaxWords][kDataWordChars + 1] = {};
    int mCount = 0;
};

// "%s\%s": the separator the data files and the host's file service expect.
inline std::string DataPath(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    path += '\\';
    path += name ? name : "";
    return path;
}

// One data file opened for reading through the coded text-file service, closed with the
// reader. Every line comes back, the last one also without a line break; a line longer than
// the buffer comes back in pieces.
class cDataLineReader {
  public:
    cDataLineReader(cICodedTextFile* files, const std::string& path) : mFiles(files), mPath(path) {
        if (mFiles) mStream = mFiles->Open(path.c_str(), "r");
    }
    ~cDataLineReader() {
        if (mStream) mFiles->Close(mStream);
    }
    cDataLineReader(const cDataLineReader&) = delete;
    cDataLineReader& operator=(const cDataLineReader&) = delete;

    bool IsOpen() const { return mStream != nullptr; }
    // For a file that did not open: why, when one of its name stands there (the zeros an
    // interrupted copy leaves, a folder in its place); "" when there is none. The service has
    // named it already; the reader uses this to refuse what the file was for, not to skip it.
    std::string Refusal() const {
        if (!mFiles || mStream) return "";
        const std::filesystem::path file = paths_resolve(mPath);
        if (file.empty()) return "";
        std::string bytes, why;
        if (!paths_read_file(file, kCodedTextMaxBytes, &bytes, &why))
            return why.empty() ? "it cannot be read" : why;
        const size_t line = TextZerosLine(bytes);
        return line ? TextZerosProblem(line) : "it cannot be read";
    }
    // The next line, as the file holds it, into buffer (capacity bytes with the terminator);
    // false once nothing is left.
    bool Next(char* buffer, int capacity) {
        if (!mStream || capacity < 2) return false;
        buffer[0] = '\0';
        const long before = mFiles->Tell(mStream);
        if (!mFiles->Gets(buffer, capacity, mStream)) return false;
        buffer[capacity - 1] = '\0';
        // The coded service drops the line break it stops at, the plain read keeps it: a
        // break was met when it is in the line or when more was read than the line holds.
        const long after = mFiles->Tell(mStream);
        const size_t length = std::strlen(buffer);
        mLineEnded = (length > 0 && buffer[length - 1] == '\n') ||
                     (before >= 0 && after >= before && size_t(after - before) > length);
        return true;
    }
    // Whether the line Next gave last ended in a line break in the file; false for a last line
    // without one (a file cut short, or one whose writer left it off).
    bool LineEnded() const { return mLineEnded; }

  private:
    cICodedTextFile* mFiles = nullptr;
    std::string mPath;
    FILE* mStream = nullptr;
    bool mLineEnded = true;
};
