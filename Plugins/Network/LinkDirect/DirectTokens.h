#pragma once
// The networker's words from the host's command line.
#include <cstdint>
#include <string>

#include "Include/Guid.h"
#include "Platform/Paths.h"

struct sDirectTokens {
    std::string address = "127.0.0.1";  // "-NETA": dotted address or host name
    int32_t port = 0;                   // "-NETP": 0 = the session layer's default
    bool reentrant = false;             // "-NETR"
    bool hasSession = false;            // "-NETG"
    GUID session{};
    bool hasPassword = false;  // "-NETPASS", or the first line of the "-NETPASSFILE" file
    std::string password;
    // What kept the "-NETPASSFILE" file's password from being used. Init refuses to start
    // with it, saying which: a password open to others is no secret, and a game joined without
    // the one meant would fail later with a misleading error.
    using ePasswordFile = ePasswordFileFault;
    ePasswordFile passwordFile = ePasswordFile::kFine;
    bool launchServer = false;  // "-SERVER"
    // A value that cannot be used: a password longer than the session's, a port out of range
    // or a session GUID that is not 32 hexadecimal digits. Init refuses to start with it.
    bool bad = false;
};

inline constexpr size_t kMaxSessionPasswordChars = 31;

// The password from the first line of a file (a trailing carriage return dropped) that this
// user owns and nobody else may read or write; kFine and the password, or the fault.
sDirectTokens::ePasswordFile ReadPasswordFile(const char* path, std::string* password);

// Words are compared exactly; a word that takes a value takes the next one, and when it is the
// last word the reading ends. Unknown words are skipped.
sDirectTokens ReadDirectTokens(int32_t wordCount, const char* const* words);
