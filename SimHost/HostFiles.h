#pragma once
// The host's stdio streams on Windows-style names: "r..." modes find an existing file through
// the path layer (either separator, any case); other modes create the file where the path
// layer places new files. Relative names are taken below `base` (empty: the working folder).
#include <cstdio>
#include <filesystem>

FILE* host_file_open(const char* name, const char* mode, const std::filesystem::path& base = {});
