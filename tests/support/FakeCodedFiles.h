#pragma once
// A coded text-file service on real files, for tests that read data files through the host:
// names are found through the platform path layer (either separator, any case), and files are
// read as plain text (a line comes back with its line end, as the C library reads it). Coded
// files are not decoded. cFilesHost is a cFakeHost that hands it out.
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Include/cICodedTextFile.h"
#include "Platform/Paths.h"
#include "tests/support/FakeHost.h"

class cFakeCodedFiles : public cICodedTextFile {
  public:
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount > 0 ? --mRefCount : 0; }

    FILE* Open(const char* name, const char* mode) override {
        if (!name || !mode) return nullptr;
        ++mOpens;
        bool reading = mode[0] == 'r';
        std::filesystem::path path = reading ? paths_resolve(name) : paths_resolve_new(name);
        if (path.empty()) return nullptr;
        std::string binary = std::string(mode[0] == 'r' ? "rb" : mode[0] == 'a' ? "ab" : "wb");
        return std::fopen(path.c_str(), binary.c_str());
    }
    long Tell(FILE* stream) override { return std::ftell(stream); }
    int Close(FILE* stream) override { return stream ? std::fclose(stream) : 0; }
    size_t Read(void* buffer, size_t size, size_t count, FILE* stream) override {
        return std::fread(buffer, size, count, stream);
    }
    char* Gets(char* buffer, int length, FILE* stream) override {
        return std::fgets(buffer, length, stream);
    }
    int Puts(const char* text, FILE* stream) override { return std::fputs(text, stream); }
    int Printf(FILE* stream, const char* format, ...) override {
        va_list args;
        va_start(args, format);
        int written = std::vfprintf(stream, format, args);
        va_end(args);
        return written;
    }
    int Scanf(FILE* stream, const char* format, ...) override {
        va_list args;
        va_start(args, format);
        int read = std::vfscanf(stream, format, args);
        va_end(args);
        return read;
    }
    int Eof(FILE* stream) override { return std::feof(stream); }
    int Seek(FILE* stream, long offset, int origin) override {
        return std::fseek(stream, offset, origin);
    }

    int mOpens = 0;  // open attempts, successful or not
};

class cFilesHost : public cFakeHost {
  public:
    cICodedTextFile* GetCodedFileService() override { return &mFiles; }
    float GetVersion() override { return 1.0f; }

    cFakeCodedFiles mFiles;
};
