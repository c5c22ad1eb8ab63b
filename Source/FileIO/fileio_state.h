#pragma once
// Module state of the file layer and the helpers its files share.
#include <mutex>

#include "Source/FileIO/fileio.h"

struct sFileio_state {
    bool is_setup;
    sList_node* base_paths;  // of sBase_path*
    sList_node* folders;     // of sFolder*
    sList_node* open_files;  // of sFile*
    sList_node* archives;    // of sFastfile*; made on first use, kept to the end
    sBase_path* program_path;
    sBase_path* current_path;
};

sFileio_state& fileio_state();
// Guards the lists and the archive cache: the load thread opens files while the main thread
// does. Recursive, because stop handlers reached under it may close files.
std::recursive_mutex& fileio_lock();
using cFileioLock = std::lock_guard<std::recursive_mutex>;

// A C open mode made from the caller's mode, and what it asks for.
struct sOpen_mode {
    char c_mode[4];  // "rb", "r+b", "wb", ...
    bool binary;
    bool read_only;  // "r" without '+'
    bool creates;    // "w" or "a": the file need not exist
};
bool fileio_parse_mode(const char* mode, sOpen_mode* out);

// Joins up to three texts into a path buffer; false when the result would not fit.
bool fileio_join(char* out, const char* a, const char* b, const char* c = "");
bool fileio_is_separator(char c);
// True when the name has a ".." step: such a name would leave its folder.
bool fileio_has_parent_step(const char* name);

// Both called with the lock held.
sFile* fileio_open_member(sFolder* folder, const char* name, const sOpen_mode& mode);
sFastfile* fileio_archive_locked(const char* archive_path);
