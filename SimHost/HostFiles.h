#pragma once
// The host's stdio streams on Windows-style names: "r..." modes find an existing file through
// the path layer (either separator, any case); other modes create the file where the path
// layer places new files. Relative names are taken below `base` (empty: the working folder).
// What is not a regular file (a folder, a named pipe, a device) is refused at once, and so is
// a file to read longer than maxBytes (0: no bound); *why then says so.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

FILE* host_file_open(const char* name, const char* mode, const std::filesystem::path& base = {},
                     uint64_t maxBytes = 0, std::string* why = nullptr);
