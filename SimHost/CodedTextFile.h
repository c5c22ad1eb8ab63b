#pragma once
// The coded text-file service: text files whose bytes are shifted by their position, so that
// they do not read as plain text on disk. Byte 0 of a coded file is the marker 0; every later
// byte at position k holds (plain byte + k) modulo 256. A file is coded when its first byte
// can be read and is 0. Its only state is which streams append; one stream is used by one
// thread at a time.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "Include/cICodedTextFile.h"

class cCodedTextFile : public cICodedTextFile {
  public:
    // Told of a file refused for reading (not a regular file, far too large, or holding the
    // zeros an interrupted copy leaves), with the name as given and the reason; the host names
    // it to the player. Without it the refusal is said on the standard error.
    using tRefused = std::function<void(const std::string& name, const std::string& why)>;
    void SetRefusedReport(tRefused report) { mRefused = std::move(report); }

    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_CodedTextFile, IID_Plugin});
    }

    // "r..." opens for reading in binary; "w..." creates the file and writes the marker; any
    // other mode opens the file as the run time would. Names go through the path layer.
    FILE* Open(const char* name, const char* mode) override;
    long Tell(FILE* stream) override;
    int Close(FILE* stream) override;
    size_t Read(void* buffer, size_t size, size_t count, FILE* stream) override;
    char* Gets(char* buffer, int length, FILE* stream) override;
    int Puts(const char* text, FILE* stream) override;
    __attribute__((format(printf, 3, 4))) int Printf(FILE* stream, const char* format,
                                                     ...) override;
    __attribute__((format(scanf, 3, 4))) int Scanf(FILE* stream, const char* format, ...) override;
    int Eof(FILE* stream) override;
    int Seek(FILE* stream, long offset, int origin) override;

  private:
    int WriteCoded(const char* text, size_t length, FILE* stream);
    bool Appending(FILE* stream);
    bool Coded(FILE* stream);

    // Streams opened for appending: their writes land at the end whatever the position says.
    std::mutex mLock;
    std::set<FILE*> mAppending;
    // Streams opened for reading only, and whether each is coded: their first byte cannot
    // change, so it is read once rather than at every line.
    std::map<FILE*, bool> mReading;
    // What each of those streams reads: the file as it was read whole at its opening.
    std::map<FILE*, std::unique_ptr<std::string>> mContents;
    tRefused mRefused;
};
