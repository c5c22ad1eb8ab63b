// The coded text-file service.
#include "SimHost/CodedTextFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Include/TextZeros.h"
#include "Platform/Paths.h"
#include "SimHost/HostFiles.h"

namespace {

constexpr size_t kLineBytes = 10000;   // the most one line Scanf reads
constexpr size_t kEncodeBytes = 1024;  // text is encoded and written in pieces of this size

// True when the stream's first byte can be read and is 0. The position is kept, and so is the
// end-of-file indicator: when it was set, the byte at the position is read again to set it.
bool IsCoded(FILE* stream) {
    const bool atEnd = std::feof(stream) != 0;
    const long position = std::ftell(stream);
    if (position < 0 || std::fseek(stream, 0, SEEK_SET) != 0) return false;
    const int first = std::fgetc(stream);
    std::fseek(stream, position, SEEK_SET);
    if (atEnd && std::fgetc(stream) != EOF) std::fseek(stream, position, SEEK_SET);
    return first == 0;
}

// The whole of a file opened for reading.
std::string ReadWhole(FILE* stream) {
    std::string bytes;
    char piece[1 << 16];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, stream)) > 0;) bytes.append(piece, n);
    return bytes;
}

// The byte at file position `position` as it is stored and as it is meant.
inline uint8_t Encode(uint8_t plain, long position) {
    return uint8_t(plain + uint8_t(position));
}
inline uint8_t Decode(uint8_t stored, long position) {
    return uint8_t(stored - uint8_t(position));
}

}  // namespace

FILE* cCodedTextFile::Open(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    if (mode[0] == 'r' || mode[0] == 'R') {
        std::string why;
        FILE* disk = host_file_open(name, "rb", {}, kCodedTextMaxBytes, &why);
        FILE* stream = nullptr;
        auto bytes = std::make_unique<std::string>();
        if (disk) {
            // Read whole once: the zeros are looked for before any line is handed out, and the
            // lines then come from memory rather than from the disk a second time.
            *bytes = ReadWhole(disk);
            // Read as if it ended at its zeros, a spoiled file would pass for a shorter whole one.
            if (const size_t line = TextZerosLine(*bytes)) {
                why = TextZerosProblem(line);
            } else if (bytes->empty()) {
                // Nothing to read twice; a stream on no bytes would not report its end.
                std::rewind(disk);
                stream = disk;
                disk = nullptr;
            } else {
                stream = paths_open_bytes(*bytes);
            }
            if (disk) std::fclose(disk);
        }
        if (!stream) {
            if (why.empty()) return nullptr;
            if (mRefused)
                mRefused(name, why);
            else
                std::fprintf(stderr, "%s: %s\n", paths_display(name).c_str(), why.c_str());
            return nullptr;
        }
        const bool coded = IsCoded(stream);
        std::lock_guard hold(mLock);
        mReading[stream] = coded;
        mContents[stream] = std::move(bytes);
        return stream;
    }
    if (mode[0] == 'w' || mode[0] == 'W') {
        FILE* stream = host_file_open(name, "w+");
        if (stream) {
            std::fputc(0, stream);
            std::fflush(stream);
        }
        return stream;
    }
    FILE* stream = host_file_open(name, mode);
    if (stream && (mode[0] == 'a' || mode[0] == 'A')) {
        std::lock_guard hold(mLock);
        mAppending.insert(stream);
    }
    return stream;
}

bool cCodedTextFile::Appending(FILE* stream) {
    std::lock_guard hold(mLock);
    return mAppending.count(stream) != 0;
}

bool cCodedTextFile::Coded(FILE* stream) {
    {
        std::lock_guard hold(mLock);
        auto found = mReading.find(stream);
        if (found != mReading.end()) return found->second;
    }
    return IsCoded(stream);
}

long cCodedTextFile::Tell(FILE* stream) {
    return stream ? std::ftell(stream) : -1;
}

