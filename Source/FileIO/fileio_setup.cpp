// Set-up and tidy-up, base paths, folder handles and the search-order flags.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/Kernel.h"
#include "Platform/Paths.h"
#include "Source/FileIO/fileio_state.h"
#include "Source/Base/block.h"
#include "Source/Base/stop.h"

namespace {

// Static storage starts zeroed, so before fileio_setup is_setup is false and the lists are null.
// Changes are made with fileio_lock held.
sFileio_state state;
// Atomic, so the flags can be read and set without taking fileio_lock.
std::atomic<int> search_flags{kFileioDefaultSearchFlags};

bool folder_exists(const char* path) {
    // A status query: changing the working folder to test it would move every thread's
    // relative opens.
    return paths_is_directory(paths_resolve(path));
}

bool folder_stays_in_base(const char* full, const sBase_path* base) {
    const std::filesystem::path root = paths_resolve(base->path);
    // A base that cannot be resolved is refused here, because an empty root passed to paths_inside
    // stands for the working folder, as in stays_in_folder.
    return !root.empty() && paths_inside(root, paths_resolve(full));
}

sList_node* new_list() {
    sList_node* list = list_create();
    if (!list) stop("fileio_setup(): out of memory");
    return list;
}

// The caller holds the lock, since this adds to state.base_paths. A path that is unusable gives
// null, while running out of memory stops the program.
sBase_path* define_path_locked(const char* path) {
    char full[kFileioPathChars];
    if (!path || !fileio_fullpath(full, path, sizeof full)) return nullptr;
    size_t length = strlen(full);
    if (length == 0) return nullptr;
    // sfopen joins base path, folder name and file name with nothing between them, so the stored
    // path must end with a separator.
    if (!fileio_is_separator(full[length - 1])) {
        // Room is needed for the separator and the terminator after it.
        if (length + 1 > static_cast<size_t>(kFileioPathChars - 1)) return nullptr;
        // The separator follows the path's own style: "/data" becomes "/data/", and "C:\data"
        // becomes "C:\data\".
        full[length] = full[0] == '/' ? '/' : '\\';
        full[length + 1] = '\0';
    }
    if (!folder_exists(full)) return nullptr;
    auto* base = static_cast<sBase_path*>(block_alloc(sizeof(sBase_path)));
    if (!base) stop("fileio_define_path(): out of memory");
    memcpy(base->path, full, strlen(full) + 1);
    if (!list_add_tail(base, state.base_paths)) stop("fileio_define_path(): out of memory");
    return base;
}

// Drops the folder's own list and record. The base records it points to are owned by
// state.base_paths and are released from there.
void free_folder(sFolder* folder) {
    if (folder->base_paths) list_destroy(folder->base_paths);
    block_free(folder, sizeof(sFolder));
}

bool warn_unless_setup(const char* routine) {
    if (state.is_setup) return true;
    debug_log("FIOWARN", "%s called before fileio_setup", routine);
    return false;
}

}  // namespace

// Takes no lock itself: callers hold fileio_lock for as long as they use the lists.
sFileio_state& fileio_state() {
    return state;
}

// A local static is built on the first call, so the lock is ready even for code that runs during
// static initialisation.
std::recursive_mutex& fileio_lock() {
    static std::recursive_mutex lock;
    return lock;
}

void fileio_setup() {
    cFileioLock hold(fileio_lock());
    // Going on would replace the live lists and lose the records on them.
    if (state.is_setup) {
        debug_log("FIOWARN", "fileio_setup called twice");
        return;
    }
    state.base_paths = new_list();
    state.folders = new_list();
    state.open_files = new_list();
    state.is_setup = true;
    // Either default path may end up null when its folder is refused; set-up still completes.
    state.program_path = define_path_locked(kernel_program_folder().string().c_str());
    std::error_code ec;
    // The error_code form reports a failure without throwing.
    state.current_path = define_path_locked(std::filesystem::current_path(ec).string().c_str());
}

void fileio_tidyup() {
    cFileioLock hold(fileio_lock());
    if (!warn_unless_setup("fileio_tidyup")) return;
    while (void* base = list_pop(state.base_paths)) block_free(base, sizeof(sBase_path));
    while (void* folder = list_pop(state.folders)) free_folder(static_cast<sFolder*>(folder));
    // This must come before the lists are destroyed, as it takes the files still open from
    // state.open_files and logs them.
    fileio_close_all();
    list_destroy(state.base_paths);
    list_destroy(state.folders);
    list_destroy(state.open_files);
    // Nulling the lists lets sfclose refuse a handle kept past this point. The archive list is not
    // touched here.
    state.base_paths = state.folders = state.open_files = nullptr;
    state.program_path = state.current_path = nullptr;
    state.is_setup = false;
}

sBase_path* fileio_program_path() {
    cFileioLock hold(fileio_lock());
    return state.program_path;
}

sBase_path* fileio_current_path() {
    cFileioLock hold(fileio_lock());
    return state.current_path;
}

