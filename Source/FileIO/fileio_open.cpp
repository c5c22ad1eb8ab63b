// Opening by folder handle in the search order, closing, and the open-file list.
#include <cstring>
#include <string>
#include <filesystem>

#include "Platform/Paths.h"
#include "Source/FileIO/fileio_state.h"
#include "Source/Base/block.h"
#include "Source/Base/stop.h"

namespace {

std::string& last_refusal() {
    thread_local std::string why;
    return why;
}

// The name comes from data: a link in it must not lead out of the folder it is opened in (the
// folder part of `path`, which ends with the name; none: the working folder).
bool stays_in_folder(const char* path, const char* name, const std::filesystem::path& found) {
    const size_t length = strlen(path), name_length = strlen(name);
    const std::string folder(path, length > name_length ? length - name_length : 0);
    if (folder.empty()) return paths_inside({}, found);
    const std::filesystem::path resolved = paths_resolve(folder);
    return !resolved.empty() && paths_inside(resolved, found);
}

// The name stands in its folder but leads to no file (a link in a loop, or to nothing): named
// with what stands there, since the search would go on and call the file missing elsewhere.
// Only the name as spelt is looked at: a folder is not listed for every file that is not there.
void refuse_dead_link(const sFolder* folder, const char* path, const char* name) {
    const sPathsSplit split = paths_split(path);
    const std::filesystem::path where = paths_resolve(split.folder.empty() ? "." : split.folder);
    std::error_code error;
    if (where.empty() || !std::filesystem::is_symlink(where / split.name, error)) return;
    std::string why = paths_file_problem(where / split.name);
    if (why.empty()) return;
    const std::filesystem::path target = std::filesystem::read_symlink(where / split.name, error);
    if (why.find("loop") == std::string::npos && !error)
        why = "it is a symbolic link to " + target.string() + ", which is not there";
    fileio_report_bad_file(folder, name, why);
    last_refusal() = why;
}

sFile* open_loose(const sFolder* folder, const char* path, const char* name,
                  const sOpen_mode& mode) {
    std::filesystem::path found = paths_resolve(path);
    if (found.empty() && mode.creates) found = paths_resolve_new(path);
    if (found.empty() && !mode.creates) refuse_dead_link(folder, path, name);
    if (found.empty() || !stays_in_folder(path, name, found)) return nullptr;
    // A folder, a named pipe or a device where a data file belongs is refused at once and
    // named: a pipe's open or read would wait for ever, and a folder is no file.
    std::string why;
    FILE* stream =
        paths_open_file(found, mode.c_mode, mode.creates ? 0 : fileio_size_bound(name), &why);
    if (!stream) {
        if (!why.empty() && paths_exists(found)) {
            fileio_report_bad_file(folder, name, why);
            last_refusal() = why;
        }
        return nullptr;
    }
    auto* file = static_cast<sFile*>(block_calloc(sizeof(sFile)));
    if (!file) {
        fclose(stream);
        stop("sfopen(): out of memory");
    }
    memcpy(file->path, path, strlen(path) + 1);
    file->stream = stream;
    file->entry = nullptr;
    long at = ftell(stream);
    file->start = at < 0 ? 0 : at;
    file->line_start = file->start;
    file->binary = mode.binary;
    if (!list_add_tail(file, fileio_state().open_files)) {
        fclose(stream);
        stop("sfopen(): out of memory");
    }
    return file;
}

// One place the file may be: loose at `path`, and in the folder's archives.
sFile* try_both(sFolder* folder, const char* path, const char* name, const sOpen_mode& mode,
                bool archive_first) {
    // An over-long path cannot name a loose file; the archives may still hold the member.
    bool fits = path[0] != '\0';
    if (archive_first) {
        if (sFile* file = fileio_open_member(folder, name, mode)) return file;
        return fits ? open_loose(folder, path, name, mode) : nullptr;
    }
    if (fits) {
        if (sFile* file = open_loose(folder, path, name, mode)) return file;
    }
    return fileio_open_member(folder, name, mode);
}

}  // namespace

std::string fileio_last_refusal() {
    return last_refusal();
}

sFile* sfopen(sFolder* folder, const char* name, const char* mode) {
    last_refusal().clear();
    cFileioLock hold(fileio_lock());
    if (!fileio_state().is_setup) {
        debug_log("FIOWARN", "sfopen called before fileio_setup");
        return nullptr;
    }
    sOpen_mode parsed;
    if (!folder || !name || !name[0] || !fileio_parse_mode(mode, &parsed)) return nullptr;
    // Names come from data files: they must not reach outside their folder.
    if (!paths_confined(name)) return nullptr;
    bool archive_first = (fileio_search_flags() & kFileioArchiveFirst) != 0;
    char path[kFileioPathChars];
    if (!folder->base_paths) {
        fileio_join(path, folder->name, name);
        return try_both(folder, path, name, parsed, archive_first);
    }
    for (sList_node* node = folder->base_paths->next; node != folder->base_paths;
         node = node->next) {
        auto* base = static_cast<sBase_path*>(node->data);
        if (!base) stop("Path: %s, corrupt", folder->name);
        fileio_join(path, base->path, folder->name, name);
        if (sFile* file = try_both(folder, path, name, parsed, archive_first)) return file;
    }
    return nullptr;
}

bool sfclose(sFile* file) {
    {
        cFileioLock hold(fileio_lock());
        sList_node* open = fileio_state().open_files;
        // Unknown records (closed already, or closed by the tidy-up) are never touched.
        if (!file || !open || !list_contains(file, open)) return false;
        list_remove(file, open);
    }
    bool closed = fclose(file->stream) == 0;
    block_free(file, sizeof(sFile));
    return closed;
}

void fileio_close_all() {
    cFileioLock hold(fileio_lock());
    sList_node* open = fileio_state().open_files;
    if (!open) return;
    while (void* data = list_pop(open)) {
        auto* file = static_cast<sFile*>(data);
        debug_log("FIOWARN", "fileio notice: file, %s, still open at fileio_tidyup", file->path);
        fclose(file->stream);
        block_free(file, sizeof(sFile));
    }
}
