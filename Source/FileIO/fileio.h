#pragma once
// Engine file access. A file is named by a folder handle and a name; it is found as a loose
// file or as a member of the folder's "FASTFILE.DAT" archive, in the order the search flags
// set. On an open file: positioning, little-endian binary readers, a small text tokenizer and
// text writers.
//
// Names are Windows-style ('\' or '/', any case) and go through the path layer. The lists of
// base paths, folders, open files and the archive cache are guarded by one lock of this
// module, so the load thread and the main thread may both open and close files; one open file
// is used by one thread at a time.
//
// An archive member reads like a file of its own: reads, seeks and tokens stop at its end.
// Members are opened for reading only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Source/Base/engine_list.h"

inline constexpr int kFileioPathChars = 261;   // buffers for paths; a path holds at most 260
inline constexpr int kFastfileNameChars = 12;  // a member name without its terminator

// Search-order flags: bit 0 looks in archives before loose files; bit 1 is the shape loader's
// name option.
inline constexpr int kFileioArchiveFirst = 1;
inline constexpr int kFileioShapeNameOption = 2;
inline constexpr int kFileioDefaultSearchFlags = 4;

// A base path: an absolute folder with a trailing separator. The record's address is also the
// address of its text.
struct sBase_path {
    char path[kFileioPathChars];
};

// A folder handle: the name as given plus a trailing '\', and the base paths it lives under
// (null for an absolute folder). The name comes first: plug-ins read the folder's path text
// through the handle's address.
struct sFolder {
    char name[kFileioPathChars];
    sList_node* base_paths;  // of sBase_path*; the module owns the base paths
};

struct sFastfile_entry {
    char name[kFastfileNameChars + 1];  // upper case, terminated
    uint32_t offset;                    // of the first byte, from the start of the archive
    uint32_t length;
};

// One per archive path opened so far; kept to the end of the process.
struct sFastfile {
    char path[kFileioPathChars];  // as requested: the cache key
    FILE* stream;
    uint32_t header_length;
    uint32_t flags;
    uint32_t skipped_count;    // directory entries before the file entries
    uint32_t count;            // file entries
    sFastfile_entry* entries;  // every one lies inside the archive
};

struct sFile {
    char path[kFileioPathChars];  // the full path; a member's is its folder path + name
    FILE* stream;
    const sFastfile_entry* entry;  // null for a loose file
    long first;                    // a member's first byte in the archive; 0 when loose
    long end;                      // a member's first byte + length; 0 when loose
    long start;                    // stream position at opening (0 for members)
    long line_start;               // position after the last line end written
    bool binary;
};

// ---- Set-up, base paths and folders --------------------------------------------------------

void fileio_setup();   // also defines the program's folder and the working folder
void fileio_tidyup();  // frees base paths and folders, closes open files (fileio_close_all)

sBase_path* fileio_program_path();  // the program's folder; null before set-up
sBase_path* fileio_current_path();  // the working folder at set-up; null before set-up

// Null when the absolute form cannot be made or the folder does not exist.
sBase_path* fileio_define_path(const char* path);
void fileio_free_path(sBase_path* base);  // one not defined here (or freed already): nothing

// With a base path the name must be relative, without ".." steps; without one it must be
// absolute. Null when the folder does not exist.
sFolder* fileio_define_dir(const char* name, sBase_path* base);
void fileio_free_dir(sFolder* folder);  // one not defined here (or freed already): nothing

// ---- Names ---------------------------------------------------------------------------------

// "X:...", a name beginning with two separators, or one beginning with '/'.
bool fileio_is_absolute(const char* path);
// The last three characters of the name, upper-cased; buffer of at least 4 characters.
char* fileio_extension(const char* name, char* buffer);
// Each part (any may be null) takes a buffer of kFileioPathChars; always terminated. The folder
// keeps its trailing separator; the extension keeps its '.'.
void fileio_splitpath(const char* path, char* drive, char* folder, char* name, char* extension);
// Null parts count as empty. False (and an empty buffer) when the result would not fit in
// kFileioPathChars.
bool fileio_makepath(char* buffer, const char* drive, const char* folder, const char* name,
                     const char* extension);
// The absolute form of the path: relative paths are put under the working folder. Null when
// it does not fit in `size`.
char* fileio_fullpath(char* buffer, const char* path, size_t size);

// ---- Search order --------------------------------------------------------------------------

int fileio_search_flags();
void fileio_set_search_flags(int flags);
// Reads the digit in the file "\wfm" of the folder (null: the working folder): the flags become
// its first character's code minus '0'. Without the file, or with an empty one, they become 4.
// Usable before set-up. Returns the flags.
int fileio_read_search_order(const char* folder);

// ---- Opening and closing -------------------------------------------------------------------