sBase_path* fileio_define_path(const char* path) {
    cFileioLock hold(fileio_lock());
    if (!warn_unless_setup("fileio_define_path")) return nullptr;
    return define_path_locked(path);
}

void fileio_free_path(sBase_path* base) {
    cFileioLock hold(fileio_lock());
    // A pointer that is not on the list is ignored, and so is a call after tidy-up, when the list
    // is null.
    if (!base || !state.is_setup || !list_contains(base, state.base_paths)) return;
    list_remove(base, state.base_paths);
    // Folders that lived under it forget it rather than keep a freed record.
    for (sList_node* node = state.folders->next; node != state.folders; node = node->next) {
        auto* folder = static_cast<sFolder*>(node->data);
        // An absolute folder has no list. One whose list becomes empty keeps it, so its handle
        // stays valid, but sfopen has no place to search and returns null.
        if (folder->base_paths) {
            while (list_contains(base, folder->base_paths)) list_remove(base, folder->base_paths);
        }
    }
    if (state.program_path == base) state.program_path = nullptr;
    if (state.current_path == base) state.current_path = nullptr;
    // The record goes last, once the base list, the folders and the two default paths have let go
    // of it.
    block_free(base, sizeof(sBase_path));
}

// With a base the name must be relative and free of parent steps; without one it must be absolute.
// The joined path serves the checks below, while the handle keeps the name as given plus a closing
// separator.
sFolder* fileio_define_dir(const char* name, sBase_path* base) {
    cFileioLock hold(fileio_lock());
    if (!warn_unless_setup("fileio_define_dir")) return nullptr;
    if (!name || !name[0]) return nullptr;
    char full[kFileioPathChars];
    if (base) {
        if (fileio_is_absolute(name) || fileio_has_parent_step(name)) return nullptr;
        if (!list_contains(base, state.base_paths)) return nullptr;
        if (!fileio_join(full, base->path, name)) return nullptr;
    } else {
        if (!fileio_is_absolute(name)) return nullptr;
        // Joining with an empty text copies the name and checks that it fits.
        if (!fileio_join(full, name, "")) return nullptr;
    }
    if (!folder_exists(full)) return nullptr;
    // Folder names come from data too: a link among the folders must not take every file
    // opened through the handle out of the base folder.
    if (base && !folder_stays_in_base(full, base)) return nullptr;

    size_t length = strlen(name);
    bool has_separator = fileio_is_separator(name[length - 1]);
    // A name without a closing separator needs one more character, so it may be one shorter than a
    // name that has it.
    if (length + (has_separator ? 0 : 1) > static_cast<size_t>(kFileioPathChars - 1))
        return nullptr;
    auto* folder = static_cast<sFolder*>(block_alloc(sizeof(sFolder)));
    if (!folder) stop("fileio_define_dir(): out of memory");
    memcpy(folder->name, name, length);
    if (!has_separator) folder->name[length++] = '\\';
    folder->name[length] = '\0';
    // Null marks an absolute folder: sfopen then joins the folder name and file name alone.
    folder->base_paths = nullptr;
    if (base) {
        // The list links to the shared base record, which is how fileio_free_path can find it and
        // take it out.
        folder->base_paths = list_create();
        if (!folder->base_paths || !list_add_tail(base, folder->base_paths))
            stop("fileio_define_dir(): out of memory");
    }
    if (!list_add_tail(folder, state.folders)) stop("fileio_define_dir(): out of memory");
    return folder;
}

void fileio_free_dir(sFolder* folder) {
    cFileioLock hold(fileio_lock());
    // The membership test comes first so that a handle already freed is not used.
    if (!folder || !state.is_setup || !list_contains(folder, state.folders)) return;
    list_remove(folder, state.folders);
    free_folder(folder);
}

int fileio_search_flags() {
    // Relaxed order is enough because no other data is published through the flags.
    return search_flags.load(std::memory_order_relaxed);
}

void fileio_set_search_flags(int flags) {
    search_flags.store(flags, std::memory_order_relaxed);
}

// Takes the order from the first character of a file "wfm" in the folder, or in the working folder
// when none is given. A missing, unreadable or empty file gives the default.
int fileio_read_search_order(const char* folder) {
    std::string path;
    if (folder) {
        path = folder;
    } else {
        std::error_code ec;
        path = std::filesystem::current_path(ec).string();
    }
    path += "\\wfm";
    int flags = kFileioDefaultSearchFlags;
    std::filesystem::path found = paths_resolve(path);
    if (!found.empty()) {
        if (FILE* stream = paths_open_file(found, "r", 0, nullptr)) {
            int first = fgetc(stream);
            // One digit is read as its value: '2' gives 2. The rest of the file is ignored.
            if (first != EOF) flags = first - '0';
            fclose(stream);
        }
    }
    // The default is stored too, so a call that finds no file replaces flags set earlier.
    fileio_set_search_flags(flags);
    return flags;
}
