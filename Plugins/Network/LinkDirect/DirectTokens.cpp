#include "Plugins/Network/LinkDirect/DirectTokens.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "Plugins/Network/NetCommon/GuidText.h"

sDirectTokens::ePasswordFile ReadPasswordFile(const char* path, std::string* password) {
    using eFault = sDirectTokens::ePasswordFile;
    password->clear();
    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1;
    if (fd < 0) return eFault::kUnreadable;
    struct stat st {};
    eFault fault = eFault::kFine;
    // Checked on the file opened, so a file swapped meanwhile is not the one judged.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        fault = eFault::kUnreadable;
    else if (st.st_uid != getuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        fault = eFault::kOpenToOthers;
    // One line, never more than a password and its line end could need.
    char buffer[kMaxSessionPasswordChars + 3];
    ssize_t got = 0;
    while (fault == eFault::kFine && got < ssize_t(sizeof buffer)) {
        const ssize_t n = read(fd, buffer + got, sizeof buffer - size_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fault = eFault::kUnreadable;
        if (n <= 0) break;
        got += n;
    }
    close(fd);
    if (fault == eFault::kFine) {
        std::string_view text(buffer, size_t(got));
        text = text.substr(0, text.find('\n'));
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        password->assign(text);
        if (password->empty()) fault = eFault::kUnreadable;  // a game without one is not meant
    }
    // Whatever was read of it goes no further than the password kept.
    volatile char* wipe = buffer;
    for (size_t i = 0; i < sizeof buffer; ++i) wipe[i] = 0;
    return fault;
}

sDirectTokens ReadDirectTokens(int32_t wordCount, const char* const* words) {
    sDirectTokens t;
    if (!words) return t;
    for (int32_t i = 0; i < wordCount; ++i) {
        if (!words[i]) continue;
        std::string_view word = words[i];
        bool takesValue = word == "-NETA" || word == "-NETP" || word == "-NETG" ||
                          word == "-NETPASS" || word == "-NETPASSFILE";
        if (takesValue && (i + 1 >= wordCount || !words[i + 1])) break;
        if (word == "-NETA") {
            t.address = words[++i];
        } else if (word == "-NETP") {
            std::string_view value = words[++i];
            int32_t port = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (error != std::errc() || end != value.data() + value.size() || port < 1 ||
                port > 65535)
                t.bad = true;
            else
                t.port = port;
        } else if (word == "-NETR") {
            t.reentrant = true;
        } else if (word == "-NETG") {
            std::optional<GUID> id = GuidFromHex32(words[++i]);
            if (id) {
                t.hasSession = true;
                t.session = *id;
            } else {
                t.bad = true;
            }
        } else if (word == "-NETPASS") {
            std::string_view value = words[++i];
            // A cut password would fail to join with a misleading error: refuse it whole.
            if (value.size() > kMaxSessionPasswordChars) {
                t.bad = true;
            } else {
                t.hasPassword = true;
                t.password = value;
            }
        } else if (word == "-NETPASSFILE") {
            std::string password;
            t.passwordFile = ReadPasswordFile(words[++i], &password);
            // The file's password takes the place of one given before, usable or not.
            t.hasPassword = false;
            t.password.clear();
            if (t.passwordFile != sDirectTokens::ePasswordFile::kFine) {
                // Init says what is wrong with the file.
            } else if (password.size() > kMaxSessionPasswordChars) {
                t.bad = true;
            } else {
                t.hasPassword = true;
                t.password = std::move(password);
            }
        } else if (word == "-SERVER") {
            t.launchServer = true;
        }
    }
    return t;
}
