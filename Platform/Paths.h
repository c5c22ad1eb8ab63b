#pragma once
// Windows-style names ("Plugins\FrontEnd\X.PCX", "C:\LOG.TXT", "\wfm") on Linux. Either
// separator; each component matched without regard to case, the exact spelling preferred.
// "X:..." (any drive) and names beginning with '\' live under the root folder; names
// beginning with '/' are this system's own absolute paths; other names are relative to a
// base folder (default: the working folder).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Empty restores the default, the working folder.
void paths_set_root(const std::filesystem::path& folder);
std::filesystem::path paths_root();

// The existing file or folder a name stands for; empty when there is none. For the last
// component "X.exe" also finds "X". A trailing separator asks for a folder.
std::filesystem::path paths_resolve(std::string_view name, const std::filesystem::path& base = {});
// Where to create a file: the folders before the last component must exist (matched as above);
// the last keeps the given case unless it already exists in another case. Empty on failure.
std::filesystem::path paths_resolve_new(std::string_view name,
                                        const std::filesystem::path& base = {});

// True when a name taken from a data file or the network stays below the folder it is used
// in: no ".." component, not absolute, no drive, no NUL byte.
bool paths_confined(std::string_view name);
bool paths_is_absolute(std::string_view name);  // leading '\' or '/', or "X:"
bool paths_is_separator(char c);                // '\' or '/'
// True when `found` (a resolved path) really lies inside `folder` once links are followed: the
// lexical check above cannot see a link in the data that points elsewhere. A link that leads
// nowhere counts as outside, since creating through it would make a file wherever it points.
bool paths_inside(const std::filesystem::path& folder, const std::filesystem::path& found);

// A name as the player's system writes it, the one form every message uses: '/' between
// components, "." and empty components dropped, the spelling on disk where the file or its
// folder exists, and relative to the working folder (the run tree) when it lies inside it;
// a name found nowhere keeps its own spelling, one elsewhere its whole path. Names with a
// leading '\' or drive live under the root folder.
std::string paths_display(std::string_view name);

struct sPathsSplit {
    std::string folder;  // up to and with the last '\' or '/'; "" when there is none
    std::string name;    // the rest
};
sPathsSplit paths_split(std::string_view name);

bool paths_exists(const std::filesystem::path& path);
bool paths_is_directory(const std::filesystem::path& path);

struct sPathsEntry {
    std::string name;  // recursive listing: relative to the listed folder, '/' between folders
    bool isDirectory;
};
// Sorted without regard to case (then by bytes), so load order is the same on every run.
// False when the folder cannot be read.
bool paths_list(const std::filesystem::path& folder, std::vector<sPathsEntry>* out);
// Each folder followed at once by its contents. Symbolic links to folders are listed but not
// entered, and the depth is bounded, so a link loop cannot run on for ever.
bool paths_list_recursive(const std::filesystem::path& folder, std::vector<sPathsEntry>* out);

// Opens a file with a C open mode, refusing at once what is not a regular file: a folder, a
// named pipe (whose open would wait for a writer for ever), a device, a symbolic-link loop;
// and, for reading, a file longer than maxBytes (0: no bound), before any byte is read. Null,
// with *why in words (for "<file>: <why>"), when refused or when it cannot be opened.
FILE* paths_open_file(const std::filesystem::path& file, const char* mode, uint64_t maxBytes,
                      std::string* why);
// The whole of such a file, read once; false (and *why) when refused or unreadable.
bool paths_read_file(const std::filesystem::path& file, uint64_t maxBytes, std::string* out,
                     std::string* why = nullptr);
// A stream that reads `bytes` as one opened "rb" on a file of them would: a file read whole once
// is then handed out as a stream. The bytes must outlive the stream. Null when none is made.
FILE* paths_open_bytes(const std::string& bytes);
// The whole text in place of a file, or nothing changed: written beside it (name + ".new"),
// flushed to the disk and renamed over it, then the folder flushed, so a crash or a power cut
// leaves the old file or the new one, never a part. A symbolic link is written through (the
// file it leads to changes, the link stays) and an existing file keeps its permissions. False,
// with *why in words (for "<file>: <why>"), when it cannot be done; nothing is left beside it.
bool paths_replace_file(const std::filesystem::path& file, std::string_view text,
                        std::string* why = nullptr);
// The reason paths_open_file would give for reading the file; empty when it would open.
std::string paths_file_problem(const std::filesystem::path& file, uint64_t maxBytes = 0);
// "123 bytes"; whole MiB for 10 MiB and more, and for an exact number of them.
std::string paths_size_text(uint64_t bytes);

// What keeps a password file's password from being used.
enum class ePasswordFileFault {
    kFine,
    kUnreadable,    // cannot be opened or read for another reason
    kMissing,       // no file of that name
    kFolder,        // a folder
    kNotPlain,      // a named pipe, a device or a socket
    kEmpty,         // its first line is empty
    kOpenToOthers,  // not this user's, or others may read or change it
};
// The password in a file: its first line (a carriage return before the line end dropped), cut
// to maxChars + 1 characters so that the caller tells one too long. The file is opened as
// paths_open_file opens it and must belong to this user with no access for anybody else. On a
// fault *line is empty and *why says it in words (for "<file>: <why>").
ePasswordFileFault paths_read_password_file(const std::filesystem::path& file, size_t maxChars,
                                            std::string* line, std::string* why = nullptr);