int cCodedTextFile::Close(FILE* stream) {
    if (!stream) return EOF;
    std::unique_ptr<std::string> contents;
    {
        std::lock_guard hold(mLock);
        mAppending.erase(stream);
        mReading.erase(stream);
        auto found = mContents.find(stream);
        if (found != mContents.end()) {
            contents = std::move(found->second);
            mContents.erase(found);
        }
    }
    return std::fclose(stream);  // the bytes it read go after it
}

size_t cCodedTextFile::Read(void* buffer, size_t size, size_t count, FILE* stream) {
    if (!buffer || !stream || std::feof(stream) || !Coded(stream)) return 0;
    const long position = std::ftell(stream);
    const size_t items = std::fread(buffer, size, count, stream);
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < items * size; ++i) bytes[i] = Decode(bytes[i], position + long(i));
    return items;
}

char* cCodedTextFile::Gets(char* buffer, int length, FILE* stream) {
    if (!buffer || !stream || length < 1) return nullptr;
    if (!Coded(stream)) return std::fgets(buffer, length, stream);
    if (std::feof(stream)) {
        buffer[0] = '\0';
        return nullptr;
    }
    // Byte by byte through the stream's own buffer: each byte of the file is read once, however
    // short its lines.
    const long position = std::ftell(stream);
    if (position < 0) return nullptr;
    const size_t limit = size_t(length - 1);
    size_t stored = 0;
    while (stored < limit) {
        const int got = std::getc(stream);
        if (got == EOF) {
            // Nothing left: the end is met here. The buffer keeps the last line for a reader
            // that tests the end before using it; a reader looping on the result stops rather
            // than take that line a second time.
            if (stored == 0) return nullptr;
            // A last line without its end: the end is met at the next call.
            std::clearerr(stream);
            break;
        }
        const uint8_t c = Decode(uint8_t(got), position + long(stored));
        if (c == '\n' || c == '\v' || c == '\r' || c == '\0') {
            buffer[stored] = '\0';
            return buffer;
        }
        buffer[stored++] = char(c);
    }
    buffer[stored] = '\0';
    return buffer;
}

int cCodedTextFile::WriteCoded(const char* text, size_t length, FILE* stream) {
    // A write may follow a read only after a positioning call.
    // Encoded for the place the bytes land: the end, when appending.
    const bool append = Appending(stream);
    long position = append ? 0 : std::ftell(stream);
    if (position < 0 || std::fseek(stream, position, append ? SEEK_END : SEEK_SET) != 0) return 0;
    if (append && (position = std::ftell(stream)) < 0) return 0;
    size_t written = 0;
    uint8_t piece[kEncodeBytes];
    while (written < length) {
        const size_t n = std::min(length - written, sizeof piece);
        for (size_t i = 0; i < n; ++i) {
            piece[i] = Encode(uint8_t(text[written + i]), position + long(written + i));
        }
        const size_t put = std::fwrite(piece, 1, n, stream);
        written += put;
        if (put != n) break;
    }
    return int(written);
}

int cCodedTextFile::Puts(const char* text, FILE* stream) {
    if (!text || !stream || !Coded(stream)) return 0;
    return WriteCoded(text, std::strlen(text), stream);
}

int cCodedTextFile::Printf(FILE* stream, const char* format, ...) {
    if (!stream || !format || !Coded(stream)) return 0;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (needed > 0) {
        text.resize(size_t(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(size_t(needed));
    }
    va_end(args);
    return WriteCoded(text.data(), text.size(), stream);
}

int cCodedTextFile::Scanf(FILE* stream, const char* format, ...) {
    if (!stream || !format || std::feof(stream) || !Coded(stream)) return 0;
    std::vector<char> line(kLineBytes);
    if (!Gets(line.data(), int(line.size()), stream)) return 0;
    va_list args;
    va_start(args, format);
    const int fields = std::vsscanf(line.data(), format, args);
    va_end(args);
    return fields < 0 ? 0 : fields;
}

int cCodedTextFile::Eof(FILE* stream) {
    return stream ? std::feof(stream) : 1;
}

int cCodedTextFile::Seek(FILE* stream, long offset, int origin) {
    if (!stream) return -1;
    IsCoded(stream);
    return std::fseek(stream, offset, origin);
}
