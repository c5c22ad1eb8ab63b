// Opening a data file: only a regular file, and never one far larger than its reader can use.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/Paths.h"

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a plain file";
}

// Turns a C mode into open flags that agree with the mode later given to fdopen: "w+b" becomes
// O_RDWR with O_CREAT and O_TRUNC, while "r+" does not create the file. A 'b' changes nothing.
int OpenFlags(const char* mode) {
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'w':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        case 'a':
            return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        default:
            return plus ? O_RDWR : O_RDONLY;
    }
}

void Say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

}  // namespace

std::string paths_size_text(uint64_t bytes) {
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    // Exactly 3 MiB reads "3 MiB", but one byte more reads "3145729 bytes". From 10 MiB the
    // remainder is cut, so 10.9 MiB reads "10 MiB".
    if (bytes >= 10 * kMiB || (bytes >= kMiB && bytes % kMiB == 0))
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

FILE* paths_open_file(const std::filesystem::path& file, const char* mode, uint64_t maxBytes,
                      std::string* why) {
    if (file.empty() || !mode || !mode[0]) {
        Say(why, "no file named");
        return nullptr;
    }
    const bool creates = mode[0] == 'w' || mode[0] == 'a';
    // Without O_NONBLOCK the open of a named pipe would wait for a writer for ever; the
    // descriptor is made blocking again once it is known to be a plain file.
    const int fd = ::open(file.c_str(), OpenFlags(mode) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        // Saved at once, since building the message may change errno. ENXIO is what a non-blocking
        // open for writing gives on a pipe that has no reader.
        const int error = errno;
        if (error == ELOOP)
            Say(why, "its name is a loop of symbolic links");
        else if (error == EISDIR)
            Say(why, "it is a folder, not a regular file");
        else if (error == ENXIO)
            Say(why, "it is a named pipe or a device, not a regular file");
        else
            Say(why, std::string("it cannot be opened: ") + std::strerror(error));
        return nullptr;
    }
    struct stat info {};
    // Asks about the open descriptor, not the name, so the answer holds for the very file that
    // will be read even if the name is changed meanwhile.
    if (::fstat(fd, &info) != 0) {
        Say(why, std::string("it cannot be examined: ") + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        Say(why, std::string("it is ") + KindOf(info.st_mode) + ", not a regular file");
        ::close(fd);
        return nullptr;
    }
    // Checked for the modes that do not create, "r+" included; a file opened to append may be of
    // any length.
    if (!creates && maxBytes && uint64_t(info.st_size) > maxBytes) {
        Say(why, "it is " + paths_size_text(uint64_t(info.st_size)) +
                     ", far more than such a file can hold (at most " + paths_size_text(maxBytes) +
                     ")");
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the whole set of status flags, so they are read first and one bit is taken
    // out.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Say(why, std::string("it cannot be opened: ") + std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        Say(why, std::string("it cannot be opened: ") + std::strerror(errno));
        ::close(fd);
    }
    return stream;
}

std::string paths_file_problem(const std::filesystem::path& file, uint64_t maxBytes) {
    std::string why;
    // On success nothing writes to the text, so it stays empty, which is the answer for a file
    // that opens.
    FILE* stream = paths_open_file(file, "rb", maxBytes, &why);
    if (stream) std::fclose(stream);
    return why;
}

bool paths_read_file(const std::filesystem::path& file, uint64_t maxBytes, std::string* out,
                     std::string* why) {
    // Cleared first and filled at the very end, so a failure leaves the caller an empty string and
    // not part of a file.
    if (out) out->clear();
    FILE* in = paths_open_file(file, "rb", maxBytes, why);
    if (!in) return false;
    std::string bytes;
    char piece[4096];
    bool ok = true;
    for (size_t got; (got = std::fread(piece, 1, sizeof piece, in)) > 0;) {
        bytes.append(piece, got);
        // Checked after each piece, so at most one piece of 4096 bytes is held beyond the bound.
        if (maxBytes && bytes.size() > maxBytes) {  // it grew after it was opened
            Say(why, "it is far more than such a file can hold (at most " +
                         paths_size_text(maxBytes) + ")");
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    if (ok && std::ferror(in)) {
        Say(why, "it cannot be read");
        ok = false;
    }
    std::fclose(in);
    if (ok && out) *out = std::move(bytes);
    return ok;
}

FILE* paths_open_bytes(const std::string& bytes) {
    // The stream only reads: the cast never lets it write to the caller's bytes.
    return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}