// The mode is a C open mode; its first letter among B, b, T, t decides the binary flag (binary
// when there is none). The name must stay inside the folder (no ".." step, not absolute).
// Null when the file is found nowhere. A loose file that is not a regular file (a folder, a
// named pipe, a device), or one to read far larger than its kind can be (fileio_size_bound), is
// refused at once and named (fileio_report_bad_file).
sFile* sfopen(sFolder* folder, const char* name, const char* mode);
// Why the calling thread's last sfopen refused a file it found (already named); empty when it
// refused none.
std::string fileio_last_refusal();
// The most bytes a data file of this name's kind (by its extension) may hold; 0: no bound.
uint64_t fileio_size_bound(const char* name);
// The name as a member of the archives of the folder's base paths, in order. Read modes only.
sFile* sffopen(sFolder* folder, const char* name, const char* mode);
// The archive record cached under this exact path text, or the archive opened, checked and
// read. A refused archive (short, corrupt, or flags bit 0 set) is not cached.
sFastfile* sffopen_header(const char* archive_path);
bool sfclose(sFile* file);  // true when the stream closed cleanly; null or unknown: false
void fileio_close_all();    // warns on "FIOWARN" for each file still open, then closes it

// ---- Positioning and binary reading --------------------------------------------------------

// Whence 0 from the start, 1 from here, 2 from the end (a member's own start and end). A
// member refuses a target outside itself.
bool sfseek(sFile* file, long offset, int whence);
bool sfeof(sFile* file);
int sfgetc(sFile* file);  // 0 to 255, or -1 at the end
// 1, 2 or 4 bytes in little-endian order; false (destination untouched) at the end.
bool sfread_byte(sFile* file, uint8_t* out);
bool sfread_byte(sFile* file, int8_t* out);
bool sfread_short(sFile* file, uint16_t* out);
bool sfread_short(sFile* file, int16_t* out);
bool sfread_long(sFile* file, uint32_t* out);
bool sfread_long(sFile* file, int32_t* out);
// True when every item was read (a member: within its end) and the stream shows no error.
bool sfread(sFile* file, void* destination, size_t size, size_t count);
bool sfwrite(sFile* file, const void* source, size_t size, size_t count);

// ---- Text tokens ---------------------------------------------------------------------------
// Each reader first skips white space and '#' comments. Buffers of `size` characters are
// always terminated.

void sfskip_space(sFile* file);
bool sfscan_int(sFile* file, int32_t* out);   // [+-]digits; false (and 0) without a digit
bool sfscan_hex(sFile* file, uint32_t* out);  // hexadecimal digits, no prefix
bool sfscan_string(sFile* file, char* buffer, size_t size);  // "text", \ escapes
bool sfscan_word(sFile* file, char* buffer, size_t size);
bool sfscan_vector(sFile* file, int32_t* x, int32_t* y, int32_t* z);  // three integers

// ---- Text writers --------------------------------------------------------------------------
// Each is true when the write succeeded.

bool sfprint_int(sFile* file, int32_t value);                       // "%d "
bool sfprint_uint(sFile* file, uint32_t value);                     // "%u "
bool sfprint_real(sFile* file, float value);                        // "%f "
bool sfprint_vector(sFile* file, int32_t x, int32_t y, int32_t z);  // "%d %d %d "
bool sfprint_word(sFile* file, const char* word, int length);       // right-aligned in length - 1
// Quoted: up to size - 1 characters, each '"' and '\' after a backslash; no blank after.
bool sfprint_string(sFile* file, const char* text, size_t size);
bool sfprint_eol(sFile* file);  // CR LF in a binary file, LF in a text file

// ---- Naming bad data -----------------------------------------------------------------------
// A file that cannot be used is named by its path in the run tree (the working folder), with
// forward slashes: "SHAPES/HANGAR.FSD", "Terrain/GNDTEXA.SUR" (paths_display). A file outside
// the tree keeps its whole path. Each file is named once a run, whoever finds it and in
// whatever form its path was built.

std::string fileio_tree_path(const sFolder* folder, const char* name);
// The key a file is named once by: its shown path, upper-cased (names are found in any case).
std::string fileio_report_key(const std::string& path);
// "SimHost: <path>: <problem>" on the standard error, the first time the file is reported;
// true then. With onScreen the line also goes to the listener (the player's notices), once:
// a file named before off the screen is shown then with its first line. The path in any form.
// Any thread.
bool fileio_report_bad_path(const std::string& path, const std::string& problem, bool onScreen);
// The same for a file of an engine folder; always on screen.
bool fileio_report_bad_file(const sFolder* folder, const char* name, const std::string& problem);
using fileio_report_listener_fn = void (*)(const std::string& line);
void fileio_set_report_listener(fileio_report_listener_fn listener);  // null: none

// ---- Test seams ----------------------------------------------------------------------------

// Closes and frees every cached archive record; files still open on members must be closed
// first.
void fileio_forget_archives_for_tests();
void fileio_forget_reports_for_tests();  // every file may be reported again
