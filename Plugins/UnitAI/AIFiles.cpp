/*
 * Reads a named file below the game's root folder into a string, chunk by chunk up to a limit, and
 * reports whether more was left.
 */
#include "Plugins/UnitAI/AIFiles.h"

#include <cstdio>
#include <filesystem>

#include "Platform/Paths.h"

bool ReadAIFile(const char* name, size_t maxBytes, std::string* out, bool* more) {
    if (more) *more = false;
    if (!out) return false;
    out->clear();
    if (!name || !*name) return false;
    const std::filesystem::path file = paths_resolve(name, paths_root());
    if (file.empty()) return false;
    // Not a folder, nor a named pipe, whose read would wait for ever.
    std::FILE* in = paths_open_file(file, "rb", 0, nullptr);
    if (!in) return false;
    char chunk[4096];
    bool over = false;
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        // A 6000-byte file with maxBytes 5000: the second chunk would pass the limit, so 904 of
        // its bytes are kept. A file of exactly 5000 bytes is not over.
        if (out->size() + got > maxBytes) {
            out->append(chunk, maxBytes - out->size());
            over = true;
            break;
        }
        out->append(chunk, got);
    }
    // fread returns 0 at the end and on failure alike, so the stream is asked, before fclose ends
    // it.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        out->clear();
        return false;
    }
    if (more) *more = over;
    return true;
}
