/*
 * Turns the host's command-line words into one settings struct in a single pass from left to
 * right. When a word is repeated, its last usable value wins, but the bad flag stays set once
 * raised, even if a good value follows. Nothing is reported here: faults are left in the result
 * for the caller to act on. A password file is read during the pass itself.
 */
#include "Plugins/Network/LinkDirect/DirectTokens.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "Platform/Paths.h"
#include "Plugins/Network/NetCommon/GuidText.h"

sDirectTokens::ePasswordFile ReadPasswordFile(const char* path, std::string* password) {
    // Cleared first, so a null path leaves no old password behind.
    password->clear();
    if (!path) return ePasswordFileFault::kMissing;
    return paths_read_password_file(path, kMaxSessionPasswordChars, password);
}

sDirectTokens ReadDirectTokens(int32_t wordCount, const char* const* words) {
    sDirectTokens t;
    if (!words) return t;
    for (int32_t i = 0; i < wordCount; ++i) {
        if (!words[i]) continue;
        std::string_view word = words[i];
        bool takesValue = word == "-NETA" || word == "-NETP" || word == "-NETG" ||
                          word == "-NETPASS" || word == "-NETPASSFILE";
        // The next word is taken whatever it looks like: "-NETP -SERVER" makes "-SERVER" the port
        // text, which sets bad and starts no server.
        if (takesValue && (i + 1 >= wordCount || !words[i + 1])) break;
        if (word == "-NETA") {
            t.address = words[++i];
        } else if (word == "-NETP") {
            std::string_view value = words[++i];
            int32_t port = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
            // The whole text must be the number: "80x" stops at the x and is refused, as are "0"
            // and "70000".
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
            // A later "-NETPASS" can set a password again, but it leaves passwordFile as it is, so
            // a file fault still stands.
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
