// Path texts: absolute tests, extension, split, join and the absolute form. Texts keep the
// caller's separators; the path layer accepts both when a file is opened.
#include <cstring>
#include <filesystem>
#include <string>

#include "Source/FileIO/fileio_state.h"

namespace {

// Only ASCII a to z change; every other byte passes through, whatever the locale.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies `count` characters of `from` into a path buffer, cut to fit, always terminated.
void copy_part(char* out, const char* from, size_t count) {
    // fileio_splitpath passes its callers' null buffers straight here, so an unwanted part is
    // skipped at this point.
    if (!out) return;
    if (count > static_cast<size_t>(kFileioPathChars - 1)) count = kFileioPathChars - 1;
    memcpy(out, from, count);
    out[count] = '\0';
}

}  // namespace

bool fileio_is_separator(char c) {
    return c == '\\' || c == '/';
}

bool fileio_is_absolute(const char* path) {
    if (!path || !path[0]) return false;
    // Reading path[1] is in bounds because path[0] is not the terminator; for a one-character path
    // it is the '\0'. A single leading '\' fails all three tests.
    if (path[1] == ':') return true;
    if (path[0] == '/') return true;  // this system's own absolute paths
    return fileio_is_separator(path[0]) && fileio_is_separator(path[1]);
}

// Compares whole steps between separators, so "a\..\b" is caught (the step from index 2 to 4 is
// two dots) while "..." and "a..b" pass. The terminator ends a step too, which catches a trailing
// "..".
bool fileio_has_parent_step(const char* name) {
    const char* part = name;
    for (const char* at = name;; ++at) {
        if (*at == '\0' || fileio_is_separator(*at)) {
            if (at - part == 2 && part[0] == '.' && part[1] == '.') return true;
            if (*at == '\0') return false;
            part = at + 1;
        }
    }
}

char* fileio_extension(const char* name, char* buffer) {
    size_t length = name ? strlen(name) : 0;
    // No dot is looked for: "HANGAR.FSD" gives "FSD", "A.FT" gives ".FT", and a name of three
    // characters or fewer is taken whole.
    size_t from = length > 3 ? length - 3 : 0;
    size_t n = 0;
    for (size_t i = from; i < length; ++i) buffer[n++] = upper(name[i]);
    buffer[n] = '\0';
    return buffer;
}

// Cuts at three offsets: after the drive, after the last separator, and at the last dot.
// "C:\A.B\D.FSD" gives "C:", "\A.B\", "D" and ".FSD".
void fileio_splitpath(const char* path, char* drive, char* folder, char* name, char* extension) {
    if (!path) path = "";
    size_t length = strlen(path);
    size_t at = 0;
    if (length >= 2 && path[1] == ':') at = 2;
    copy_part(drive, path, at);
    size_t folder_end = at;  // one past the last separator
    for (size_t i = at; i < length; ++i) {
        if (fileio_is_separator(path[i])) folder_end = i + 1;
    }
    copy_part(folder, path + at, folder_end - at);
    size_t dot = length;
    // Stopping at folder_end keeps a dot in a folder name from being taken for the extension. With
    // no dot, dot stays at length and the extension comes out empty.
    for (size_t i = length; i > folder_end; --i) {
        if (path[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    }
    copy_part(name, path + folder_end, dot - folder_end);
    copy_part(extension, path + dot, length - dot);
}

bool fileio_makepath(char* buffer, const char* drive, const char* folder, const char* name,
                     const char* extension) {
    std::string out;
    if (drive && drive[0]) {
        // Only the letter is used, so "C" and "C:" give the same result.
        out += drive[0];
        out += ':';
    }
    if (folder && folder[0]) {
        out += folder;
        if (!fileio_is_separator(out.back())) out += '\\';
    }
    if (name) out += name;
    if (extension && extension[0]) {
        if (extension[0] != '.') out += '.';
        out += extension;
    }
    // Built in a string first, so the length is known before the buffer is touched: 260 characters
    // fit, with the last place for the terminator.
    if (out.size() > static_cast<size_t>(kFileioPathChars - 1)) {
        buffer[0] = '\0';
        return false;
    }
    memcpy(buffer, out.c_str(), out.size() + 1);
    return true;
}

char* fileio_fullpath(char* buffer, const char* path, size_t size) {
    if (!buffer || size == 0) return nullptr;
    buffer[0] = '\0';
    std::string out;
    // A null or empty path fails this test and yields the working folder itself.
    if (path && (fileio_is_absolute(path) || fileio_is_separator(path[0]))) {
        out = path;  // a leading '\' names the root folder: already absolute
    } else {
        std::error_code ec;
        out = std::filesystem::current_path(ec).string();
        if (ec || out.empty()) return nullptr;
        if (path && path[0]) {
            if (!fileio_is_separator(out.back())) out += '/';
            out += path;
        }
    }
    if (out.size() + 1 > size) return nullptr;
    memcpy(buffer, out.c_str(), out.size() + 1);
    return buffer;
}

// Adds no separator: the parts must bring their own. The sum is checked before any copy, so a
// result that is too long leaves an empty text, not a cut one. The output must not overlap the
// parts.
bool fileio_join(char* out, const char* a, const char* b, const char* c) {
    size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
    if (la + lb + lc > static_cast<size_t>(kFileioPathChars - 1)) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, a, la);
    memcpy(out + la, b, lb);
    memcpy(out + la + lb, c, lc);
    out[la + lb + lc] = '\0';
    return true;
}

// For example "rt" gives binary false, read_only true and c_mode "rb"; "w+" gives binary true,
// creates true and c_mode "w+b".
bool fileio_parse_mode(const char* mode, sOpen_mode* out) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
    bool plus = strchr(mode, '+') != nullptr;
    out->binary = true;  // binary is the default translation mode
    for (const char* at = mode; *at; ++at) {
        if (*at == 'B' || *at == 'b' || *at == 'T' || *at == 't') {
            out->binary = (*at == 'B' || *at == 'b');
            break;
        }
    }
    // A '+' anywhere in the mode clears this, and fileio_open_member then refuses archive members.
    out->read_only = mode[0] == 'r' && !plus;
    out->creates = mode[0] != 'r';
    // Linux streams do not translate line ends, so 'b' is all the C library needs.
    char* m = out->c_mode;
    *m++ = mode[0];
    if (plus) *m++ = '+';
    *m++ = 'b';
    *m = '\0';
    return true;
}
