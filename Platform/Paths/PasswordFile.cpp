// A password kept in a file: the first line of a plain file that only this user may read.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "Platform/Paths.h"

ePasswordFileFault paths_read_password_file(const std::filesystem::path& file, size_t maxChars,
                                            std::string* line, std::string* why) {
    std::string reason;
    auto fail = [&](ePasswordFileFault fault, std::string text) {
        if (why) *why = std::move(text);
        return fault;
    };
    if (line) line->clear();
    // Opened as a data file is: a named pipe would hold the start for ever, a folder or a device
    // is no password.
    FILE* in = paths_open_file(file, "rb", 0, &reason);
    if (!in) {
        // Told apart for the player, who mends each in its own way.
        std::error_code error;
        const std::filesystem::file_status kind = std::filesystem::status(file, error);
        if (kind.type() == std::filesystem::file_type::not_found)
            return fail(ePasswordFileFault::kMissing, reason);
        if (kind.type() == std::filesystem::file_type::directory)
            return fail(ePasswordFileFault::kFolder, reason);
        if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind))
            return fail(ePasswordFileFault::kNotPlain, reason);
        return fail(ePasswordFileFault::kUnreadable, reason);
    }
    struct stat info {};
    // Judged on the file opened, so a file swapped meanwhile is not the one judged.
    if (::fstat(fileno(in), &info) != 0) {
        std::fclose(in);
        return fail(ePasswordFileFault::kUnreadable, "it cannot be examined");
    }
    if (info.st_uid != ::getuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        std::fclose(in);
        return fail(ePasswordFileFault::kOpenToOthers,
                    "others may read or change it (it must be yours and closed to everybody "
                    "else: chmod 600)");
    }
    // One line, never more than the longest password and its line end, and one more character
    // so that a caller tells a password too long.
    std::vector<char> buffer(maxChars + 3);
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    std::string_view text(buffer.data(), got);
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    text = text.substr(0, maxChars + 1);
    ePasswordFileFault fault = ePasswordFileFault::kFine;
    if (failed)
        fault = fail(ePasswordFileFault::kUnreadable, "it cannot be read");
    else if (text.empty())
        // Read as no password it would open a game to everybody.
        fault = fail(ePasswordFileFault::kEmpty, "its first line is empty: it holds no password");
    else if (line)
        line->assign(text);
    // Whatever was read of it goes no further than the line handed out.
    volatile char* wipe = buffer.data();
    for (size_t i = 0; i < buffer.size(); ++i) wipe[i] = 0;
    return fault;
}
