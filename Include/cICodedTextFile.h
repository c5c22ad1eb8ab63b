#pragma once
// Text files whose bytes are shifted by their position, on the host's stdio streams. A file
// is coded when its first byte is 0; reads and writes on a plain file answer 0 (Gets falls
// back to the plain line read).
#include <cstdint>
#include <cstdio>

#include "Include/cIPlugin.h"

// The most a file opened for reading through the service may hold: its readers take key/value
// lines of at most 1000 characters (maps, types, loadouts, missions, texts), and the largest
// such file holds a few thousand lines. Anything far beyond is no such file and is refused, as
// is what is not a regular file (a folder, a named pipe).
inline constexpr uint64_t kCodedTextMaxBytes = uint64_t(16) << 20;

class cICodedTextFile : public cIPlugin {
  public:
    virtual FILE* Open(const char* name, const char* mode) = 0;  // null: not opened
    virtual long Tell(FILE* stream) = 0;
    virtual int Close(FILE* stream) = 0;
    virtual size_t Read(void* buffer, size_t size, size_t count, FILE* stream) = 0;
    // One line without its end, at most length - 1 characters; null once the end was met.
    virtual char* Gets(char* buffer, int length, FILE* stream) = 0;
    virtual int Puts(const char* text, FILE* stream) = 0;
    virtual int Printf(FILE* stream, const char* format, ...)
        __attribute__((format(printf, 3, 4))) = 0;
    virtual int Scanf(FILE* stream, const char* format, ...)
        __attribute__((format(scanf, 3, 4))) = 0;
    virtual int Eof(FILE* stream) = 0;
    virtual int Seek(FILE* stream, long offset, int origin) = 0;
};
